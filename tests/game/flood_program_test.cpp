// The flood program itself, run headless as a person would start it: it
// gets through the deferred start to a drawn start screen, and a second
// start keeps what the player stored.
#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "tessel/core/user_default.h"
#include "tessel/renderer/image.h"
#include "user_data_util.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with the arguments and the extra environment; its exit
// status, or -1 when it could not run.
int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FloodProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        _hadDataHome = old != nullptr;
        if (old) _oldDataHome = old;
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        tessel::UserDefault::destroyInstance();
    }
    void TearDown() override {
        tessel::UserDefault::destroyInstance();
        if (_hadDataHome) ::setenv("XDG_DATA_HOME", _oldDataHome.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    int start(const std::string& profile, const std::string& screenshot) {
        tessel::UserDefault::destroyInstance();
        return runProgram({FLOOD_PROGRAM, "--headless", "--frames", "100", "--profile", profile, "--screenshot",
                           screenshot},
                          // Unloading the GL driver at exit leaves its allocations
                          // unreachable; the in-process tests pin the driver and
                          // check the game's own leaks.
                          {"XDG_DATA_HOME=" + dir.path("data"), "LANGUAGE=en", "ALSOFT_DRIVERS=null",
                           "ASAN_OPTIONS=detect_leaks=0"});
    }

    tessel::testing::ScratchDir dir;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
};

TEST_F(FloodProgramTest, StartsHeadlessAndKeepsThePlayerDataAcrossStarts) {
    for (const char* profile : {"pad", "tall-phone"}) {
        const std::string shot = dir.path(std::string("start-") + profile + ".png");
        ASSERT_EQ(start(profile, shot), 0) << profile;
        tessel::Image image;
        ASSERT_TRUE(image.initFromFile(shot)) << profile;
        EXPECT_EQ(image.getWidth(), std::string(profile) == "pad" ? 768 : 750);
        // The start screen is drawn, not only the clear colour.
        const unsigned char* pixels = image.getData();
        const size_t stride = image.hasAlpha() ? 4 : 3;
        const size_t length = static_cast<size_t>(image.getDataLength());
        std::vector<uint32_t> seen;
        for (size_t i = 0; i + stride <= length && seen.size() < 8; i += stride * 97) {
            const uint32_t rgb = uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2];
            if (std::find(seen.begin(), seen.end(), rgb) == seen.end()) seen.push_back(rgb);
        }
        EXPECT_GE(seen.size(), 4u) << profile;
    }

    // The first start granted the starting coins; a stored result and coin
    // count survive the next start.
    tessel::UserDefault::destroyInstance();
    EXPECT_FALSE(UserDataUtil::isFirstUsed());
    UserDataUtil::setCoin(1);
    UserDataUtil::setLevelResult(1, 4, 2);
    ASSERT_EQ(start("pad", dir.path("again.png")), 0);
    tessel::UserDefault::destroyInstance();
    EXPECT_EQ(UserDataUtil::getCoin(), 1);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 2);
}

}  // namespace
