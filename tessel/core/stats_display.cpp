/*
 * A file-level pointer holds the installed display: install overwrites it, get returns it.
 */
#include "tessel/core/stats_display.h"

namespace tessel {

namespace {
StatsDisplay* g_statsDisplay = nullptr;
}

void StatsDisplay::install(StatsDisplay* display) { g_statsDisplay = display; }

StatsDisplay* StatsDisplay::get() { return g_statsDisplay; }

}  // namespace tessel
