/*
 * Solves the colour-flood board exactly and prepares its hint cells. findRegions turns a grid into
 * 4-connected single-colour regions plus a region adjacency graph. boundOf derives an admissible
 * estimate from that graph. Search::run does depth-first search under a bound, recolouring whole
 * regions of the shared grid in place and restoring them before it returns. solve raises the bound
 * one step at a time from lowerBound and clears the position table each round, so the first
 * success has the minimum length; spreadHintCells replays that solution and uses claimCell's
 * matching to give the steps distinct, central cells.
 */
#include "flood_solver.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

namespace flood_levels {
namespace {

// The board split into 4-connected single-colour regions.
struct Regions {
    // Region id of each cell. Ids are handed out in row-major order of each region's first cell,
    // so region 0 always contains cell 0.
    std::vector<int> regionOf;                 // per cell
    std::vector<int> colour;                   // per region
    std::vector<std::vector<int>> cellsOf;     // per region
    // Adjacent region ids, built only after every cell is labelled; two cells of one region never
    // produce an entry.
    std::vector<std::vector<int>> neighbours;  // per region, sorted, unique
};

Regions findRegions(const Grid& grid) {
    Regions r;
    const int n = grid.columns * grid.rows;
    r.regionOf.assign(static_cast<size_t>(n), -1);
    std::vector<int> stack;
    for (int start = 0; start < n; ++start) {
        if (r.regionOf[start] >= 0) continue;
        const int id = static_cast<int>(r.colour.size());
        const std::uint8_t c = grid.cells[start];
        r.colour.push_back(c);
        r.cellsOf.emplace_back();
        r.regionOf[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            r.cellsOf[id].push_back(cell);
            const int col = cell % grid.columns, row = cell / grid.columns;
            const int next[4][2] = {{col + 1, row}, {col - 1, row}, {col, row + 1}, {col, row - 1}};
            for (const auto& p : next) {
                if (p[0] < 0 || p[1] < 0 || p[0] >= grid.columns || p[1] >= grid.rows) continue;
                const int other = p[1] * grid.columns + p[0];
                if (r.regionOf[other] < 0 && grid.cells[other] == c) {
                    // A cell's id is set when it is pushed, not when popped, so no cell enters the
                    // stack twice and each lands in exactly one cellsOf list.
                    r.regionOf[other] = id;
                    stack.push_back(other);
                }
            }
        }
    }
    // Only the right and lower neighbour of each cell are checked, which visits every adjacent
    // pair once; both directions are recorded, so the lists are symmetric.
    r.neighbours.assign(r.colour.size(), {});
    for (int cell = 0; cell < n; ++cell) {
        const int col = cell % grid.columns, row = cell / grid.columns;
        const int a = r.regionOf[cell];
        if (col + 1 < grid.columns) {
            const int b = r.regionOf[cell + 1];
            if (a != b) { r.neighbours[a].push_back(b); r.neighbours[b].push_back(a); }
        }
        if (row + 1 < grid.rows) {
            const int b = r.regionOf[cell + grid.columns];
            if (a != b) { r.neighbours[a].push_back(b); r.neighbours[b].push_back(a); }
        }
    }
    // A long border between two regions adds the same id many times; sort plus unique leaves one
    // entry per neighbour.
    for (auto& list : r.neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return r;
}

int distinctColours(const Regions& r) {
    unsigned mask = 0;
    // Sets bit c for each region colour, so colours must stay below 32. Regions coloured 1, 3, 3
    // give mask 0b1010 and a count of 2.
    for (int c : r.colour) mask |= 1u << c;
    return __builtin_popcount(mask);
}

// Longest shortest path between two regions of the region graph.
int diameter(const Regions& r) {
    const int count = static_cast<int>(r.colour.size());
    std::vector<int> dist(static_cast<size_t>(count));
    std::vector<int> queue(static_cast<size_t>(count));
    int best = 0;
    // Runs one breadth-first search per region and keeps the largest distance seen. The queue
    // never needs more than count slots, because each region is enqueued at most once per search.
    for (int s = 0; s < count; ++s) {
        std::fill(dist.begin(), dist.end(), -1);
        int head = 0, tail = 0;
        queue[tail++] = s;
        dist[s] = 0;
        while (head < tail) {
            const int v = queue[head++];
            for (int w : r.neighbours[v]) {
                if (dist[w] < 0) {
                    dist[w] = dist[v] + 1;
                    best = std::max(best, dist[w]);
                    queue[tail++] = w;
                }
            }
        }
    }
    return best;
}

// A step recolours one region, so it removes at most one colour from the board;
// it contracts a star of the region graph, so it shortens any distance by at most 2.
int boundOf(const Regions& r) {
    // Example: a board with 3 colours whose region graph is a path of 5 regions has diameter 4, so
    // the bound is max(2, (4 + 1) / 2) = 2. A one-region board gives max(0, 0) = 0.
    return std::max(distinctColours(r) - 1, (diameter(r) + 1) / 2);
}

// The region's cells, nearest to the region's centre first (row-major order
// on ties): where a hint marker reads best.
std::vector<int> byCentrality(std::vector<int> cells, int columns) {
    double cx = 0, cy = 0;
    for (int cell : cells) {
        cx += cell % columns;
        cy += cell / columns;
    }
    // cells must be non-empty, since the mean divides by its size. With 10 columns, cells 0, 1, 2
    // give centre (1, 0); cell 1 sorts first at distance 0, then 0 and 2 tie at 1 and keep
    // row-major order.
    cx /= static_cast<double>(cells.size());
    cy /= static_cast<double>(cells.size());
    auto distance = [&](int cell) {
        const double dx = cell % columns - cx, dy = cell / columns - cy;
        return dx * dx + dy * dy;
    };
    std::sort(cells.begin(), cells.end(), [&](int a, int b) {
        const double da = distance(a), db = distance(b);
        return da != db ? da < db : a < b;
    });
    return cells;
}

int centralCell(const std::vector<int>& cells, int columns) { return byCentrality(cells, columns).front(); }

// Kuhn's augmenting path: gives step `step` a cell no other step holds,
// moving earlier steps to other cells of their regions when that frees one.
bool claimCell(int step, const std::vector<std::vector<int>>& candidates, std::vector<int>& holder,
               std::vector<char>& visited) {
    // A free cell first, so a step keeps the most central cell it can.
    for (int cell : candidates[step]) {
        if (holder[cell] < 0) {
            holder[cell] = step;
            return true;
        }
    }
    // Second pass: for each cell not yet tried in this augmentation, ask its holder to move
    // elsewhere. visited stops the recursion from revisiting a cell, which bounds it to one pass
    // over the cells.
    for (int cell : candidates[step]) {
        if (visited[cell]) continue;
        visited[cell] = 1;
        if (holder[cell] < 0 || claimCell(holder[cell], candidates, holder, visited)) {
            holder[cell] = step;
            return true;
        }
    }
    // No cell could be freed; the caller leaves this step unmatched.
    return false;
}

class Search {
public:
    Search(const std::vector<int>& palette) : palette_(palette) {}

    // Returns true once the grid can be made one colour within bound - depth further steps. path
    // then holds the moves, last step first.
    bool run(Grid& grid, int depth, int bound) {
        ++nodes;
        const Regions regions = findRegions(grid);
        if (regions.colour.size() == 1) return true;
        // Because the bound never overestimates, this prune never loses a solution of length at
        // most bound.
        if (depth + boundOf(regions) > bound) return false;
        // A position reached before in this round at the same or a smaller depth
        // has already been searched at least as deeply.
        std::string key(grid.cells.begin(), grid.cells.end());
        auto found = seen_.find(key);
        // A revisit at an equal or greater depth is pruned. A stored entry deeper than now is
        // lowered to the current depth, so later visits compare against the shallowest one.
        if (found != seen_.end() && found->second <= depth) return false;
        if (found != seen_.end()) found->second = depth;
        else if (seen_.size() < kTableLimit) seen_.emplace(std::move(key), depth);

        const int count = static_cast<int>(regions.colour.size());
        // Tries every region with every palette colour except its own. Touching any cell of a
        // region has the same effect, so one child per region and colour suffices.
        for (int reg = 0; reg < count; ++reg) {
            for (int c : palette_) {
                if (c == regions.colour[reg]) continue;
                for (int cell : regions.cellsOf[reg]) grid.cells[cell] = static_cast<std::uint8_t>(c);
                const bool ok = run(grid, depth + 1, bound);
                // The restore runs before ok is checked, so the grid is unchanged whenever run
                // returns, including on success.
                for (int cell : regions.cellsOf[reg]) grid.cells[cell] = static_cast<std::uint8_t>(regions.colour[reg]);
                if (ok) {
                    // The hint cell comes from the region as it was before this step, which the
                    // restored grid matches again.
                    const int cell = centralCell(regions.cellsOf[reg], grid.columns);
                    path.push_back(Move{c, cell / grid.columns, cell % grid.columns});
                    return true;
                }
            }
        }
        return false;
    }

    // Called before each deeper round. Entries from a smaller bound record searches that failed
    // for lack of depth and could succeed now.
    void newRound() { seen_.clear(); }

    std::uint64_t nodes = 0;
    std::vector<Move> path;  // filled in reverse on success

private:
    // Past this many positions, new ones are not stored, which caps memory; existing entries still
    // get their depth lowered.
    static constexpr size_t kTableLimit = 4'000'000;
    std::vector<int> palette_;
    std::unordered_map<std::string, int> seen_;
};

}  // namespace

std::vector<int> coloursOf(const Grid& grid) {
    unsigned mask = 0;
    // Bits are read back from 0 to 31, so the result is ascending and free of duplicates; cells 1
    // 1 3 yield {1, 3}.
    for (auto c : grid.cells) mask |= 1u << c;
    std::vector<int> out;
    for (int c = 0; c < 32; ++c)
        if (mask & (1u << c)) out.push_back(c);
    return out;
}

bool isOneColour(const Grid& grid) {
    // With no cells, all_of returns true without calling the lambda, so front() is never reached.
    return std::all_of(grid.cells.begin(), grid.cells.end(),
                       [&](std::uint8_t c) { return c == grid.cells.front(); });
}

int applyMove(Grid& grid, const Move& move) {
    // An out-of-range touch, or a colour equal to the touched cell's, changes nothing and returns
    // 0.
    if (move.column < 0 || move.row < 0 || move.column >= grid.columns || move.row >= grid.rows) return 0;
    const int start = move.row * grid.columns + move.column;
    const std::uint8_t from = grid.cells[start];
    const auto to = static_cast<std::uint8_t>(move.colour);
    if (from == to) return 0;
    int changed = 0;
    std::vector<int> stack{start};
    // Each cell is recoloured when pushed, so it no longer matches from and cannot be pushed
    // again; changed counts each region cell exactly once.
    grid.cells[start] = to;
    while (!stack.empty()) {
        const int cell = stack.back();
        stack.pop_back();
        ++changed;
        const int col = cell % grid.columns, row = cell / grid.columns;
        const int next[4][2] = {{col + 1, row}, {col - 1, row}, {col, row + 1}, {col, row - 1}};
        for (const auto& p : next) {
            if (p[0] < 0 || p[1] < 0 || p[0] >= grid.columns || p[1] >= grid.rows) continue;
            const int other = p[1] * grid.columns + p[0];
            if (grid.cells[other] == from) {
                grid.cells[other] = to;
                stack.push_back(other);
            }
        }
    }
    return changed;
}

// solve uses this as its first bound; a one-colour grid gives 0.
int lowerBound(const Grid& grid) { return boundOf(findRegions(grid)); }

std::vector<Move> spreadHintCells(const Grid& grid, const std::vector<Move>& moves) {
    std::vector<std::vector<int>> candidates;
    Grid work = grid;
    for (const Move& move : moves) {
        // Any out-of-range move returns the moves unchanged.
        if (move.column < 0 || move.row < 0 || move.column >= grid.columns || move.row >= grid.rows) return moves;
        // Regions are recomputed on the board before each move, so the candidates are the region
        // that step actually recolours, most central first.
        const Regions regions = findRegions(work);
        const int region = regions.regionOf[static_cast<size_t>(move.row * work.columns + move.column)];
        candidates.push_back(byCentrality(regions.cellsOf[region], work.columns));
        applyMove(work, move);
    }
    std::vector<int> holder(grid.cells.size(), -1);
    // Steps are matched in order, each with a fresh visited set. A later step may move an earlier
    // one to another cell of its region but never unmatches it.
    for (int step = 0; step < static_cast<int>(moves.size()); ++step) {
        std::vector<char> visited(grid.cells.size(), 0);
        claimCell(step, candidates, holder, visited);
    }
    std::vector<Move> out = moves;
    std::vector<bool> placed(moves.size(), false);
    // holder maps cell to step, so scanning all cells writes each matched step exactly once.
    for (int cell = 0; cell < static_cast<int>(holder.size()); ++cell) {
        if (holder[cell] < 0) continue;
        out[holder[cell]].row = cell / grid.columns;
        out[holder[cell]].column = cell % grid.columns;
        placed[holder[cell]] = true;
    }
    // A step whose whole region is held by others shares its central cell.
    for (size_t step = 0; step < moves.size(); ++step) {
        if (placed[step]) continue;
        out[step].row = candidates[step].front() / grid.columns;
        out[step].column = candidates[step].front() % grid.columns;
    }
    return out;
}

SolveResult solve(const Grid& grid, const std::vector<int>& palette, int maxDepth) {
    SolveResult result;
    Search search(palette);
    Grid work = grid;
    // Example: with lowerBound 2 and maxDepth 6 it tries bounds 2, 3, … and stops at the first
    // success. If lowerBound exceeds maxDepth no round runs, and the result stays unsolved with 0
    // nodes.
    for (int bound = lowerBound(grid); bound <= maxDepth; ++bound) {
        search.newRound();
        if (search.run(work, 0, bound)) {
            result.solved = true;
            result.minimum = bound;
            // path was pushed while the recursion unwound, last step first, so it is reversed
            // here.
            result.moves.assign(search.path.rbegin(), search.path.rend());
            break;
        }
    }
    result.nodes = search.nodes;
    return result;
}

bool parseGrid(const std::string& text, Grid& grid, std::string& error) {
    grid = Grid{};
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Strips a carriage return so CRLF files parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (grid.columns == 0) grid.columns = static_cast<int>(line.size());
        if (static_cast<int>(line.size()) != grid.columns) {
            error = "line " + std::to_string(lineNo) + ": expected " + std::to_string(grid.columns) + " cells";
            return false;
        }
        for (char ch : line) {
            if (ch < '1' || ch > '6') {
                error = "line " + std::to_string(lineNo) + ": cells are digits 1 to 6";
                return false;
            }
            grid.cells.push_back(static_cast<std::uint8_t>(ch - '0'));
        }
        ++grid.rows;
    }
    // Input made only of comments or blank lines is refused.
    if (grid.rows == 0) {
        error = "no cells";
        return false;
    }
    return true;
}

}  // namespace flood_levels
