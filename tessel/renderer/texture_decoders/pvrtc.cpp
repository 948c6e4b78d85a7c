/*
 * Decodes PVRTC data at 4 or 2 bits per pixel into RGBA8888 pixels. decompressPVRTC checks for
 * power-of-two sizes and enough encoded bytes, then wraps the encoded pointer in a PvrtcImage and
 * decodes every pixel. For each pixel, decodePixel bilinearly blends the A and B colours of the
 * four nearest blocks, wrapping at the edges. It then mixes the two results by the 0-8 weight from
 * modulationWeight. Every block read goes through blockIndex, which maps block coordinates to
 * Morton-ordered storage.
 */
#include "tessel/renderer/texture_decoders/pvrtc.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessel {
namespace {

// Clearing the lowest set bit leaves zero only for powers of two: 8 & 7 is 0, while 6 & 5 is 4.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// A block colour with 5-bit R, G, B and 4-bit alpha.
struct Colour5554 {
    int r, g, b, a;
};

int widen4To5(int v) { return (v << 1) | (v >> 3); }
int widen3To5(int v) { return (v << 2) | (v >> 1); }

// Colour B: bits 16-31 of the colour word, opaque RGB555 or ARGB3444.
Colour5554 colourB(uint32_t word) {
    const uint32_t c = word >> 16;
    // With bit 15 set the colour is opaque and alpha is fixed at 15. Otherwise the 3-bit alpha is
    // doubled, so the largest translucent alpha is 14.
    if (c & 0x8000) return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F),
                            static_cast<int>(c & 0x1F), 0xF};
    return {widen4To5(static_cast<int>((c >> 8) & 0xF)), widen4To5(static_cast<int>((c >> 4) & 0xF)),
            widen4To5(static_cast<int>(c & 0xF)), static_cast<int>((c >> 12) & 0x7) << 1};
}

// Colour A: bits 1-15 of the colour word (bit 0 is the modulation mode),
// opaque RGB554 or ARGB3443.
Colour5554 colourA(uint32_t word) {
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F),
                            widen4To5(static_cast<int>((c >> 1) & 0xF)), 0xF};
    return {widen4To5(static_cast<int>((c >> 8) & 0xF)), widen4To5(static_cast<int>((c >> 4) & 0xF)),
            widen3To5(static_cast<int>((c >> 1) & 0x7)), static_cast<int>((c >> 12) & 0x7) << 1};
}

struct Block {
    uint32_t modulation;
    uint32_t colour;
};

class PvrtcImage {
public:
    // Only the data pointer is kept, so the encoded bytes must outlive the object. Each side is at
    // least 2 blocks, as in pvrtcEncodedSize.
    PvrtcImage(const unsigned char* data, int width, int height, bool twoBit)
        : _data(data),
          _twoBit(twoBit),
          _blockWidth(twoBit ? 8 : 4),
          _blocksX(std::max(width / (twoBit ? 8 : 4), 2)),
          _blocksY(std::max(height / 4, 2)) {}

    void decode(int width, int height, unsigned char* output) const {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* out = output + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
                decodePixel(x, y, out);
            }
        }
    }

