// Writing and reading the game's level files: the tile map of a level (a tile
// layer "layer" holding one colour index per cell, base64 + zlib like the
// usual map editor writes, and the map properties the board reads) and the
// level picture shown in the level list.
#pragma once

#include "flood_solver.h"

#include <string>
#include <vector>

namespace flood_levels {

inline constexpr int kTileSize = 50;      // points per cell on the board
inline constexpr int kPicturePixels = 36; // pixels per cell in the level picture (shown at 0.375 in the list)

struct Level {
    Grid grid;
    std::vector<int> palette;   // colour buttons, in slot order
    int minimum = 0;            // "step_number_min"
    std::vector<Move> hints;    // one shortest solution
};

std::string writeTmx(const Level& level);
// Reads back what writeTmx wrote (the subset this project's maps use).
bool readTmx(const std::string& text, Level& level, std::string& error);

// PNG of the grid, kPicturePixels per cell, deterministic bytes.
std::vector<unsigned char> writePicture(const Grid& grid);
// A strip of six kTileSize tiles in the palette colours: the maps' tileset image.
std::vector<unsigned char> writeTileStrip();

}  // namespace flood_levels
