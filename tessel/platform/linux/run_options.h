#pragma once

#include <string>

#include "tessel/platform/linux/device_profile.h"

namespace tessel {

// How a program built on the engine is asked to run, from its command line:
//   --headless            draw off-screen (no display needed); needs --frames
//   --frames N            stop after N drawn frames (N from 1)
//   --screenshot FILE     save the last of those frames (PNG, or JPEG when
//                         the name has no ".png"); needs --frames
//   --profile NAME        the device: pad, phone or tall-phone
//   --help                the usage text
// Each option taking a value also takes it as --option=value. Without
// --profile the environment variable DeviceProfile::kEnvironmentVariable
// names the profile, else the pad.
struct RunOptions {
    bool headless = false;
    int frames = 0;  // 0: until the director ends or the window closes
    std::string screenshot;
    DeviceProfile profile = DeviceProfile::pad();
    bool help = false;
    // Why the command line cannot be run; empty when it can.
    std::string error;

    // `environmentProfile` is the environment variable's value, or null.
    static RunOptions parse(int argc, const char* const* argv, const char* environmentProfile);
    static std::string usage(const std::string& program);
};

}  // namespace tessel
