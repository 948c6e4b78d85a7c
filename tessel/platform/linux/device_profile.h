#pragma once

#include <string>
#include <vector>

namespace tessel {

// The device the desktop stands in for: the game lays itself out for the
// pixel size of the device's screen and asks whether it runs on a pad.
struct DeviceProfile {
    std::string name;
    int width = 0;   // pixels
    int height = 0;  // pixels
    bool isPad = false;

    // The environment variable that names a profile when the command line
    // does not.
    static constexpr const char* kEnvironmentVariable = "TESSEL_PROFILE";

    // pad 768 x 1024 (the default), phone 640 x 960, tall-phone 750 x 1334.
    static const std::vector<DeviceProfile>& all();
    static const DeviceProfile& pad();
    // Null for a name that is no profile's.
    static const DeviceProfile* byName(const std::string& name);
    // The names, separated by ", ", for messages.
    static std::string names();

    // The profile this process runs as; the pad until one is chosen.
    static const DeviceProfile& current();
    static void setCurrent(const DeviceProfile& profile);
};

}  // namespace tessel
