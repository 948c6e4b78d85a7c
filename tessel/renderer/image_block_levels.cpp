/*
 * Turns a chain of block-compressed levels into MipmapLevel entries: planBlockLevels sizes and
 * places each level within the encoded data, and storeBlockLevels, given that plan, either copies
 * the encoded bytes whole or decodes each level into one RGBA8888 buffer.
 */
#include <algorithm>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"

namespace tessel {

bool Image::planBlockLevels(uint32_t width, uint32_t height, int levels, size_t blockSize, size_t encodedLength,
                            size_t levelGap, const char* container, std::vector<BlockLevel>& plan) {
    plan.clear();
    size_t encodedOffset = 0;
    for (uint32_t w = width, h = height; static_cast<int>(plan.size()) < levels && (w > 0 || h > 0);
         w /= 2, h /= 2) {
        const int lw = static_cast<int>(std::max<uint32_t>(w, 1));
        const int lh = static_cast<int>(std::max<uint32_t>(h, 1));
        // Whole blocks are counted: a 10 x 6 level with 8-byte blocks takes 3 * 2 * 8 = 48 bytes,
        // and with a 4-byte gap the next level starts at offset 52.
        const size_t size = static_cast<size_t>((lw + 3) / 4) * static_cast<size_t>((lh + 3) / 4) * blockSize;
        // The first test keeps the unsigned subtraction from wrapping once the gaps have carried
        // the offset past the end.
        if (encodedOffset > encodedLength || size > encodedLength - encodedOffset) {
            reportFailure("%s level %zu is truncated", container, plan.size());
            return false;
        }
        plan.push_back({lw, lh, encodedOffset, size});
        encodedOffset += size + levelGap;
    }
    return true;
}

void Image::storeBlockLevels(const unsigned char* encoded, size_t encodedLength,
                             const std::vector<BlockLevel>& plan, bool hardware,
                             Texture2D::PixelFormat compressedFormat, const BlockDecoder& decode) {
    if (hardware) {
        // The plan's offsets are relative to `encoded`, so the whole span, gaps included, is
        // copied to keep them valid.
        _data.assign(encoded, encoded + encodedLength);
        _renderFormat = compressedFormat;
        for (const BlockLevel& level : plan) addPackedLevel(level.encodedOffset, level.encodedSize);
        return;
    }
    size_t decodedTotal = 0;
    for (const BlockLevel& level : plan)
        decodedTotal += static_cast<size_t>(level.w) * static_cast<size_t>(level.h) * 4;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    _data.assign(decodedTotal, 0);
    size_t decodedOffset = 0;
    for (const BlockLevel& level : plan) {
        // Levels narrower or lower than a block stay zero.
        decode(encoded + level.encodedOffset, level.encodedSize, _data.data() + decodedOffset, level.w, level.h);
        const size_t size = static_cast<size_t>(level.w) * static_cast<size_t>(level.h) * 4;
        addPackedLevel(decodedOffset, size);
        decodedOffset += size;
    }
}

}  // namespace tessel