private:
    // Blocks are stored in Morton order, y taking the lower bit of each pair;
    // the longer side's extra bits sit above the interleaved ones.
    size_t blockIndex(int bx, int by) const {
        // Block counts are powers of two, so the mask wraps coordinates. decodePixel relies on
        // this when it asks for bx0 + 1 past the edge.
        bx &= _blocksX - 1;
        by &= _blocksY - 1;
        const int minBlocks = std::min(_blocksX, _blocksY);
        size_t index = 0;
        int shift = 0;
        // With 4 x 2 blocks, block (3, 1) puts by's bit 0 at bit 0 and bx's bit 0 at bit 1, then
        // bx / 2 = 1 at bit 2, giving index 7.
        for (int bit = 1; bit < minBlocks; bit <<= 1, shift += 2) {
            if (by & bit) index |= size_t{1} << shift;
            if (bx & bit) index |= size_t{1} << (shift + 1);
        }
        if (_blocksX > _blocksY) index |= static_cast<size_t>(bx / minBlocks) << shift;
        if (_blocksY > _blocksX) index |= static_cast<size_t>(by / minBlocks) << shift;
        return index;
    }

    Block block(int bx, int by) const {
        const unsigned char* p = _data + blockIndex(bx, by) * 8;
        auto word = [](const unsigned char* q) {
            return static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 |
                   static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[3]) << 24;
        };
        return {word(p), word(p + 4)};
    }

    // Modulation weight (0-8) of pixel (x, y) in image coordinates, and
    // whether it is a punch-through pixel.
    int modulationWeight(int x, int y, bool* punchThrough) const {
        const int bx = x / _blockWidth;
        const int by = y / 4;
        const int lx = x % _blockWidth;
        const int ly = y % 4;
        const Block b = block(bx, by);
        const bool modeFlag = (b.colour & 1) != 0;
        *punchThrough = false;
        if (!_twoBit) {
            const int v = static_cast<int>((b.modulation >> (2 * (ly * 4 + lx))) & 3);
            if (!modeFlag) return kStandardWeights[v];
            *punchThrough = v == 2;
            return kPunchThroughWeights[v];
        }
        // At 2 bpp without the mode flag there is one bit per pixel of the 8 x 4 block, giving
        // weight 0 or 8.
        if (!modeFlag) return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // With the flag set, only pixels whose lx + ly is even have stored 2-bit values.
        if (((lx + ly) & 1) == 0) return storedWeight(b, lx, ly);
        // The other half of the pixels interpolate their stored neighbours.
        const int left = storedNeighbourWeight(x - 1, y);
        const int right = storedNeighbourWeight(x + 1, y);
        const int up = storedNeighbourWeight(x, y - 1);
        const int down = storedNeighbourWeight(x, y + 1);
        // Bits 0 and 20 of the modulation word choose between averaging all four neighbours, the
        // vertical pair or the horizontal pair, each rounded.
        if ((b.modulation & 1) == 0) return (left + right + up + down + 2) / 4;
        if ((b.modulation >> 20) & 1) return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    static int storedWeight(const Block& b, int lx, int ly) {
        const int v = static_cast<int>((b.modulation >> (2 * (ly * 4 + lx / 2))) & 3);
        return kStandardWeights[v];
    }

    int storedNeighbourWeight(int x, int y) const {
        const int width = _blocksX * _blockWidth;
        const int height = _blocksY * 4;
        // Adding the size before the modulo keeps -1 in range, so x = 0 wraps to the last column
        // of the padded grid.
        x = (x + width) % width;
        y = (y + height) % height;
        const Block b = block(x / _blockWidth, y / 4);
        const int lx = x % _blockWidth;
        const int ly = y % 4;
        if ((b.colour & 1) == 0) return ((b.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        return storedWeight(b, lx, ly);
    }

    void decodePixel(int x, int y, unsigned char* out) const {
        // Block colours sit at block centres; each pixel blends the four
        // nearest, wrapping around the edges.
        const int halfW = _blockWidth / 2;
        const int gridW = _blocksX * _blockWidth;
        const int gridH = _blocksY * 4;
        // Shifting by half a block puts each pixel between four block centres. At 4 bpp, x = 0
        // lands at sx = gridW - 2, which is in the last block column with fx = 2.
        const int sx = (x - halfW + gridW) % gridW;
        const int sy = (y - 2 + gridH) % gridH;
        const int bx0 = sx / _blockWidth;
        const int by0 = sy / 4;
        const int fx = sx % _blockWidth;
        const int fy = sy % 4;
        const Block q[4] = {block(bx0, by0), block(bx0 + 1, by0), block(bx0, by0 + 1), block(bx0 + 1, by0 + 1)};
        // The bilinear weights sum to _blockWidth * 4. At 4 bpp, fx = 1 and fy = 2 give 6, 2, 6
        // and 2, a total of 16.
        const int w[4] = {(_blockWidth - fx) * (4 - fy), fx * (4 - fy), (_blockWidth - fx) * fy, fx * fy};
        // Sums are scaled by 16 (4 bpp) or 32 (2 bpp); bring both to 16.
        const int down = _twoBit ? 1 : 0;
        int a[4] = {0, 0, 0, 0};
        int bb[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const Colour5554 ca = colourA(q[i].colour);
            const Colour5554 cb = colourB(q[i].colour);
            a[0] += ca.r * w[i];
            a[1] += ca.g * w[i];
            a[2] += ca.b * w[i];
            a[3] += ca.a * w[i];
            bb[0] += cb.r * w[i];
            bb[1] += cb.g * w[i];
            bb[2] += cb.b * w[i];
            bb[3] += cb.a * w[i];
        }
        bool punchThrough = false;
        const int m = modulationWeight(x, y, &punchThrough);
        for (int ch = 0; ch < 4; ++ch) {
            const int va = a[ch] >> down;
            const int vb = bb[ch] >> down;
            // Back to 8 bits: a 5-bit value times 16 widens like (v << 3) | (v >> 2),
            // a 4-bit alpha times 16 like (v << 4) | v.
            const int ea = ch < 3 ? (va >> 1) + (va >> 6) : va + (va >> 4);
            const int eb = ch < 3 ? (vb >> 1) + (vb >> 6) : vb + (vb >> 4);
            // m = 0 gives colour A and m = 8 gives colour B. With ea 255, eb 0 and m 3 the result
            // is 1275 >> 3 = 159.
            out[ch] = static_cast<unsigned char>((ea * (8 - m) + eb * m) >> 3);
        }
        if (punchThrough) out[3] = 0;
    }

    static constexpr int kStandardWeights[4] = {0, 3, 5, 8};
    static constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

    const unsigned char* _data;
    bool _twoBit;
    int _blockWidth;
    int _blocksX;
    int _blocksY;
};

}  // namespace

size_t pvrtcEncodedSize(int width, int height, bool twoBitMode) {
    if (width <= 0 || height <= 0) return 0;
    // 16 x 8 at 4 bpp needs 4 x 2 blocks, which is 64 bytes. 8 x 8 at 2 bpp is raised to 2 x 2
    // blocks, which is 32 bytes.
    const size_t blocksX = static_cast<size_t>(std::max(width / (twoBitMode ? 8 : 4), 2));
    const size_t blocksY = static_cast<size_t>(std::max(height / 4, 2));
    return blocksX * blocksY * 8;
}

int decompressPVRTC(const unsigned char* encoded, size_t encodedLength, int width, int height,
                    unsigned char* output, bool twoBitMode) {
    if (!encoded || !output || !isPowerOfTwo(width) || !isPowerOfTwo(height)) return 0;
    if (encodedLength < pvrtcEncodedSize(width, height, twoBitMode)) return 0;
    PvrtcImage(encoded, width, height, twoBitMode).decode(width, height, output);
    return static_cast<int>(static_cast<int64_t>(width) * height / 2);
}

}  // namespace tessel
