#include "tessel/core/reset_purges.h"

#include <algorithm>
#include <vector>

namespace tessel {

namespace {
std::vector<ResetPurge>& purges() {
    static std::vector<ResetPurge> list;
    return list;
}
}  // namespace

void registerResetPurge(ResetPurge purge) {
    if (!purge) return;
    std::vector<ResetPurge>& list = purges();
    if (std::find(list.begin(), list.end(), purge) == list.end()) list.push_back(purge);
}

void runResetPurges() {
    // Copied: a purge may create (and so register) another cache.
    const std::vector<ResetPurge> list = purges();
    for (ResetPurge purge : list) purge();
}

}  // namespace tessel
