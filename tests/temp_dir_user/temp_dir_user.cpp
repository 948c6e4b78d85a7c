// A benchmark's stand-in for the tests of its temporary folder: makes the
// folder, says where it is, and then ends as it is told.
//
//   temp_dir_user REPORT MODE
//
// REPORT is a file the folder's path is written to once the folder is made
// (the standard streams may be closed). MODE is one of
//   exit   returns from main;
//   abort  calls abort();
//   crash  writes through a null pointer;
//   wait   sleeps until it is killed;
//   hold   keeps a file open in the folder for 1.5 s, looking every 20 ms
//          that the folder and the file are still there, then returns.
// Exit status 0 when all went as told, 2 for a bad command line, 3 when the
// folder or its file went away while held, 4 (the folder having stayed) when
// the file took the number of a standard stream, so that what is printed
// would land in it.
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

bool reportFolder(const std::string& report, const std::string& folder) {
    // Written whole under another name first, so a reader never sees half.
    const std::string partial = report + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "we");
    if (!out) return false;
    const bool written = std::fputs(folder.c_str(), out) >= 0;
    return std::fclose(out) == 0 && written && std::rename(partial.c_str(), report.c_str()) == 0;
}

int hold(const std::string& folder) {
    const std::string file = folder + "held";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return 3;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        struct stat info;
        if (::stat(file.c_str(), &info) != 0) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return fd <= STDERR_FILENO ? 4 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[2];
    const std::string& folder = tessel::bench::tempDir();
    if (!reportFolder(argv[1], folder)) return 2;
    if (mode == "exit") return 0;
    if (mode == "abort") std::abort();
    if (mode == "crash") {
        int* volatile nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (mode == "wait") {
        for (;;) ::pause();
    }
    if (mode == "hold") return hold(folder);
    return 2;
}
