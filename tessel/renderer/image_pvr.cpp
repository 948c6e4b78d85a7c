/*
 * Loads PowerVR texture containers with version 2 or version 3 headers into an Image. The levels
 * of the mip chain are either kept as packed byte ranges for the GPU or decoded in software to
 * plain pixels. initFromPVR tries the version 2 reader first and then the version 3 one. Each
 * reader clears the image, checks its magic, maps the header's pixel code to a texture format
 * through a lookup table, and walks the levels from full size down, halving each side to no less
 * than 1. A level shorter than storedLevelSize says fails the whole load.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_container_bytes.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/etc1.h"
#include "tessel/renderer/texture_decoders/pvrtc.h"

namespace tessel {
namespace {

using PF = Texture2D::PixelFormat;
using container_bytes::readLE32;
using container_bytes::readLE64;

// The fixed header is 52 bytes in both versions. Pixel data follows it directly, or for version 3
// after the metadata block.
constexpr size_t kHeaderLength = 52;
constexpr uint32_t kPVRv3Tag = 0x03525650;  // "PVR" 3
// Bit in the version 3 flags word that marks colours as premultiplied.
constexpr uint32_t kPVRv3Premultiplied = 0x2;

// The version 2 header is not read for premultiplied alpha. Instead, this process-wide setting is
// copied into each image whose version 2 header is accepted. It is atomic, so the setter may run
// on another thread.
std::atomic<bool> gPVRv2HasPremultipliedAlpha{false};

// Maps the low byte of the version 2 pixel-type word to a texture format. A type missing from the
// table is refused with a report. The table is built once, on first use.
const std::unordered_map<uint8_t, PF>& pvr2PixelTypes() {
    static const std::unordered_map<uint8_t, PF> kTypes = {
        {0x10, PF::RGBA4444}, {0x11, PF::RGBA5551}, {0x12, PF::RGBA8888}, {0x13, PF::RGB565},
        {0x15, PF::RGB888},   {0x16, PF::L8},       {0x17, PF::LA88},     {0x18, PF::PVRTC2A},
        {0x19, PF::PVRTC4A},  {0x1A, PF::BGRA8888}, {0x1B, PF::A8},
    };
    return kTypes;
}

// Version 3 channel codes: channel letters in the low four bytes, bits per
// channel in the high four, both in channel order.
constexpr uint64_t channelCode(const char (&letters)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    uint64_t code = 0;
    // Trace for "rgba": the loop ends with 'r' in the lowest byte and 'a' in the fourth, matching
    // the little-endian 64-bit read at offset 8. Bits per channel then fill bytes 4 to 7, with b0
    // in bits 32 to 39.
    for (int i = 3; i >= 0; --i) code = code << 8 | static_cast<uint8_t>(letters[i]);
    const uint64_t bits = static_cast<uint64_t>(b0) | static_cast<uint64_t>(b1) << 8 |
                          static_cast<uint64_t>(b2) << 16 | static_cast<uint64_t>(b3) << 24;
    return code | bits << 32;
}

// Compressed formats are small plain numbers whose upper bytes are zero. Every channel code built
// below has a nonzero first letter, so the two kinds cannot collide in the map.
constexpr uint64_t kPVRTC2RGB = 0, kPVRTC2RGBA = 1, kPVRTC4RGB = 2, kPVRTC4RGBA = 3, kETC1 = 6;
constexpr uint64_t kDXT1 = 7, kDXT3 = 9, kDXT5 = 11;
// Named on its own because the version 3 reader checks GPU support for it before the table lookup.
constexpr uint64_t kBGRA8888 = channelCode({'b', 'g', 'r', 'a', 0}, 8, 8, 8, 8);

const std::unordered_map<uint64_t, PF>& pvr3PixelFormats() {
    static const std::unordered_map<uint64_t, PF> kFormats = {
        {kPVRTC2RGB, PF::PVRTC2},
        {kPVRTC2RGBA, PF::PVRTC2A},
        {kPVRTC4RGB, PF::PVRTC4},
        {kPVRTC4RGBA, PF::PVRTC4A},
        {kETC1, PF::ETC1},
        {kBGRA8888, PF::BGRA8888},
        {channelCode({'r', 'g', 'b', 'a', 0}, 8, 8, 8, 8), PF::RGBA8888},
        {channelCode({'r', 'g', 'b', 'a', 0}, 4, 4, 4, 4), PF::RGBA4444},
        {channelCode({'r', 'g', 'b', 'a', 0}, 5, 5, 5, 1), PF::RGBA5551},
        {channelCode({'r', 'g', 'b', 0, 0}, 5, 6, 5, 0), PF::RGB565},
        {channelCode({'r', 'g', 'b', 0, 0}, 8, 8, 8, 0), PF::RGB888},
        {channelCode({'a', 0, 0, 0, 0}, 8, 0, 0, 0), PF::A8},
        {channelCode({'l', 0, 0, 0, 0}, 8, 0, 0, 0), PF::L8},
        {channelCode({'l', 'a', 0, 0, 0}, 8, 8, 0, 0), PF::LA88},
    };
    return kFormats;
}

// Zero is excluded. For example, 64 & 63 is 0, while 96 & 95 is 64, so 96 is refused.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Decodes one PVRTC level of power-of-two sides from its whole blocks. The
// decoder's result (width * height / 2) is no success flag: it is 0 for the
// 1 x 1 level that ends every full chain.
bool decodePVRTCLevel(const unsigned char* encoded, size_t length, int width, int height, unsigned char* rgba,
                      bool twoBitMode) {
    // Refuses sides that are not positive powers of two, and buffers shorter than the whole blocks
    // those sides need, before decompressPVRTC is called.
    if (width <= 0 || height <= 0 || !isPowerOfTwo(static_cast<uint32_t>(width)) ||
        !isPowerOfTwo(static_cast<uint32_t>(height)) || length < pvrtcEncodedSize(width, height, twoBitMode)) {
        return false;
    }
    decompressPVRTC(encoded, length, width, height, rgba, twoBitMode);
    return true;
}

// How one mip level is stored and, for software decoding, what it becomes.
enum class LevelKind { Plain, PVRTC2, PVRTC4, ETC1 };

// Bytes one level occupies in the file. PVRTC levels never hold fewer than
// 2 x 2 blocks; ETC1 levels are whole 4 x 4 blocks; plain levels are exact.
size_t storedLevelSize(LevelKind kind, int width, int height, int bitsPerPixel) {
    switch (kind) {
    case LevelKind::PVRTC2: return pvrtcEncodedSize(width, height, true);
    case LevelKind::PVRTC4: return pvrtcEncodedSize(width, height, false);
    case LevelKind::ETC1: return etc1EncodedSize(width, height);
    case LevelKind::Plain:
    default:
        // Plain example: a 3 x 3 level at 16 bits per pixel takes 9 * 16 / 8 = 18 bytes. The
        // division truncates.
        return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bitsPerPixel) / 8;
    }
}

}  // namespace

// Only version 2 loads that start after this call see the new value.
void Image::setPVRv2HasPremultipliedAlpha(bool premultiplied) { gPVRv2HasPremultipliedAlpha = premultiplied; }

bool Image::initFromPVR(const unsigned char* data, ssize_t length) {
    // Each reader starts with clearPixels, so a failed version 2 attempt leaves no state behind
    // for the version 3 attempt.
    return initFromPVRv2(data, length) || initFromPVRv3(data, length);
}

bool Image::initFromPVRv2(const unsigned char* data, ssize_t length) {
    clearPixels();
    // Version 2 header layout: height at 4, width at 8, pixel type in the low byte of the word at
    // 16, data length at 20, and the "PVR!" tag at 44.
    if (!data || length < static_cast<ssize_t>(kHeaderLength) || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    _hasPremultipliedAlpha = gPVRv2HasPremultipliedAlpha;
    const uint8_t pixelType = static_cast<uint8_t>(readLE32(data + 16) & 0xFF);
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    if (!image_gpu_support::npot() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        reportFailure("PVR of %u x %u pixels needs non-power-of-two texture support", width, height);
        return false;
    }
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("PVR", width, height);
        return false;
    }
    const auto type = pvr2PixelTypes().find(pixelType);
    if (type == pvr2PixelTypes().end()) {
        reportFailure("PVR pixel type 0x%02X is not supported", pixelType);
        return false;
    }
    // The format's row supplies the bits per pixel for plain levels. Without a row the load fails
    // with no report.
    const PF device = deviceFormatFor(type->second);
    const Texture2D::PixelFormatInfo* row = pixelFormatRow(device);
    if (!row) return false;
    if (type->second == PF::BGRA8888 && !image_gpu_support::bgra8888()) {
        reportFailure("PVR holds BGRA8888 data, which the GPU cannot take");
        return false;
    }

    _renderFormat = device;
    // The whole remainder after the header is copied. Packed levels are recorded as offsets into
    // this copy, starting at 0.
    _data.assign(data + kHeaderLength, data + length);
    _dataLength = static_cast<ssize_t>(_data.size());
    // The header's data length may exceed what the file holds.
    const size_t usable = std::min<size_t>(readLE32(data + 20), _data.size());

    // Example for usable: if the header claims 4096 bytes but only 1000 follow, usable is 1000 and
    // the level walk stops there.
    const bool softwarePVRTC = !image_gpu_support::pvrtc();
    LevelKind kind = LevelKind::Plain;
    int bitsPerPixel = row->bpp;
    // Only the two PVRTC types change how levels are sized, at a fixed 4 or 2 bits per pixel.
    // Every other type is Plain, sized by the row's bits per pixel.
    if (pixelType == 0x19) {
        kind = LevelKind::PVRTC4;
        bitsPerPixel = 4;
    } else if (pixelType == 0x18) {
        kind = LevelKind::PVRTC2;
        bitsPerPixel = 2;
    }
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    size_t offset = 0;
    // This header carries no level count, so levels are read until the usable bytes run out or
    // kMaxMipmaps levels are stored.
    while (offset < usable && _numberOfMipmaps < kMaxMipmaps) {
        const size_t needed = storedLevelSize(kind, w, h, bitsPerPixel);
        // levelSize falls below needed only when the level runs past the usable bytes. For
        // example, with needed 512 and 300 bytes left, the load fails.
        const size_t levelSize = std::min(needed, usable - offset);
        if (levelSize < needed) {
            reportFailure("PVR level %d is truncated", _numberOfMipmaps);
            clearPixels();
            return false;
        }
        // When the GPU lacks PVRTC, the level is decoded to RGBA at 4 bytes per pixel and stored
        // as its own buffer.
        if (kind != LevelKind::Plain && softwarePVRTC) {
            std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            if (!decodePVRTCLevel(_data.data() + offset, levelSize, w, h, pixels.data(), kind == LevelKind::PVRTC2)) {
                reportFailure("PVRTC level of %d x %d pixels cannot be decoded", w, h);
                clearPixels();
                return false;
            }
            addUnpackedLevel(std::move(pixels));
        } else {
            addPackedLevel(offset, levelSize);
        }
        offset += levelSize;
        // Each side halves, rounding down, and never drops below 1. For example, 8 x 2 becomes 4 x
        // 1, then 2 x 1, then 1 x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // Reached when usable is 0, for example when the header's data length is 0.
    if (_numberOfMipmaps == 0) {
        reportFailure("PVR holds no pixel data");
        clearPixels();
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // When _unpacked is set, the packed copy is dropped and _dataLength becomes the length of the
    // top level.
    if (_unpacked) {
        _data.clear();
        _dataLength = _mipmaps[0].length;
    }
    return true;
}

bool Image::initFromPVRv3(const unsigned char* data, ssize_t length) {
    clearPixels();
    // Version 3 header layout: flags at 4, the 64-bit pixel format at 8, height at 24, width at
    // 28, mip count at 44, and metadata length at 48.
    if (!data || length < static_cast<ssize_t>(kHeaderLength) || readLE32(data) != kPVRv3Tag) return false;

    const uint64_t code = readLE64(data + 8);
    // DXT codes are turned away here with no report when the GPU lacks S3TC.
    if ((code == kDXT1 || code == kDXT3 || code == kDXT5) && !image_gpu_support::s3tc()) return false;
    if (code == kBGRA8888 && !image_gpu_support::bgra8888()) {
        reportFailure("PVR holds BGRA8888 data, which the GPU cannot take");
        return false;
    }
    const auto format = pvr3PixelFormats().find(code);
    if (format == pvr3PixelFormats().end()) {
        reportFailure("PVR pixel format 0x%llx is not supported", static_cast<unsigned long long>(code));
        return false;
    }
    const PF device = deviceFormatFor(format->second);
    const Texture2D::PixelFormatInfo* row = pixelFormatRow(device);
    if (!row) return false;

    const uint32_t flags = readLE32(data + 4);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("PVR", width, height);
        return false;
    }
    // Here the header sets the level count, which must lie in 1..kMaxMipmaps. Every declared level
    // must be present in full.
    if (mipCount < 1 || mipCount > static_cast<uint32_t>(kMaxMipmaps)) {
        reportFailure("PVR declares %u mip levels", mipCount);
        return false;
    }
    // length is at least 52 at this point, so the subtraction cannot wrap. For example, a 100-byte
    // file allows at most 48 bytes of metadata.
    if (metadataLength > static_cast<uint64_t>(length) - kHeaderLength) {
        reportFailure("PVR metadata run past the end of the file");
        return false;
    }
    // The header's flag alone says whether the colours are premultiplied.
    const bool premultiplied = (flags & kPVRv3Premultiplied) != 0;

    LevelKind kind = LevelKind::Plain;
    bool softwareDecode = false;
    int bitsPerPixel = row->bpp;
    // ETC1 falls back to software decoding according to its own GPU query. Formats outside these
    // cases are always kept packed.
    switch (format->second) {
    case PF::PVRTC2:
    case PF::PVRTC2A:
        kind = LevelKind::PVRTC2;
        bitsPerPixel = 2;
        softwareDecode = !image_gpu_support::pvrtc();
        break;
    case PF::PVRTC4:
    case PF::PVRTC4A:
        kind = LevelKind::PVRTC4;
        bitsPerPixel = 4;
        softwareDecode = !image_gpu_support::pvrtc();
        break;
    case PF::ETC1:
        kind = LevelKind::ETC1;
        bitsPerPixel = 4;
        softwareDecode = !image_gpu_support::etc1();
        break;
    default: break;
    }

    _renderFormat = device;
    // Level data starts after the metadata, which is skipped without being read.
    const size_t start = kHeaderLength + metadataLength;
    _data.assign(data + start, data + length);
    _dataLength = static_cast<ssize_t>(_data.size());
    int w = static_cast<int>(width);
    int h = static_cast<int>(height);
    size_t offset = 0;
    for (uint32_t level = 0; level < mipCount; ++level) {
        const size_t needed = storedLevelSize(kind, w, h, bitsPerPixel);
        // Each stored level advances offset by no more than the bytes left, so _data.size() -
        // offset cannot wrap.
        const size_t levelSize = std::min(needed, _data.size() - offset);
        if (levelSize < needed) {
            reportFailure("PVR level %u is truncated", level);
            clearPixels();
            return false;
        }
        if (softwareDecode) {
            // ETC1 decodes to 3-byte RGB rows of w * 3 bytes, and PVRTC to 4-byte RGBA. decodeETC1
            // reports success by returning 0.
            const size_t bytesPerPixel = kind == LevelKind::ETC1 ? 3 : 4;
            std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * bytesPerPixel);
            const unsigned char* encoded = _data.data() + offset;
            const bool ok = kind == LevelKind::ETC1
                                ? decodeETC1(encoded, levelSize, pixels.data(), w, h, 3, w * 3) == 0
                                : decodePVRTCLevel(encoded, levelSize, w, h, pixels.data(), kind == LevelKind::PVRTC2);
            if (!ok) {
                reportFailure("PVR level %u of %d x %d pixels cannot be decoded", level, w, h);
                clearPixels();
                return false;
            }
            addUnpackedLevel(std::move(pixels));
        } else {
            addPackedLevel(offset, levelSize);
        }
        offset += levelSize;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // Unlike version 2, the flag is applied only once every level has loaded.
    _hasPremultipliedAlpha = premultiplied;
    if (_unpacked) {
        _data.clear();
        _dataLength = _mipmaps[0].length;
    }
    return true;
}

}  // namespace tessel
