/*
 * Holds the reset purges and notices in two registries of function pointers. Registering skips
 * duplicates and null, and running calls each entry in registration order from a copy of the list.
 */
#include "tessel/core/reset_purges.h"

#include <algorithm>
#include <vector>

namespace tessel {

namespace {

// A function-local static is built on first use, so registration works even from other files'
// static initialisers.
std::vector<void (*)()>& purges() {
    static std::vector<void (*)()> list;
    return list;
}

std::vector<void (*)()>& notices() {
    static std::vector<void (*)()> list;
    return list;
}

// A linear search keeps each function at most once, so repeated registration is harmless.
void registerOnce(std::vector<void (*)()>& list, void (*function)()) {
    if (!function) return;
    if (std::find(list.begin(), list.end(), function) == list.end()) list.push_back(function);
}

void runAll(const std::vector<void (*)()>& registered) {
    // Copied: a function may create (and so register) another.
    const std::vector<void (*)()> list = registered;
    for (void (*function)() : list) function();
}

}  // namespace

void registerResetPurge(ResetPurge purge) { registerOnce(purges(), purge); }

void runResetPurges() { runAll(purges()); }

void registerResetNotice(ResetNotice notice) { registerOnce(notices(), notice); }

void runResetNotices() { runAll(notices()); }

}  // namespace tessel
