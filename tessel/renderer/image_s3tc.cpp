/*
 * Loads DDS files that hold DXT1, DXT3 or DXT5 blocks into an Image. initFromS3TC reads the size,
 * level count, pixel-format flags and four-character code from the 128-byte header. It plans the
 * block levels against the bytes that follow, then passes them to storeBlockLevels together with
 * whether the GPU takes S3TC and a decoder bound to the DXT variant.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/image_container_bytes.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/s3tc.h"

namespace tessel {
namespace {

constexpr size_t kDDSHeaderLength = 128;  // magic + surface description
// The pixel format's flag for colours already multiplied by alpha.
constexpr uint32_t kDDSAlphaPremultiplied = 0x8000;

}  // namespace

bool Image::initFromS3TC(const unsigned char* data, ssize_t length) {
    using container_bytes::readLE32;
    clearPixels();
    if (!data || length < static_cast<ssize_t>(kDDSHeaderLength)) return false;
    // Header offsets: height at 12, width at 16, mip count at 28, pixel-format flags at 80, and
    // the four-character code at 84.
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipCount = readLE32(data + 28);
    const uint32_t pixelFormatFlags = readLE32(data + 80);
    const unsigned char* fourCC = data + 84;

    S3TCKind kind;
    Texture2D::PixelFormat compressedFormat;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        kind = S3TCKind::DXT1;
        compressedFormat = Texture2D::PixelFormat::DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        kind = S3TCKind::DXT3;
        compressedFormat = Texture2D::PixelFormat::DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        kind = S3TCKind::DXT5;
        compressedFormat = Texture2D::PixelFormat::DXT5;
    } else {
        reportFailure("DDS data in a format other than DXT1, DXT3 or DXT5");
        return false;
    }
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("DDS", width, height);
        return false;
    }
    // A count of 0 or 1 means a single level. Larger counts are capped at kMaxMipmaps, so any
    // further levels in the file are ignored.
    const int levels = mipCount <= 1 ? 1 : static_cast<int>(std::min<uint32_t>(mipCount, kMaxMipmaps));
    // Each 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT3 or DXT5. For example, a 64 x 64 DXT1
    // level is 16 * 16 * 8 = 2048 bytes.
    const size_t blockSize = kind == S3TCKind::DXT1 ? 8 : 16;
    const unsigned char* encoded = data + kDDSHeaderLength;
    // length was checked to be at least 128 above, so this subtraction cannot wrap.
    const size_t encodedLength = static_cast<size_t>(length) - kDDSHeaderLength;
    const bool hardware = image_gpu_support::s3tc();

    std::vector<BlockLevel> plan;
    // A false plan ends the load here with no report from this function.
    if (!planBlockLevels(width, height, levels, blockSize, encodedLength, 0, "DDS", plan))
        return false;
    storeBlockLevels(encoded, encodedLength, plan, hardware, compressedFormat,
                     [kind](const unsigned char* blocks, size_t blockLength, unsigned char* rgba, int w, int h) {
                         decodeS3TC(blocks, blockLength, rgba, w, h, kind);
                     });
    // _dataLength follows whatever _data holds once the levels are stored.
    _dataLength = static_cast<ssize_t>(_data.size());
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // Straight alpha unless the file says otherwise, for the blocks kept for
    // the GPU and the decoded pixels alike.
    _hasPremultipliedAlpha = (pixelFormatFlags & kDDSAlphaPremultiplied) != 0;
    return true;
}

}  // namespace tessel
