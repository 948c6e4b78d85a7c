// Start-up of the real game: the flood program launched headless (pad
// profile, English, silent sound, empty player data) until it has drawn the
// first frame of its start screen, which it reports with one line. The time
// includes the first scene's deferred start of one second.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

constexpr char kShownLine[] = "flood: the start screen is shown";

// CPU seconds (user and system) the process (all threads) or one of its
// threads has used so far, from a /proc stat file.
double cpuSecondsOf(const std::string& statFile) {
    std::FILE* f = std::fopen(statFile.c_str(), "r");
    if (!f) return 0;
    char buffer[1024] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    // Fields 14 and 15 (utime, stime) follow the command name's closing parenthesis.
    const char* p = std::strrchr(buffer, ')');
    if (!p || n == 0) return 0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Seconds from the launch to the line (and the program's CPU seconds by
// then), or a negative number when the program ended without it.
double launchToStartScreen(const std::string& dataHome, double& cpuSeconds, double& mainThreadSeconds) {
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + dataHome, "LANGUAGE=en", "ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("LANGUAGE=", 0) != 0 &&
            entry.rfind("ALSOFT_DRIVERS=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = FLOOD_PROGRAM;
    std::vector<std::string> args = {program, "--headless", "--frames", "1200", "--profile", "pad"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto launched = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    double seconds = -1;
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.find(kShownLine) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
            const std::string process = "/proc/" + std::to_string(pid);
            cpuSeconds = cpuSecondsOf(process + "/stat");
            mainThreadSeconds = cpuSecondsOf(process + "/task/" + std::to_string(pid) + "/stat");
            break;
        }
        line.clear();
    }
    kill(pid, SIGKILL);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void BM_LaunchToStartScreen(benchmark::State& state) {
    const std::filesystem::path dataHome = tessel::bench::tempPath("data-home");
    double cpu = 0, mainThread = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dataHome);
        double cpuSeconds = 0, mainThreadSeconds = 0;
        const double seconds = launchToStartScreen(dataHome.string(), cpuSeconds, mainThreadSeconds);
        cpu += cpuSeconds;
        mainThread += mainThreadSeconds;
        if (seconds < 0) {
            state.SkipWithError("the program ended without showing its start screen");
            break;
        }
        state.SetIterationTime(seconds);
    }
    // The program's own CPU time, all threads and the main thread's (whose
    // work, with the one-second wait, makes the launch's length on a quiet
    // machine): figures that a busy machine disturbs less than the time.
    state.counters["program_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["main_thread_cpu_s"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(dataHome);
}
BENCHMARK(BM_LaunchToStartScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
