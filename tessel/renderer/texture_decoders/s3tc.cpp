/*
 * Decodes DXT1, DXT3 and DXT5 blocks into RGBA8888 pixels. decodeS3TC checks the kind, the sizes
 * and the encoded length, then hands each whole 4 x 4 block to decodeBlock. decodeBlock reads the
 * leading alpha half through block_alpha for DXT3 and DXT5, builds a four-entry palette from two
 * RGB565 end points and picks one entry per pixel by a 2-bit index. Pixels of a partial block at
 * the right or bottom edge are neither read nor written.
 */
#include "tessel/renderer/texture_decoders/s3tc.h"

#include <array>
#include <cstdint>

#include "tessel/renderer/texture_decoders/block_alpha.h"

namespace tessel {
namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba expand565(uint16_t c) {
    const int r5 = c >> 11;
    const int g6 = (c >> 5) & 0x3F;
    const int b5 = c & 0x1F;
    // Red and blue are only shifted, so 31 becomes 248. Green replicates its top bits, so 63
    // becomes 255.
    return {r5 << 3, (g6 << 2) | (g6 >> 4), b5 << 3, 255};
}

bool validKind(S3TCKind kind) {
    return kind == S3TCKind::DXT1 || kind == S3TCKind::DXT3 || kind == S3TCKind::DXT5;
}

size_t blockBytes(S3TCKind kind) { return kind == S3TCKind::DXT1 ? 8 : 16; }

void decodeBlock(const unsigned char* block, S3TCKind kind, std::array<Rgba, 16>& pixels) {
    std::array<uint8_t, 16> alpha{};
    const unsigned char* colour = block;
    if (kind != S3TCKind::DXT1) {
        const uint64_t word = block_alpha::readWord(block);
        alpha = kind == S3TCKind::DXT3 ? block_alpha::explicitAlpha(word) : block_alpha::interpolatedAlpha(word);
        colour = block + 8;
    }
    const auto c0 = static_cast<uint16_t>(colour[0] | colour[1] << 8);
    const auto c1 = static_cast<uint16_t>(colour[2] | colour[3] << 8);
    const uint32_t indices = static_cast<uint32_t>(colour[4]) | static_cast<uint32_t>(colour[5]) << 8 |
                             static_cast<uint32_t>(colour[6]) << 16 | static_cast<uint32_t>(colour[7]) << 24;
    const Rgba p0 = expand565(c0);
    const Rgba p1 = expand565(c1);
    std::array<Rgba, 4> palette{p0, p1, {}, {}};
    // DXT1 with c0 <= c1 uses three colours: the two end points and their midpoint, plus
    // transparent black at index 3.
    if (kind == S3TCKind::DXT1 && c0 <= c1) {
        palette[2] = {(p0.r + p1.r) >> 1, (p0.g + p1.g) >> 1, (p0.b + p1.b) >> 1, 255};
        palette[3] = {0, 0, 0, 0};
    } else {
        // 21 / 64 stands in for one third.
        palette[2] = {((2 * p0.r + p1.r) * 21) >> 6, ((2 * p0.g + p1.g) * 21) >> 6, ((2 * p0.b + p1.b) * 21) >> 6,
                      255};
        // With red end points 248 and 0, the two entries are 10416 >> 6 = 162 and 5208 >> 6 = 81.
        palette[3] = {((p0.r + 2 * p1.r) * 21) >> 6, ((p0.g + 2 * p1.g) * 21) >> 6, ((p0.b + 2 * p1.b) * 21) >> 6,
                      255};
    }
    for (int i = 0; i < 16; ++i) {
        // Indices take two bits per pixel from the low end, and pixel i is row i / 4, column i %
        // 4.
        Rgba p = palette[(indices >> (2 * i)) & 0x3];
        // DXT1 keeps the palette alpha, which is 255 or 0.
        if (kind != S3TCKind::DXT1) p.a = alpha[i];
        pixels[i] = p;
    }
}

}  // namespace

size_t s3tcEncodedSize(int width, int height, S3TCKind kind) {
    if (width < 0 || height < 0 || !validKind(kind)) return 0;
    // Truncates to whole blocks, so a width of 6 counts one block column.
    return static_cast<size_t>(width / 4) * static_cast<size_t>(height / 4) * blockBytes(kind);
}

bool decodeS3TC(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
                int height, S3TCKind kind) {
    if (!validKind(kind) || !encoded || !output || width < 0 || height < 0) return false;
    if (encodedLength < s3tcEncodedSize(width, height, kind)) return false;
    const size_t step = blockBytes(kind);
    std::array<Rgba, 16> pixels{};
    const unsigned char* block = encoded;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx, block += step) {
            decodeBlock(block, kind, pixels);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const Rgba& p = pixels[y * 4 + x];
                    unsigned char* out =
                        output + (static_cast<size_t>(by * 4 + y) * static_cast<size_t>(width) + bx * 4 + x) * 4;
                    out[0] = static_cast<unsigned char>(p.r);
                    out[1] = static_cast<unsigned char>(p.g);
                    out[2] = static_cast<unsigned char>(p.b);
                    out[3] = static_cast<unsigned char>(p.a);
                }
            }
        }
    }
    return true;
}

}  // namespace tessel
