/*
 * Holds the single installed GraphicsServices pointer: install replaces it, and get returns it or
 * null.
 */
#include "tessel/core/graphics_services.h"

namespace tessel {

namespace {
GraphicsServices* g_graphicsServices = nullptr;
}

void GraphicsServices::install(GraphicsServices* services) { g_graphicsServices = services; }

GraphicsServices* GraphicsServices::get() { return g_graphicsServices; }

}  // namespace tessel
