/*
 * Decodes ETC1 texture data, 8 bytes per 4 x 4 block, into 24-bit RGB or RGB565 rows, and checks
 * PKM file headers. decodeETC1 validates its arguments against etc1EncodedSize, walks the blocks
 * row by row, lets decodeBlock fill a 16-pixel RGB scratch array, and copies only the pixels
 * inside width x height. isPKMHeader checks the magic, the format field and that each padded size
 * is at most three above the real one from pkmWidth and pkmHeight.
 */
#include "tessel/renderer/texture_decoders/etc1.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessel {
namespace {

// Intensity modifiers per table codeword: the small and the large step.
constexpr int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

int clampByte(int v) { return std::clamp(v, 0, 255); }

// Replicates the top bits into the low ones: expand4(0xA) is 0xAA, expand5(10) is 80 | 2 = 82, and
// 31 becomes 255.
int expand4(int v) { return (v << 4) | v; }
int expand5(int v) { return (v << 3) | (v >> 2); }

// Three-bit two's complement offset.
int signExtend3(int v) { return v >= 4 ? v - 8 : v; }

void decodeBlock(const unsigned char* block, unsigned char rgb[16][3]) {
    // The block is read as two big-endian 32-bit words: high holds the base colours, the table
    // codewords and the two flag bits, and low holds the per-pixel index bits.
    const uint32_t high = static_cast<uint32_t>(block[0]) << 24 | static_cast<uint32_t>(block[1]) << 16 |
                          static_cast<uint32_t>(block[2]) << 8 | block[3];
    const uint32_t low = static_cast<uint32_t>(block[4]) << 24 | static_cast<uint32_t>(block[5]) << 16 |
                         static_cast<uint32_t>(block[6]) << 8 | block[7];
    const bool differential = (high & 0x2) != 0;
    const bool flipped = (high & 0x1) != 0;
    int base[2][3];
    for (int ch = 0; ch < 3; ++ch) {
        const int shift = 24 - 8 * ch;  // R at bits 31-24, G 23-16, B 15-8
        const int field = static_cast<int>((high >> shift) & 0xFF);
        // Differential mode is a 5-bit base plus a 3-bit signed offset. Field 0x83 gives first 16
        // and second 19, and field 0x04 gives 0 and -4, which is clamped to 0.
        if (differential) {
            const int first = field >> 3;
            // An out-of-range sum is undefined for ETC1; keep it within 5 bits.
            const int second = std::clamp(first + signExtend3(field & 0x7), 0, 31);
            base[0][ch] = expand5(first);
            base[1][ch] = expand5(second);
        } else {
            base[0][ch] = expand4(field >> 4);
            base[1][ch] = expand4(field & 0xF);
        }
    }
    // Codewords at bits 7-5 and 4-2 choose the kModifiers row for sub-block 0 and sub-block 1.
    const int table[2] = {static_cast<int>((high >> 5) & 0x7), static_cast<int>((high >> 2) & 0x7)};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int bit = x * 4 + y;  // pixel indices run down the columns
            const int sub = flipped ? (y >= 2) : (x >= 2);
            const int msb = static_cast<int>((low >> (bit + 16)) & 1);
            const int lsb = static_cast<int>((low >> bit) & 1);
            // lsb picks the small or large step and msb negates it, so table 0 with lsb 1 and msb
            // 1 gives a modifier of -8.
            const int step = kModifiers[table[sub]][lsb];
            const int modifier = msb ? -step : step;
            // The index bits run down the columns, but rgb is stored row by row, and decodeETC1
            // reads it that way.
            unsigned char* out = rgb[y * 4 + x];
            for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<unsigned char>(clampByte(base[sub][ch] + modifier));
        }
    }
}

uint16_t readBigEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

size_t etc1EncodedSize(int width, int height) {
    if (width < 0 || height < 0) return 0;
    // Rounds each side up to whole blocks: 5 x 3 needs 2 x 1 blocks, which is 16 bytes.
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * 8;
}

int decodeETC1(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
               int height, int pixelSize, int stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    if (!encoded || !output || width < 0 || height < 0) return -1;
    if (static_cast<int64_t>(stride) < static_cast<int64_t>(width) * pixelSize) return -1;
    if (encodedLength < etc1EncodedSize(width, height)) return -1;
    unsigned char rgb[16][3];
    const unsigned char* block = encoded;
    for (int by = 0; by < (height + 3) / 4; ++by) {
        for (int bx = 0; bx < (width + 3) / 4; ++bx, block += 8) {
            decodeBlock(block, rgb);
            // Clips edge blocks: for width 5 the second block column writes only w = 1.
            const int w = std::min(4, width - bx * 4);
            const int h = std::min(4, height - by * 4);
            for (int y = 0; y < h; ++y) {
                unsigned char* row = output + static_cast<size_t>(by * 4 + y) * static_cast<size_t>(stride) +
                                     static_cast<size_t>(bx * 4) * static_cast<size_t>(pixelSize);
                for (int x = 0; x < w; ++x) {
                    const unsigned char* p = rgb[y * 4 + x];
                    if (pixelSize == 3) {
                        std::memcpy(row + x * 3, p, 3);
                    } else {
                        // Keeps the top 5, 6 and 5 bits of R, G and B, so white packs to 0xFFFF.
                        // memcpy stores the word in the host's byte order.
                        const auto word = static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
                        std::memcpy(row + x * 2, &word, 2);
                    }
                }
            }
        }
    }
    return 0;
}

bool isPKMHeader(const unsigned char* header, size_t length) {
    if (!header || length < kPKMHeaderLength) return false;
    if (std::memcmp(header, "PKM 10", 6) != 0) return false;
    if (readBigEndian16(header + 6) != 0) return false;
    const int paddedWidth = readBigEndian16(header + 8);
    const int paddedHeight = readBigEndian16(header + 10);
    const int width = pkmWidth(header);
    const int height = pkmHeight(header);
    return paddedWidth >= width && paddedWidth < width + 4 && paddedHeight >= height && paddedHeight < height + 4;
}

// Reads bytes 12-13 (and 14-15 for the height) without a length check, so the header must hold at
// least 16 bytes.
int pkmWidth(const unsigned char* header) { return readBigEndian16(header + 12); }
int pkmHeight(const unsigned char* header) { return readBigEndian16(header + 14); }

}  // namespace tessel
