// level-builder: turns the picture grids under tools/levels/grids into the
// game's level files, proving each level's minimum step count on the way.
#include "flood_solver.h"
#include "level_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace flood_levels;

namespace {

// solve's depth limit; a picture needing more steps is refused rather than given an unproven
// minimum.
constexpr int kMaxSteps = 6;  // the hint list shows at most six steps
// Every picture must have exactly this many cells, whatever its columns and rows.
constexpr int kCells = 140;   // the board's cell pool

const char kUsage[] =
    "usage: level-builder GRIDS_DIR RES_DIR\n"
    "\n"
    "Reads every GRIDS_DIR/*.txt: a level picture of 140 cells (for example 10\n"
    "columns by 14 rows) written as lines of the colour digits 1 to 6, with '#'\n"
    "lines as comments. For each picture it searches the exact minimum number of\n"
    "steps (pick a colour of the picture, touch a cell: its region takes the\n"
    "colour) and one shortest solution, whose hint cells it spreads so that no\n"
    "two steps share a cell where the picture allows it. It then orders the\n"
    "levels by difficulty (minimum steps, then the search's effort, then file\n"
    "name), so that difficulty never falls, prints each level and, per area,\n"
    "the minimums, the colour counts and how many levels need more steps than\n"
    "colours - 1 (the real puzzles), and writes, under RES_DIR:\n"
    "  tiled/<id>.tmx       the level map: layer \"layer\" and the properties\n"
    "                       color_order, step_number_min, cue<n>_color, cue<n>_row_column\n"
    "  tiled/map/<id>.png   the level picture for the level list\n"
    "  tiled/tiledPng.png   the maps' tile image\n"
    "  Data/Level.json      the level table, nine levels per area\n"
    "  Data/Param.json      the game parameters\n"
    "A picture that needs more than 6 steps, or that is not 140 cells, is refused.\n";

// One parsed and solved picture. name is the file stem, colours the palette size and nodes the
// search effort, which is the second sort key.
struct Entry {
    std::string name;
    Level level;
    int colours = 0;
    std::uint64_t nodes = 0;
};

// Per area of nine: the minimums, the colour counts, and how many levels
// need more steps than colours - 1 (an order of moves to think out).
void printAreas(const std::vector<Entry>& entries) {
    std::printf("\n%-5s %-26s %-26s %s\n", "area", "minimums", "colours", "over colours - 1");
    // One row per nine entries, in their final order; the last row may cover fewer. A level with 4
    // colours and minimum 4 counts as over, one with minimum 3 does not.
    for (size_t first = 0; first < entries.size(); first += 9) {
        std::string minimums, colours;
        int over = 0;
        const size_t end = std::min(entries.size(), first + 9);
        for (size_t i = first; i < end; ++i) {
            minimums += std::to_string(entries[i].level.minimum) + (i + 1 < end ? " " : "");
            colours += std::to_string(entries[i].colours) + (i + 1 < end ? " " : "");
            over += entries[i].level.minimum > entries[i].colours - 1 ? 1 : 0;
        }
        std::printf("%-5zu %-26s %-26s %d of %zu\n", first / 9 + 1, minimums.c_str(), colours.c_str(), over,
                    end - first);
    }
}

// Creates missing parent directories first. The result is the stream state after the write, so a
// failed open or write gives false.
bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument prints the usage to stdout with status 0; any other count but two
    // prints it to stderr with status 2.
    if (argc != 3 || std::string(argv[1]) == "--help") {
        std::fputs(kUsage, argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const fs::path gridsDir = argv[1], resDir = argv[2];
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(gridsDir))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // Sorted paths make the run's output the same whatever order the directory lists them in.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "level-builder: no *.txt grids in " << gridsDir << "\n";
        return 1;
    }

