#include "temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tessel::bench {
namespace {

// Removes the folder when the program goes without running its destructors
// (abort, a crash, a signal): a child process waits for the end of a pipe
// whose only writer is this program, then runs rm. Between fork and exec the
// child makes only async-signal-safe calls, as the program may have threads.
void watchForAbnormalEnd(const std::string& dir) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    const std::string rm = "/bin/rm";
    std::vector<char*> argv = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>(dir.c_str()),
                               nullptr};
    char* const envp[] = {nullptr};
    const long maxFd = ::sysconf(_SC_OPEN_MAX) > 0 ? std::min(::sysconf(_SC_OPEN_MAX), 65536L) : 1024;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A Ctrl-C or a kill of the whole group must leave the watcher to
        // do its work; it holds none of the program's files or output.
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGPIPE, SIG_IGN);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        for (long fd = 3; fd < maxFd; ++fd)
            if (fd != pipeEnds[0]) ::close(static_cast<int>(fd));
        char byte;
        while (::read(pipeEnds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::execve(rm.c_str(), argv.data(), envp);
        ::_exit(1);
    }
    ::close(pipeEnds[0]);
    // The write end stays open (and unused) until the program ends; on exec
    // of another program it closes, so children never keep the watcher waiting.
    if (pid < 0) ::close(pipeEnds[1]);
}

class Folder {
public:
    Folder() {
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
