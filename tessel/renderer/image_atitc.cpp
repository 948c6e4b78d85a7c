/*
 * Reads an ATC-compressed KTX file: the header gives the internal format, size, level count and
 * key/value data length, and the internal format picks the ATC kind and compressed pixel format.
 * The levels are planned after the key/value data and then either kept as blocks, when the
 * configuration reports ATC support, or decoded to RGBA8888. Each failure after the header length
 * check logs one line and returns false.
 */
#include <algorithm>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_container_bytes.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/atc.h"

namespace tessel {
namespace {

constexpr size_t kKTXHeaderLength = 64;
// Every level's data follow a 4-byte size field.
constexpr size_t kLevelSizeField = 4;

constexpr uint32_t kATCInterpolatedAlpha = 0x87EE;
constexpr uint32_t kATCExplicitAlpha = 0x8C93;
constexpr uint32_t kATCRGB = 0x8C92;

}  // namespace

bool Image::initFromATITC(const unsigned char* data, ssize_t length) {
    using container_bytes::readLE32;
    clearPixels();
    // Every header field read below lies within the first 64 bytes, so shorter data are refused
    // here, without a log line.
    if (!data || length < static_cast<ssize_t>(kKTXHeaderLength)) return false;
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipCount = readLE32(data + 56);
    const uint32_t keyValueLength = readLE32(data + 60);

    ATCKind kind;
    Texture2D::PixelFormat compressedFormat;
    switch (internalFormat) {
    case kATCInterpolatedAlpha:
        kind = ATCKind::InterpolatedAlpha;
        compressedFormat = Texture2D::PixelFormat::ATC_RGBA_INTERPOLATED;
        break;
    case kATCExplicitAlpha:
        kind = ATCKind::ExplicitAlpha;
        compressedFormat = Texture2D::PixelFormat::ATC_RGBA_EXPLICIT;
        break;
    case kATCRGB:
        kind = ATCKind::RGB;
        compressedFormat = Texture2D::PixelFormat::ATC_RGB;
        break;
    default:
        reportFailure("KTX data in internal format 0x%X are not ATC", internalFormat);
        return false;
    }
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("KTX", width, height);
        return false;
    }
    // Summed in 64 bits so that a key/value length near 2^32 cannot wrap; with 16 bytes of
    // key/value data the first level's blocks start at 64 + 16 + 4 = 84.
    const uint64_t start = uint64_t{kKTXHeaderLength} + keyValueLength + kLevelSizeField;
    if (start > static_cast<uint64_t>(length)) {
        reportFailure("KTX key/value data run past the end of the file");
        return false;
    }
    // A count of 0 asks for generated mipmaps: one level is stored.
    const int levels = static_cast<int>(std::clamp<uint32_t>(mipCount, 1, kMaxMipmaps));
    // Bytes per 4 x 4 block: RGB data use 8, both alpha kinds 16.
    const size_t blockSize = kind == ATCKind::RGB ? 8 : 16;
    const unsigned char* encoded = data + start;
    const size_t encodedLength = static_cast<size_t>(length) - static_cast<size_t>(start);
    const bool hardware = image_gpu_support::atitc();

    std::vector<BlockLevel> plan;
    if (!planBlockLevels(width, height, levels, blockSize, encodedLength, kLevelSizeField, "KTX", plan))
        return false;
    storeBlockLevels(encoded, encodedLength, plan, hardware, compressedFormat,
                     [kind](const unsigned char* blocks, size_t blockLength, unsigned char* rgba, int w, int h) {
                         decodeATC(blocks, blockLength, rgba, w, h, kind);
                     });
    _dataLength = static_cast<ssize_t>(_data.size());
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // A KTX file has no standard way to say its colours are premultiplied.
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace tessel
