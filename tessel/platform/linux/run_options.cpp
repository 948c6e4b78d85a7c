/*
 * Turns a command line, plus an optional environment value, into RunOptions. The loop reads
 * arguments in order and stops at the first error. The checks after it handle options that need
 * another option, and they fall back to the environment's profile. A help request or an error
 * returns at once and skips those checks, so `error` holds at most one message.
 */
#include "tessel/platform/linux/run_options.h"

#include <cstdlib>

namespace tessel {

namespace {

// A frame count is a plain decimal number from 1; a billion frames is
// already months of play.
bool parseFrameCount(const std::string& text, int& frames) {
    // Ten digits at most keeps strtoll within range. Text such as "0" or "1000000001" passes the
    // digit check but fails the range test below.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < 1 || value > 1000000000LL) return false;
    frames = static_cast<int>(value);
    return true;
}

// On an unknown name, options.profile keeps its current value, which is the pad unless set
// earlier.
bool chooseProfile(const std::string& name, RunOptions& options) {
    const DeviceProfile* profile = DeviceProfile::byName(name);
    if (!profile) return false;
    options.profile = *profile;
    return true;
}

}  // namespace

RunOptions RunOptions::parse(int argc, const char* const* argv, const char* environmentProfile) {
    RunOptions options;
    bool profileGiven = false;
    for (int i = 1; i < argc && options.error.empty(); ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        std::string value;
        bool hasValue = false;
        const size_t equals = argument.find('=');
        // Only arguments starting with "--" are split at "=". So "-h=x" stays whole and is
        // reported as unknown, while "--frames=" gives an empty value that counts as given.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        const bool takesValue = argument == "--frames" || argument == "--screenshot" || argument == "--profile";
        // A separate value is simply the next argument, even one starting with "--". So "--frames
        // --headless" fails as a frame count.
        if (takesValue && !hasValue) {
            if (i + 1 >= argc || !argv[i + 1]) {
                options.error = argument + " needs a value";
                break;
            }
            value = argv[++i];
            hasValue = true;
        }
        // For example, "--headless=1" reports "--headless takes no value".
        if (!takesValue && hasValue) {
            options.error = argument + " takes no value";
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--frames") {
            if (!parseFrameCount(value, options.frames)) {
                options.error = "--frames needs a whole number from 1, not \"" + value + "\"";
            }
        } else if (argument == "--screenshot") {
            if (value.empty()) options.error = "--screenshot needs a file name";
            options.screenshot = value;
        } else if (argument == "--profile") {
            profileGiven = true;
            if (!chooseProfile(value, options)) {
                options.error = "no device profile \"" + value + "\" (there are " + DeviceProfile::names() + ")";
            }
        } else {
            options.error = "unknown option \"" + argument + "\"";
        }
    }
    if (!options.error.empty() || options.help) return options;

    // The environment applies only when --profile was absent, and an empty value counts as unset.
    // Its failure takes the place of the frame checks below.
    if (!profileGiven && environmentProfile && *environmentProfile &&
        !chooseProfile(environmentProfile, options)) {
        options.error = std::string(DeviceProfile::kEnvironmentVariable) + " names no device profile (\"" +
                        environmentProfile + "\"; there are " + DeviceProfile::names() + ")";
    } else if (options.headless && options.frames == 0) {
        // Off-screen, nothing else would ever end the run.
        options.error = "--headless needs --frames N";
    } else if (!options.screenshot.empty() && options.frames == 0) {
        options.error = "--screenshot needs --frames N (the frame to save)";
    }
    return options;
}

std::string RunOptions::usage(const std::string& program) {
    return "usage: " + program +
           " [--headless] [--frames N] [--screenshot FILE] [--profile NAME]\n"
           "  --headless         draw off-screen, without a display (needs --frames)\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  save the last frame as PNG (or JPEG without .png in the name)\n"
           "  --profile NAME     the device: " +
           DeviceProfile::names() + " (default pad; also the environment variable " +
           DeviceProfile::kEnvironmentVariable + ")\n";
}

}  // namespace tessel
