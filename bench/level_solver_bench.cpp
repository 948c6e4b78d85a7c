// The level solver on the shipped level that costs it the most positions.
#include "flood_solver.h"
#include "level_files.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

using namespace flood_levels;

// Scans res/tiled/1.tmx, 2.tmx and on up to the first missing number, skips files readTmx rejects,
// solves each once untimed and keeps the level with the most nodes.
void BM_SolveHardestLevel(benchmark::State& state) {
    Level hardest;
    std::uint64_t mostNodes = 0;
    for (int id = 1;; ++id) {
        std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/res/tiled/" + std::to_string(id) + ".tmx");
        if (!in) break;
        std::stringstream text;
        text << in.rdbuf();
        Level level;
        std::string error;
        if (!readTmx(text.str(), level, error)) continue;
        const SolveResult r = solve(level.grid, level.palette, level.minimum);
        if (r.nodes > mostNodes) {
            mostNodes = r.nodes;
            hardest = level;
        }
    }
    // Zero means no level was read, or none reported a node.
    if (mostNodes == 0) {
        state.SkipWithError("no levels under res/tiled");
        return;
    }
    std::uint64_t nodes = 0;
    // Only the chosen level is solved inside the timed loop.
    for (auto _ : state) {
        const SolveResult r = solve(hardest.grid, hardest.palette, 6);
        nodes = r.nodes;
        benchmark::DoNotOptimize(r.minimum);
    }
    // Taken from the last timed solve.
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["minimum"] = hardest.minimum;
}
BENCHMARK(BM_SolveHardestLevel)->Unit(benchmark::kMillisecond);

}  // namespace
