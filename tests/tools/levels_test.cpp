// The level solver against an exhaustive search, and every shipped level
// re-proven: its recorded minimum is the true minimum and its hint steps
// solve it in exactly that many steps.
#include "flood_solver.h"
#include "level_files.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace flood_levels;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string resDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return std::string(src ? src : ".") + "/res/";
}

// Breadth-first over every position: the plain definition of the minimum.
int exhaustiveMinimum(const Grid& start, const std::vector<int>& palette) {
    std::map<std::vector<std::uint8_t>, int> depth{{start.cells, 0}};
    std::queue<Grid> open;
    open.push(start);
    while (!open.empty()) {
        Grid g = open.front();
        open.pop();
        const int d = depth[g.cells];
        if (isOneColour(g)) return d;
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.columns; ++col)
                for (int c : palette) {
                    Grid next = g;
                    if (applyMove(next, Move{c, row, col}) == 0) continue;
                    if (depth.emplace(next.cells, d + 1).second) open.push(next);
                }
    }
    return -1;
}

TEST(LevelSolver, FloodRecoloursTheTouchedRegionThroughEdgesOnly) {
    Grid g;
    ASSERT_TRUE([&] {
        std::string error;
        return parseGrid("1122\n2113\n1211\n", g, error);
    }());
    EXPECT_EQ(applyMove(g, Move{2, 0, 1}), 6);
    const std::vector<std::uint8_t> expected{2, 2, 2, 2, 2, 2, 2, 3, 1, 2, 2, 2};
    EXPECT_EQ(g.cells, expected);
    EXPECT_EQ(applyMove(g, Move{2, 0, 0}), 0) << "touching a cell of the selected colour changes nothing";
}

TEST(LevelSolver, AgreesWithExhaustiveSearchAndNeverOverestimates) {
    std::mt19937 random(20261213);
    for (int round = 0; round < 30; ++round) {
        Grid g;
        g.columns = 3 + round % 2;
        g.rows = 3;
        const int colours = 2 + round % 3;
        for (int i = 0; i < g.columns * g.rows; ++i)
            g.cells.push_back(static_cast<std::uint8_t>(1 + random() % colours));
        const auto palette = coloursOf(g);
        const int truth = exhaustiveMinimum(g, palette);
        const SolveResult r = solve(g, palette, 12);
        ASSERT_TRUE(r.solved);
        EXPECT_EQ(r.minimum, truth) << "round " << round;
        EXPECT_LE(lowerBound(g), truth) << "round " << round;
        Grid played = g;
        for (const Move& m : r.moves) EXPECT_GT(applyMove(played, m), 0);
        EXPECT_TRUE(isOneColour(played));
    }
}

// The cells of the region that `move` recolours on `grid`.
std::set<int> regionOf(const Grid& grid, const Move& move) {
    Grid marked = grid;
    std::set<int> cells;
    const std::uint8_t mark = grid.at(move.column, move.row) == 1 ? 2 : 1;
    applyMove(marked, Move{mark, move.row, move.column});
    for (int i = 0; i < static_cast<int>(grid.cells.size()); ++i)
        if (marked.cells[i] != grid.cells[i] || i == move.row * grid.columns + move.column) cells.insert(i);
    return cells;
}

// Regions of the steps, each on the board as that step finds it.
std::vector<std::set<int>> stepRegions(const Grid& start, const std::vector<Move>& moves) {
    std::vector<std::set<int>> regions;
    Grid g = start;
    for (const Move& m : moves) {
        regions.push_back(regionOf(g, m));
        applyMove(g, m);
    }
    return regions;
}

// Hall's condition: every set of steps has at least as many cells between
// their regions as it has steps, so each step can have a cell of its own.
bool distinctCellsPossible(const std::vector<std::set<int>>& regions) {
    const unsigned n = static_cast<unsigned>(regions.size());
    for (unsigned subset = 1; subset < (1u << n); ++subset) {
        std::set<int> cells;
        for (unsigned i = 0; i < n; ++i)
            if (subset & (1u << i)) cells.insert(regions[i].begin(), regions[i].end());
        if (cells.size() < static_cast<size_t>(__builtin_popcount(subset))) return false;
    }
    return true;
}

bool cellsDistinct(const std::vector<Move>& moves) {
    std::set<std::pair<int, int>> cells;
    for (const Move& m : moves) cells.insert({m.row, m.column});
    return cells.size() == moves.size();
}

