// The benchmarks' temporary folder, seen from outside a program that uses it:
// it stays for the whole run however the program was started (standard
// streams closed, as some schedulers start programs), and nothing is left
// behind however the program ends (returning, abort, a crash, a signal,
// SIGKILL of the program or of its whole process group).
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using tessel::testing::ScratchDir;

// Busy machines stretch everything; only a program that never gets there
// fails on these.
constexpr auto kGenerousWait = std::chrono::seconds(60);

struct Start {
    std::vector<int> closedStreams;
    bool ownProcessGroup = false;
};

class BenchTempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        std::filesystem::create_directory(tmp());
    }
    void TearDown() override {
        if (_child > 0) {
            ::kill(_child, SIGKILL);
            ::waitpid(_child, nullptr, 0);
        }
    }

    // Where the program makes its folder ($TMPDIR): empty once it has gone.
    std::string tmp() const { return dir.path("tmp"); }

    // Starts the program in `mode` with TMPDIR in this test's folder; its
    // stdout and stderr go to a log unless closed.
    void start(const std::string& mode, const Start& how = {}) {
        const std::string report = dir.path("report");
        const std::string log = dir.path("log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int streams[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
        for (const int fd : streams) {
            const bool closed =
                std::find(how.closedStreams.begin(), how.closedStreams.end(), fd) != how.closedStreams.end();
            if (closed)
                posix_spawn_file_actions_addclose(&actions, fd);
            else if (fd == STDIN_FILENO)
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
            else
                posix_spawn_file_actions_addopen(&actions, fd, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A test run in the background ignores SIGINT; the program must not.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (how.ownProcessGroup) flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, flags);
        posix_spawnattr_setpgroup(&attributes, 0);

        std::vector<std::string> env = {"TMPDIR=" + tmp()};
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "TMPDIR=", 7) != 0) env.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = TEMP_DIR_USER;
        std::vector<char*> argv = {program.data(), const_cast<char*>(report.c_str()),
                                   const_cast<char*>(mode.c_str()), nullptr};
        const int spawned = posix_spawn(&_child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << std::strerror(spawned);
    }

    // The folder the program reported, once it has made it; empty if never.
    std::string folder() const {
        const auto end = std::chrono::steady_clock::now() + kGenerousWait;
        while (std::chrono::steady_clock::now() < end) {
            const std::string path = ScratchDir::read(dir.path("report"));
            if (!path.empty()) return path;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // The program's wait status once it has ended; -1 if it never does.
    int ended() {
        const auto end = std::chrono::steady_clock::now() + kGenerousWait;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(_child, &status, WNOHANG) == _child) {
                _child = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // True once nothing the program made is left in its TMPDIR (the watcher
    // may still be at work when the program has gone).
    bool nothingLeftBehind() const {
        const auto end = std::chrono::steady_clock::now() + kGenerousWait;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::is_empty(tmp())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string log() const { return ScratchDir::read(dir.path("log")); }

    ScratchDir dir;
    pid_t _child = 0;
};

TEST_F(BenchTempDirTest, NormalEndRemovesTheFolderBeforeTheProgramHasGone) {
    start("exit");
    const int status = ended();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
    // The program's own end removes it; no watcher needed.
    EXPECT_TRUE(std::filesystem::is_empty(tmp()));
    EXPECT_TRUE(nothingLeftBehind());
}

TEST_F(BenchTempDirTest, EndsWithoutDestructorsLeaveNothingBehind) {
    for (const char* mode : {"abort", "crash"}) {
        SCOPED_TRACE(mode);
        start(mode);
        ASSERT_FALSE(folder().empty());
        const int status = ended();
        ASSERT_NE(status, -1);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
        EXPECT_TRUE(nothingLeftBehind());
        std::filesystem::remove(dir.path("report"));
    }
}

TEST_F(BenchTempDirTest, SignalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        int signal;
        bool wholeGroup;  // as a job scheduler or `timeout` kills a job
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, false},         {"SIGKILL", SIGKILL, false},
        {"SIGTERM to the group", SIGTERM, true}, {"SIGKILL to the group", SIGKILL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("wait", Start{{}, c.wholeGroup});
        const std::string made = folder();
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(std::filesystem::is_directory(made));
        const pid_t program = _child;
        ASSERT_EQ(::kill(c.wholeGroup ? -program : program, c.signal), 0);
        const int status = ended();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << log();
        EXPECT_TRUE(nothingLeftBehind());
        std::filesystem::remove(dir.path("report"));
    }
}

TEST_F(BenchTempDirTest, FolderStaysForTheWholeRunWithStandardStreamsClosed) {
    struct Case {
        const char* name;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"stdin closed", {STDIN_FILENO}},
        {"stdout closed", {STDOUT_FILENO}},
        {"stderr closed", {STDERR_FILENO}},
        {"all closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("hold", Start{c.closed});
        const int status = ended();
        // 3: the folder went away during the run; 4: a file of the folder's
        // took a standard stream's number.
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << log();
        EXPECT_TRUE(nothingLeftBehind());
        std::filesystem::remove(dir.path("report"));
        std::filesystem::remove(dir.path("log"));
    }
}

}  // namespace
