// Exact minimum-step solver for the colour-flood board: pick a colour from
// the level's palette, touch any cell, and the cell's same-coloured region
// (4-connected) takes that colour. The search is iterative deepening with an
// admissible bound, so the first solution found is a shortest one and a
// failed round proves that no shorter one exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flood_levels {

struct Grid {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> cells;  // row-major, row 0 at the top; colour 1..6

    std::uint8_t at(int column, int row) const { return cells[static_cast<size_t>(row * columns + column)]; }
};

// One step: select `colour`, touch the cell at (column, row), 0-based.
struct Move {
    int colour = 0;
    int row = 0;
    int column = 0;
};

struct SolveResult {
    bool solved = false;        // a solution within the depth limit was found
    int minimum = -1;           // its length (proven minimal when solved)
    std::vector<Move> moves;    // one shortest solution
    std::uint64_t nodes = 0;    // positions expanded over all rounds
};

// Distinct colours of the grid, ascending.
std::vector<int> coloursOf(const Grid& grid);

// Applies one step with the board's rule; returns the number of cells recoloured
// (0 when the touched cell already has the colour).
int applyMove(Grid& grid, const Move& move);

bool isOneColour(const Grid& grid);

// Searches for a shortest sequence of steps that leaves one colour, using only
// colours of `palette` (the colour buttons the level shows). Depth is limited
// to `maxDepth`; beyond it the result is unsolved.
SolveResult solve(const Grid& grid, const std::vector<int>& palette, int maxDepth);

// The same solution with each step's cell chosen again: a cell of the region
// that step recolours (any of them plays the same step), nearest the region's
// centre, and no cell used by two steps wherever the regions allow it, so
// that every step's hint marker can be seen.
std::vector<Move> spreadHintCells(const Grid& grid, const std::vector<Move>& moves);

// The admissible lower bound the search uses (exposed for tests): the larger of
// (distinct colours - 1) and half the region graph's diameter, rounded up.
int lowerBound(const Grid& grid);

// Reads a grid written as lines of digits 1..6 (lines starting with '#' and
// blank lines are skipped). Returns false with a message on malformed input.
bool parseGrid(const std::string& text, Grid& grid, std::string& error);

}  // namespace flood_levels
