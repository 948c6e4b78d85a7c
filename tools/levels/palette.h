// The six cell colours of the game, by colour index 1..6. The level pictures,
// the tile image of the maps and the board's cell images all use these.
#pragma once

#include <array>
#include <cstdint>

namespace flood_levels {

struct Rgb {
    std::uint8_t r, g, b;
};

inline constexpr std::array<Rgb, 7> kPalette = {{
    {0, 0, 0},        // 0: no colour
    {231, 76, 60},    // 1 red
    {243, 156, 18},   // 2 orange
    {241, 212, 15},   // 3 yellow
    {46, 184, 100},   // 4 green
    {52, 152, 219},   // 5 blue
    {155, 89, 182},   // 6 purple
}};

}  // namespace flood_levels
