#include "temp_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tessel::bench {
namespace {

// A program started with a standard stream closed hands that number to the
// next descriptor it makes: a benchmark's file or the watcher's pipe would
// then receive what is printed to the stream, or be put over by it. Each
// closed stream is opened on /dev/null first, so they never share a number.
void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, unless another thread took it.
        const int null = ::open("/dev/null", O_RDWR);
        if (null > STDERR_FILENO) ::close(null);
    }
}

// Keeps a pipe end off the standard streams' numbers even when /dev/null
// could not be opened over a closed one.
int aboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// Removes the folder when the program goes without running its destructors
// (abort, a crash, a signal, SIGKILL): a small shell waits for the end of a
// pipe whose only writer is this program, then runs rm. It is spawned apart
// from the program (no copy of its memory, whatever the heap has grown to),
// in a process group of its own so that a kill of the program's group leaves
// it to do its work, with no descriptor of the program's but its pipe.
void watchForAbnormalEnd(const std::string& dir) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    ends[0] = aboveStandardStreams(ends[0]);
    ends[1] = aboveStandardStreams(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        if (ends[0] >= 0) ::close(ends[0]);
        if (ends[1] >= 0) ::close(ends[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);

    // `read` returns at end of file: when every copy of the write end is gone.
    const char* script = "trap '' HUP INT TERM PIPE; read -r _; exec /bin/rm -rf -- \"$1\"";
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script),
                          const_cast<char*>("tessel-bench-watcher"), const_cast<char*>(dir.c_str()), nullptr};
    char* const envp[] = {nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);

    ::close(ends[0]);
    // The write end stays open (and unused) until the program ends; on exec
    // of another program it closes, so children never keep the watcher waiting.
    if (spawned != 0) ::close(ends[1]);
}

class Folder {
public:
    Folder() {
        openClosedStandardStreams();
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/tessel-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) {
            // Nothing can be measured without the files.
            std::fprintf(stderr, "cannot make a temporary folder from %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::exit(1);
        }
        _path = std::string(name.data()) + "/";
        _owner = ::getpid();
        watchForAbnormalEnd(_path);
    }
    ~Folder() {
        // A forked child that exits normally leaves its parent's folder alone.
        if (::getpid() != _owner) return;
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return _path; }

private:
    std::string _path;
    pid_t _owner = 0;
};

}  // namespace

const std::string& tempDir() {
    static const Folder folder;
    return folder.path();
}

std::string tempPath(const std::string& relative) { return tempDir() + relative; }

}  // namespace tessel::bench
