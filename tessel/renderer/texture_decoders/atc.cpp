/*
 * Decodes ATC-compressed textures into 8-bit RGBA pixels. Each 4 x 4 block (8 bytes for RGB, 16
 * for the alpha kinds) becomes a 16-pixel array in decodeBlock, which decodeATC copies into the
 * output rows. atcEncodedSize gives the input length that loop reads, and decodeATC checks it
 * before reading.
 */
#include "tessel/renderer/texture_decoders/atc.h"

#include <array>
#include <cstdint>

#include "tessel/renderer/texture_decoders/block_alpha.h"

namespace tessel {
namespace {

struct Pixel {
    int c[3];
    int a;
};

bool validKind(ATCKind kind) {
    return kind == ATCKind::RGB || kind == ATCKind::ExplicitAlpha || kind == ATCKind::InterpolatedAlpha;
}

size_t blockBytes(ATCKind kind) { return kind == ATCKind::RGB ? 8 : 16; }

// Widens six bits to eight by repeating the top two bits at the bottom: 63 becomes 252 | 3 = 255,
// and 0 stays 0.
int expand6(int g6) { return (g6 << 2) | (g6 >> 4); }

void decodeBlock(const unsigned char* block, ATCKind kind, std::array<Pixel, 16>& pixels) {
    std::array<uint8_t, 16> alpha{};
    const unsigned char* colour = block;
    // In the alpha kinds, the first 8 bytes hold the alpha word and the colour half follows.
    if (kind != ATCKind::RGB) {
        const uint64_t word = block_alpha::readWord(block);
        alpha = kind == ATCKind::ExplicitAlpha ? block_alpha::explicitAlpha(word)
                                               : block_alpha::interpolatedAlpha(word);
        colour = block + 8;
    }
    const int c0 = colour[0] | colour[1] << 8;
    const int c1 = colour[2] | colour[3] << 8;
    // Each pixel i, in row-major order (y * 4 + x), takes two index bits: bits 2i and 2i+1.
    const uint32_t indices = static_cast<uint32_t>(colour[4]) | static_cast<uint32_t>(colour[5]) << 8 |
                             static_cast<uint32_t>(colour[6]) << 16 | static_cast<uint32_t>(colour[7]) << 24;
    // Colour 0 is 1:5:5:5 with its middle field widened to six bits (4-9).
    const Pixel p0{{(c0 & 0x1F) << 3, expand6((c0 >> 4) & 0x3F), ((c0 >> 10) & 0x1F) << 3}, 255};
    const Pixel p1{{(c1 & 0x1F) << 3, expand6((c1 >> 5) & 0x3F), ((c1 >> 11) & 0x1F) << 3}, 255};
    std::array<Pixel, 4> palette{};
    // With bit 15 of colour 0 clear, indices 1 and 2 blend at thirds, and * 21 >> 6 approximates
    // division by 3: 2 * 248 + 0 gives 10416 >> 6 = 162.
    if ((c0 & 0x8000) == 0) {
        palette[0] = p0;
        palette[3] = p1;
        for (int ch = 0; ch < 3; ++ch) {
            palette[1].c[ch] = ((2 * p0.c[ch] + p1.c[ch]) * 21) >> 6;
            palette[2].c[ch] = ((p0.c[ch] + 2 * p1.c[ch]) * 21) >> 6;
        }
        palette[1].a = palette[2].a = 255;
    } else {
        // With bit 15 set, index 0 is transparent black and index 1 is colour 0 minus a quarter of
        // colour 1, wrapped to a byte.
        palette[0] = {{0, 0, 0}, 0};
        for (int ch = 0; ch < 3; ++ch) palette[1].c[ch] = (p0.c[ch] - p1.c[ch] / 4) & 0xFF;
        palette[1].a = 255;
        palette[2] = p0;
        palette[3] = p1;
    }
    for (int i = 0; i < 16; ++i) {
        Pixel p = palette[(indices >> (2 * i)) & 0x3];
        if (kind != ATCKind::RGB) p.a = alpha[i];
        pixels[i] = p;
    }
}

}  // namespace

size_t atcEncodedSize(int width, int height, ATCKind kind) {
    if (width < 0 || height < 0 || !validKind(kind)) return 0;
    // Partial edge blocks are not counted: an RGB image of width 10 and height 6 gives 2 * 1 * 8 =
    // 16 bytes.
    return static_cast<size_t>(width / 4) * static_cast<size_t>(height / 4) * blockBytes(kind);
}

bool decodeATC(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
               int height, ATCKind kind) {
    if (!validKind(kind) || !encoded || !output || width < 0 || height < 0) return false;
    if (encodedLength < atcEncodedSize(width, height, kind)) return false;
    const size_t step = blockBytes(kind);
    std::array<Pixel, 16> pixels{};
    const unsigned char* block = encoded;
    // Blocks run left to right, then down, and each fills the 4 x 4 square whose corner is (bx *
    // 4, by * 4).
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx, block += step) {
            decodeBlock(block, kind, pixels);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const Pixel& p = pixels[y * 4 + x];
                    unsigned char* out =
                        output + (static_cast<size_t>(by * 4 + y) * static_cast<size_t>(width) + bx * 4 + x) * 4;
                    out[0] = static_cast<unsigned char>(p.c[0]);
                    out[1] = static_cast<unsigned char>(p.c[1]);
                    out[2] = static_cast<unsigned char>(p.c[2]);
                    out[3] = static_cast<unsigned char>(p.a);
                }
            }
        }
    }
    return true;
}

}  // namespace tessel