// Each step keeps its region (so the solution plays the same), and no two
// steps share a cell unless their regions leave no other way.
TEST(LevelSolver, HintCellsAreSpreadOverTheirRegions) {
    struct Case {
        const char* grid;
        std::vector<Move> moves;
        bool distinct;
    };
    const std::vector<Case> cases = {
        // The second step's region holds the first step's cell at its centre.
        {"123\n", {{3, 0, 1}, {1, 0, 1}}, true},
        {"12321\n23432\n12321\n", {{3, 1, 2}, {2, 1, 2}, {1, 1, 2}}, true},
        // A one-cell region recoloured twice: both steps can only touch it.
        {"12\n", {{3, 0, 0}, {2, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        Grid grid;
        std::string error;
        ASSERT_TRUE(parseGrid(c.grid, grid, error)) << error;
        const std::vector<Move> spread = spreadHintCells(grid, c.moves);
        ASSERT_EQ(spread.size(), c.moves.size());
        const auto before = stepRegions(grid, c.moves);
        const auto after = stepRegions(grid, spread);
        EXPECT_EQ(before, after) << "a step changed its region";
        for (size_t i = 0; i < spread.size(); ++i) EXPECT_EQ(spread[i].colour, c.moves[i].colour);
        EXPECT_EQ(cellsDistinct(spread), c.distinct);
        EXPECT_EQ(distinctCellsPossible(before), c.distinct);
    }
}

TEST(LevelSolver, GridTextIsChecked) {
    Grid g;
    std::string error;
    EXPECT_TRUE(parseGrid("# comment\n\n12\n21\n", g, error));
    EXPECT_EQ(g.columns, 2);
    EXPECT_EQ(g.rows, 2);
    EXPECT_FALSE(parseGrid("12\n123\n", g, error));
    EXPECT_FALSE(parseGrid("17\n", g, error));
    EXPECT_FALSE(parseGrid("# nothing\n", g, error));
}

TEST(ShippedLevels, EveryLevelIsProvenAndItsHintsSolveIt) {
    rapidjson::Document doc;
    const std::string json = readFile(resDir() + "Data/Level.json");
    ASSERT_FALSE(doc.Parse(json.c_str()).HasParseError());
    const auto& list = doc["Level"].GetArray();
    ASSERT_GE(list.Size(), 54u);
    ASSERT_EQ(list.Size() % 9, 0u) << "areas hold nine levels";
    std::set<std::vector<std::uint8_t>> pictures;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const auto& entry = list[i];
        const int id = entry["levelId"].GetInt();
        SCOPED_TRACE("level " + std::to_string(id));
        EXPECT_EQ(id, static_cast<int>(i + 1));
        EXPECT_EQ(entry["area"].GetInt(), static_cast<int>(i / 9 + 1));
        EXPECT_EQ(entry["order"].GetInt(), static_cast<int>(i % 9 + 1));
        const std::string file = std::to_string(entry["fileId"].GetInt());

        Level level;
        std::string error;
        ASSERT_TRUE(readTmx(readFile(resDir() + "tiled/" + file + ".tmx"), level, error)) << error;
        EXPECT_EQ(level.grid.columns * level.grid.rows, 140);
        EXPECT_EQ(level.palette, coloursOf(level.grid)) << "one button per colour of the picture";
        EXPECT_TRUE(pictures.insert(level.grid.cells).second) << "pictures are all different";
        EXPECT_LE(level.minimum, 6) << "the hint list shows a whole solution";

        // The search starts at a lower bound and deepens one step at a time, so
        // finding a solution at the recorded minimum proves none is shorter.
        const SolveResult proof = solve(level.grid, level.palette, level.minimum);
        ASSERT_TRUE(proof.solved) << "no solution within the recorded minimum";
        EXPECT_EQ(proof.minimum, level.minimum) << "a shorter solution exists";

        ASSERT_EQ(static_cast<int>(level.hints.size()), level.minimum);
        Grid played = level.grid;
        for (const Move& m : level.hints) {
            EXPECT_NE(std::find(level.palette.begin(), level.palette.end(), m.colour), level.palette.end());
            EXPECT_GT(applyMove(played, m), 0) << "every hint step changes the board";
        }
        EXPECT_TRUE(isOneColour(played));

        // Every step's marker can be seen: steps share a cell only when
        // their regions leave no other way.
        if (!cellsDistinct(level.hints))
            EXPECT_FALSE(distinctCellsPossible(stepRegions(level.grid, level.hints))) << "hint markers hide each other";

        const std::string picture = readFile(resDir() + "tiled/map/" + file + ".png");
        EXPECT_EQ(picture.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    }
}

// Levels get harder as they go (minimum steps, then the search's effort):
// never easier from one level to the next, within an area or across one.
// From the second area on most levels need an order of moves thought out,
// more steps than one per colour removed.
TEST(ShippedLevels, DifficultyNeverFallsAndLaterAreasHoldRealPuzzles) {
    rapidjson::Document doc;
    const std::string json = readFile(resDir() + "Data/Level.json");
    ASSERT_FALSE(doc.Parse(json.c_str()).HasParseError());
    const auto& list = doc["Level"].GetArray();
    std::pair<int, std::uint64_t> previous{0, 0};
    std::map<int, int> puzzlesPerArea;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        Level level;
        std::string error;
        const std::string file = std::to_string(list[i]["fileId"].GetInt());
        ASSERT_TRUE(readTmx(readFile(resDir() + "tiled/" + file + ".tmx"), level, error)) << error;
        const SolveResult proof = solve(level.grid, level.palette, level.minimum);
        ASSERT_TRUE(proof.solved) << file;
        const std::pair<int, std::uint64_t> difficulty{level.minimum, proof.nodes};
        EXPECT_LE(previous, difficulty) << "level " << file << " is easier than the one before it";
        previous = difficulty;
        if (level.minimum > static_cast<int>(level.palette.size()) - 1) ++puzzlesPerArea[list[i]["area"].GetInt()];
    }
    const int areas = static_cast<int>(list.Size() / 9);
    for (int area = 2; area <= areas; ++area)
        EXPECT_GE(puzzlesPerArea[area], 5) << "area " << area << " is mostly one step per colour";
}

TEST(ShippedLevels, TheLastAreaHoldsRealPuzzles) {
    rapidjson::Document doc;
    const std::string json = readFile(resDir() + "Data/Level.json");
    ASSERT_FALSE(doc.Parse(json.c_str()).HasParseError());
    const auto& list = doc["Level"].GetArray();
    ASSERT_GE(list.Size(), 9u);
    for (rapidjson::SizeType i = list.Size() - 9; i < list.Size(); ++i) {
        Level level;
        std::string error;
        const std::string file = std::to_string(list[i]["fileId"].GetInt());
        ASSERT_TRUE(readTmx(readFile(resDir() + "tiled/" + file + ".tmx"), level, error)) << error;
        EXPECT_GT(level.minimum, static_cast<int>(level.palette.size()) - 1)
            << "level " << file << " is solved by taking the colours one by one";
    }
}

}  // namespace
