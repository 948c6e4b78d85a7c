/*
 * Checks the device profile table and how RunOptions::parse reads a command line together with the
 * profile variable. The parse helper prepends a program name, so each case lists only its options.
 * Results are read through their fields: error names the first fault, and help is set by --help.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/platform/linux/run_options.h"

namespace tessel {
namespace {

// environment stands for the value of TESSEL_PROFILE; nullptr means it is unset.
RunOptions parse(std::vector<const char*> arguments, const char* environment = nullptr) {
    arguments.insert(arguments.begin(), "flood");
    return RunOptions::parse(static_cast<int>(arguments.size()), arguments.data(), environment);
}

TEST(DeviceProfileTest, ThreeDevicesWithThePadFirst) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool pad;
    } cases[] = {{"pad", 768, 1024, true}, {"phone", 640, 960, false}, {"tall-phone", 750, 1334, false}};
    for (const Case& c : cases) {
        const DeviceProfile* profile = DeviceProfile::byName(c.name);
        ASSERT_NE(profile, nullptr) << c.name;
        EXPECT_EQ(profile->width, c.width);
        EXPECT_EQ(profile->height, c.height);
        EXPECT_EQ(profile->isPad, c.pad);
    }
    // Names must match exactly, so letter case counts and an empty name finds nothing.
    EXPECT_EQ(DeviceProfile::byName("Pad"), nullptr);
    EXPECT_EQ(DeviceProfile::byName(""), nullptr);
    EXPECT_EQ(DeviceProfile::pad().name, "pad");
    EXPECT_EQ(DeviceProfile::names(), "pad, phone, tall-phone");
}

TEST(RunOptionsTest, AcceptedCommandLines) {
    // With no options and no variable, the program does not run headless, frames stays 0 and the
    // pad profile is used.
    const RunOptions plain = parse({});
    EXPECT_TRUE(plain.error.empty());
    EXPECT_FALSE(plain.headless);
    EXPECT_EQ(plain.frames, 0);
    EXPECT_EQ(plain.profile.name, "pad");

    const RunOptions ci = parse({"--headless", "--frames", "120", "--screenshot", "out/shot.png"});
    EXPECT_TRUE(ci.error.empty()) << ci.error;
    EXPECT_TRUE(ci.headless);
    EXPECT_EQ(ci.frames, 120);
    EXPECT_EQ(ci.screenshot, "out/shot.png");

    // The joined form splits at the first = only, so a file name may itself contain one.
    const RunOptions joined = parse({"--frames=3", "--profile=tall-phone", "--screenshot=a=b.png"});
    EXPECT_TRUE(joined.error.empty()) << joined.error;
    EXPECT_EQ(joined.frames, 3);
    EXPECT_EQ(joined.profile.name, "tall-phone");
    EXPECT_EQ(joined.screenshot, "a=b.png");

    EXPECT_TRUE(parse({"--help"}).help);
    // An earlier unknown option is reported even though --help comes after it.
    EXPECT_TRUE(parse({"--headless", "--bogus", "--help"}).error.size() > 0) << "the first fault counts";
}

TEST(RunOptionsTest, TheCommandLineProfileWinsOverTheEnvironment) {
    EXPECT_EQ(parse({}, "phone").profile.name, "phone");
    // An empty variable counts as unset and falls back to pad.
    EXPECT_EQ(parse({}, "").profile.name, "pad");
    EXPECT_EQ(parse({"--profile", "tall-phone"}, "phone").profile.name, "tall-phone");
    // A command line that names one never looks at a broken variable.
    EXPECT_TRUE(parse({"--profile", "pad"}, "watch").error.empty());
    const RunOptions broken = parse({}, "watch");
    EXPECT_NE(broken.error.find("TESSEL_PROFILE"), std::string::npos) << broken.error;
}

TEST(RunOptionsTest, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<const char*> arguments;
        const char* reason;
    } cases[] = {
        {{"--headless"}, "--headless needs --frames"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "whole number from 1"},
        {{"--frames", "-3"}, "whole number from 1"},
        {{"--frames", "12x"}, "whole number from 1"},
        {{"--frames", "99999999999"}, "whole number from 1"},
        {{"--frames", ""}, "whole number from 1"},
        {{"--screenshot="}, "--screenshot needs a file name"},
        {{"--profile", "watch"}, "no device profile \"watch\" (there are pad, phone, tall-phone)"},
        {{"--headless=yes", "--frames", "1"}, "--headless takes no value"},
        {{"-x"}, "unknown option \"-x\""},
        {{"level3"}, "unknown option \"level3\""},
    };
    // Each expected reason need only appear within the error. --frames takes whole numbers from 1,
    // so zero, negatives, trailing text, an empty value and 99999999999 are all refused.
    for (const Case& c : cases) {
        const RunOptions options = parse(c.arguments);
        EXPECT_NE(options.error.find(c.reason), std::string::npos)
            << (c.arguments.empty() ? "" : c.arguments[0]) << ": " << options.error;
    }
}

TEST(RunOptionsTest, UsageNamesEveryOptionAndProfile) {
    // The program name passed in becomes part of the usage line.
    const std::string usage = RunOptions::usage("flood");
    for (const char* word : {"usage: flood", "--headless", "--frames N", "--screenshot FILE", "--profile NAME",
                             "tall-phone", "TESSEL_PROFILE"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace tessel