    std::vector<Entry> entries;
    bool ok = true;
    // Every file is checked before anything is written. Errors are reported per file, the loop
    // goes on, and the run ends with status 1 afterwards if any file failed.
    for (const auto& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        Entry e;
        e.name = file.stem().string();
        std::string error;
        if (!parseGrid(text.str(), e.level.grid, error)) {
            std::cerr << file << ": " << error << "\n";
            ok = false;
            continue;
        }
        if (e.level.grid.columns * e.level.grid.rows != kCells) {
            std::cerr << file << ": " << e.level.grid.columns << "x" << e.level.grid.rows << " is not " << kCells
                      << " cells\n";
            ok = false;
            continue;
        }
        // The palette is the picture's own colours, so solve offers only colours already on the
        // board.
        e.level.palette = coloursOf(e.level.grid);
        e.colours = static_cast<int>(e.level.palette.size());
        const SolveResult r = solve(e.level.grid, e.level.palette, kMaxSteps);
        e.nodes = r.nodes;
        if (!r.solved) {
            std::cerr << file << ": needs more than " << kMaxSteps << " steps\n";
            ok = false;
            continue;
        }
        e.level.minimum = r.minimum;
        e.level.hints = spreadHintCells(e.level.grid, r.moves);
        entries.push_back(std::move(e));
    }
    if (!ok) return 1;

    // Difficulty order: fewer minimum steps first, then fewer expanded nodes, then name, which
    // makes the order total and repeatable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.level.minimum != b.level.minimum) return a.level.minimum < b.level.minimum;
        if (a.nodes != b.nodes) return a.nodes < b.nodes;
        return a.name < b.name;
    });

    // Old level files go first, so that removing a grid removes its level.
    for (const fs::path& dir : {resDir / "tiled", resDir / "tiled" / "map"}) {
        if (!fs::exists(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string stem = e.path().stem().string();
            // Only all-digit stems are removed, so tiledPng.png and other named files are kept.
            const bool numbered = !stem.empty() && std::all_of(stem.begin(), stem.end(), ::isdigit);
            if (numbered && (e.path().extension() == ".tmx" || e.path().extension() == ".png")) fs::remove(e.path());
        }
    }

    std::ostringstream levels;
    levels << "{\n  \"Level\": [\n";
    std::printf("%-4s %-5s %-6s %-22s %-8s %-8s %s\n", "id", "area", "order", "grid", "colours", "minimum", "nodes");
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Example: index 10 becomes id 11, area 2, order 2; ids are 1-based, with nine per area.
        const int id = static_cast<int>(i + 1), area = static_cast<int>(i / 9 + 1), order = static_cast<int>(i % 9 + 1);
        // ok &= keeps earlier failures while the remaining files are still written.
        ok &= writeFile(resDir / "tiled" / (std::to_string(id) + ".tmx"), writeTmx(e.level));
        ok &= writeFile(resDir / "tiled" / "map" / (std::to_string(id) + ".png"), writePicture(e.level.grid));
        // fileId equals levelId, matching the tmx and png names. The comma is left off after the
        // last entry so the JSON stays valid.
        levels << "    {\"levelId\": " << id << ", \"area\": " << area << ", \"order\": " << order
               << ", \"fileId\": " << id << "}" << (i + 1 < entries.size() ? "," : "") << "\n";
        std::printf("%-4d %-5d %-6d %-22s %-8d %-8d %llu\n", id, area, order, e.name.c_str(), e.colours,
                    e.level.minimum, static_cast<unsigned long long>(e.nodes));
    }
    levels << "  ]\n}\n";
    printAreas(entries);
    ok &= writeFile(resDir / "tiled" / "tiledPng.png", writeTileStrip());
    ok &= writeFile(resDir / "Data" / "Level.json", levels.str());
    // Fixed game parameters, written unchanged on every run.
    ok &= writeFile(resDir / "Data" / "Param.json",
                    std::string("{\n  \"Param\": [\n    {\"id\": 1, \"hint_initial\": 3, \"hint_cost\": 1, "
                                "\"class_nums\": 9, \"class_open\": 5}\n  ]\n}\n"));
    // Informational only: a partial last area does not fail the run.
    if (entries.size() % 9 != 0)
        std::printf("note: %zu levels leave the last area with %zu of nine\n", entries.size(), entries.size() % 9);
    if (!ok) {
        std::cerr << "level-builder: writing under " << resDir << " failed\n";
        return 1;
    }
    return 0;
}
