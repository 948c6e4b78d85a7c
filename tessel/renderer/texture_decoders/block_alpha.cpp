/*
 * Unpacks the 8-byte alpha half of a compressed block into 16 alpha bytes, one per pixel in index
 * order. readWord first turns the bytes into one 64-bit word, which explicitAlpha or
 * interpolatedAlpha then splits into per-pixel fields.
 */
#include "tessel/renderer/texture_decoders/block_alpha.h"

namespace tessel::block_alpha {

uint64_t readWord(const unsigned char* block) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | block[i];
    return word;
}

std::array<uint8_t, 16> explicitAlpha(uint64_t word) {
    std::array<uint8_t, 16> alpha{};
    // Multiplying by 17 maps 4 bits onto the full byte range: 0xA gives 170 and 0xF gives 255.
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(((word >> (4 * i)) & 0xF) * 17);
    return alpha;
}

std::array<uint8_t, 16> interpolatedAlpha(uint64_t word) {
    const int a0 = static_cast<int>(word & 0xFF);
    const int a1 = static_cast<int>((word >> 8) & 0xFF);
    std::array<int, 8> table{a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 >= a1) {
        for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    std::array<uint8_t, 16> alpha{};
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(table[(word >> (16 + 3 * i)) & 0x7]);
    return alpha;
}

}  // namespace tessel::block_alpha
