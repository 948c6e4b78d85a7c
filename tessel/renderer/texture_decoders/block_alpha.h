#pragma once

#include <array>
#include <cstdint>

// Alpha blocks shared by the S3TC and ATC decoders: 8 bytes read as a
// little-endian 64-bit word in front of a colour block.
namespace tessel::block_alpha {

uint64_t readWord(const unsigned char* block);

// Explicit alpha: a 4-bit value per pixel, least significant first, scaled by 17.
std::array<uint8_t, 16> explicitAlpha(uint64_t word);

// Interpolated alpha: two end points and a 3-bit index per pixel from bit 16 on.
std::array<uint8_t, 16> interpolatedAlpha(uint64_t word);

}  // namespace tessel::block_alpha
