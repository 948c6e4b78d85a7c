// Player data survive the process being killed at any moment, even in the
// middle of writing the store: a value whose write returned is never lost,
// and nothing is left behind to pile up.
#include "user_data_util.h"

#include "support/scratch_dir.h"
#include "tessel/core/user_default.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tessel::testing::ScratchDir;

// Writes coins start+1, start+2, ... for ever, telling the parent through
// `fd` each value whose write has returned.
[[noreturn]] void writeForever(int start, int fd) {
    for (int coins = start + 1;; ++coins) {
        UserDataUtil::setCoin(coins);
        UserDataUtil::setLevelResult(1, 1 + coins % 9, 1);
        if (::write(fd, &coins, sizeof coins) != sizeof coins) ::_exit(1);
    }
}

// The last whole value in the pipe, or `fallback` when there is none.
int lastConfirmed(int fd, int fallback) {
    int value = fallback;
    int read = 0;
    while (::read(fd, &read, sizeof read) == sizeof read) value = read;
    return value;
}

class PlayerDataKillTest : public ::testing::Test {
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

    ScratchDir dir;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
};

TEST_F(PlayerDataKillTest, KillsDuringWritesLoseNoConfirmedValueAndLeaveNoTemporaries) {
    int confirmed = UserDataUtil::getCoin();
    tessel::UserDefault::destroyInstance();
    for (int round = 0; round < 25; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            writeForever(confirmed, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Once the child's first write has returned (however loaded the
        // machine), kill it at times spread over the phases of later writes.
        int first = confirmed;
        const bool started = ::read(pipeFds[0], &first, sizeof first) == sizeof first;
        ::usleep((round * 3700) % 20000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const int last = lastConfirmed(pipeFds[0], started ? first : confirmed);
        ::close(pipeFds[0]);
        ASSERT_TRUE(started) << "the writer died before its first write returned";

        const int stored = UserDataUtil::getCoin();
        tessel::UserDefault::destroyInstance();
        // The killed write may or may not have made it; nothing before it is lost.
        EXPECT_GE(stored, last) << "round " << round;
        EXPECT_LE(stored, last + 1) << "round " << round;
        confirmed = stored;
    }
    EXPECT_GE(confirmed, 25);

    // Reopening the store cleans up what killed writes left; the folder does
    // not grow with the number of kills.
    (void)UserDataUtil::getCoin();
    tessel::UserDefault::destroyInstance();
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path("data")))
        if (entry.is_regular_file()) ++files;
    EXPECT_LE(files, 3) << "temporaries pile up";
}

}  // namespace
