/*
 * Holds the fixed table of device profiles and the one the process runs as. Lookups return
 * references or pointers into a function-local static table, which stays valid for the program's
 * life.
 */
#include "tessel/platform/linux/device_profile.h"

namespace tessel {

namespace {
// This calls all(), whose table is built on first use, so it is ready even during static
// initialisation.
DeviceProfile g_current = DeviceProfile::pad();
}

const std::vector<DeviceProfile>& DeviceProfile::all() {
    static const std::vector<DeviceProfile> profiles = {
        {"pad", 768, 1024, true},
        {"phone", 640, 960, false},
        {"tall-phone", 750, 1334, false},
    };
    return profiles;
}

// The pad is first in the table, which is what makes it the default.
const DeviceProfile& DeviceProfile::pad() { return all().front(); }

const DeviceProfile* DeviceProfile::byName(const std::string& name) {
    for (const DeviceProfile& profile : all()) {
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

// For example, this gives "pad, phone, tall-phone".
std::string DeviceProfile::names() {
    std::string result;
    for (const DeviceProfile& profile : all()) {
        if (!result.empty()) result += ", ";
        result += profile.name;
    }
    return result;
}

const DeviceProfile& DeviceProfile::current() { return g_current; }

// The profile is stored as a copy, so later changes to the argument do not reach it.
void DeviceProfile::setCurrent(const DeviceProfile& profile) { g_current = profile; }

}  // namespace tessel
