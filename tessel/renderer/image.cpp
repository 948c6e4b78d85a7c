/*
 * Decodes an image file or buffer into pixel data and mipmap levels. initFromFile resolves the
 * path and initFromFileThreadSafe reads the bytes. initFromEncodedData then unwraps a TSZ or gzip
 * layer before decodeUnwrapped picks a reader by the leading bytes, falling back to TGA when none
 * match. Failures go through reportFailure, which logs one message per decode attempt and names
 * the file when one is known. Levels point either into _data or into buffers held in
 * _levelBuffers, and getData follows whichever kind was added.
 */
#include "tessel/renderer/image.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tessel/core/data.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/zip_utils.h"
#include "tessel/renderer/image_gpu_support.h"
#include "tessel/renderer/image_limits.h"
#include "tessel/renderer/texture_decoders/etc1.h"
#include "tessel/renderer/texture_decoders/tga.h"

namespace tessel {
namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

const char* formatName(Image::Format format) {
    switch (format) {
    case Image::Format::JPEG: return "JPEG";
    case Image::Format::PNG: return "PNG";
    case Image::Format::TIFF: return "TIFF";
    case Image::Format::WEBP: return "WebP";
    case Image::Format::PVR: return "PVR";
    // Compressed formats are reported under their container name, for example ETC as PKM.
    case Image::Format::ETC: return "PKM";
    case Image::Format::S3TC: return "DDS";
    case Image::Format::ATITC: return "KTX";
    case Image::Format::TGA: return "TGA";
    default: return "image";
    }
}

constexpr unsigned char kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool startsWith(const unsigned char* data, ssize_t length, ssize_t offset, const char* bytes, ssize_t count) {
    // The length is checked before memcmp, so a short buffer is never read past its end; offset 8
    // with count 4 needs at least 12 bytes.
    return length >= offset + count && std::memcmp(data + offset, bytes, static_cast<size_t>(count)) == 0;
}

}  // namespace

Image::Image() = default;

Image::~Image() = default;

void Image::clearPixels() {
    _data.clear();
    _data.shrink_to_fit();
    _levelBuffers.clear();
    _dataLength = 0;
    _width = 0;
    _height = 0;
    _unpacked = false;
    _renderFormat = Texture2D::PixelFormat::NONE;
    _mipmaps.fill(MipmapLevel{});
    _numberOfMipmaps = 0;
    // Clearing restores premultiplied alpha as the default; initFromRawPixels overrides it from
    // its argument.
    _hasPremultipliedAlpha = true;
}

void Image::addPackedLevel(size_t offset, size_t length) {
    // The level stores a raw address into _data, so _data must already hold all its bytes: a later
    // resize would move them.
    _mipmaps[static_cast<size_t>(_numberOfMipmaps)] = {_data.data() + offset, static_cast<int>(length)};
    ++_numberOfMipmaps;
}

void Image::addUnpackedLevel(std::vector<unsigned char> pixels) {
    // Moving a vector keeps its heap buffer, so the level address taken below stays valid even
    // when _levelBuffers itself grows.
    _levelBuffers.push_back(std::move(pixels));
    std::vector<unsigned char>& owned = _levelBuffers.back();
    _mipmaps[static_cast<size_t>(_numberOfMipmaps)] = {owned.data(), static_cast<int>(owned.size())};
    ++_numberOfMipmaps;
    _unpacked = true;
}

unsigned char* Image::getData() const {
    // Unpacked images return the first level's buffer, or null when no level was added.
    if (_unpacked) return _numberOfMipmaps > 0 ? _mipmaps[0].address : nullptr;
    return _data.empty() ? nullptr : const_cast<unsigned char*>(_data.data());
}

bool Image::initFromFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = files->fullPathForFilename(path);
    if (_filePath.empty()) {
        // An empty path fails silently; only a named file that cannot be found is logged.
        if (!path.empty()) log("Image: cannot find %s", path.c_str());
        return false;
    }
    return initFromFileThreadSafe(_filePath);
}

bool Image::initFromFileThreadSafe(const std::string& fullPath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = fullPath;
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        // An empty file reads as no data too.
        if (!fullPath.empty()) log("Image: cannot read %s", fullPath.c_str());
        return false;
    }
    return initFromEncodedData(data.getBytes(), data.getSize());
}

bool Image::initFromEncodedData(const unsigned char* data, ssize_t length) {
    _failureReported = false;
    if (!data || length < 1) return false;
    bool decoded = false;
    if (ZipUtils::isTSZBuffer(data, length)) {
        // The enciphered variant is deciphered in place; the caller's bytes stay as they are.
        std::vector<unsigned char> copy(data, data + length);
        unsigned char* raw = nullptr;
        const int n = ZipUtils::inflateTSZBuffer(copy.data(), length, &raw);
        // Wrapped at once so the inflated buffer is freed with free() on every return path.
        MallocBuffer unwrapped(raw);
        // A zero-length TSZ result counts as success here, while the gzip branch below needs at
        // least one byte.
        if (n < 0 || !unwrapped) {
            reportFailure("cannot unpack TSZ data");
            return false;
        }
        decoded = decodeUnwrapped(unwrapped.get(), n);
    } else if (ZipUtils::isGZipBuffer(data, length)) {
        unsigned char* raw = nullptr;
        const ssize_t n = ZipUtils::inflateMemory(data, length, &raw);
        MallocBuffer unwrapped(raw);
        if (n <= 0 || !unwrapped) {
            reportFailure("cannot inflate gzip data");
            return false;
        }
        decoded = decodeUnwrapped(unwrapped.get(), n);
    } else {
        decoded = decodeUnwrapped(data, length);
    }
    // Every failure names the file, also where a reader had nothing to say.
    if (!decoded) reportFailure("not a readable %s file", formatName(_fileType));
    return decoded;
}

void Image::reportFailure(const char* format, ...) {
    // Only the first failure of an attempt is logged; the flag is cleared when initFromEncodedData
    // or initFromRawPixels starts.
    if (_failureReported) return;
    _failureReported = true;
    char reason[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    if (_filePath.empty()) {
        log("Image: %s", reason);
    } else {
        log("Image: %s: %s", _filePath.c_str(), reason);
    }
}

void Image::reportUnusableSize(const char* container, uint64_t width, uint64_t height) {
    // A zero side is reported as empty; any other size that reaches this point is reported as too
    // large.
    if (width == 0 || height == 0) {
        reportFailure("%s of %llu x %llu pixels holds no pixels", container, static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height));
        return;
    }
    reportFailure("%s of %llu x %llu pixels is larger than the engine takes (%d pixels a side, %lld in all)",
                  container, static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  kMaxImageDimension, static_cast<long long>(kMaxImagePixels));
}

bool Image::decodeUnwrapped(const unsigned char* data, ssize_t length) {
    _fileType = detectFormat(data, length);
    switch (_fileType) {
    case Format::JPEG: return initFromJPEG(data, length);
    case Format::PNG: return initFromPNG(data, length);
    case Format::TIFF: return initFromTIFF(data, length);
    case Format::WEBP: return initFromWebP(data, length);
    case Format::PVR: return initFromPVR(data, length);
    case Format::ETC: return initFromETC(data, length);
    case Format::S3TC: return initFromS3TC(data, length);
    case Format::ATITC: return initFromATITC(data, length);
    default: break;
    }
    // A negative length is passed as 0, and any data that matches none of the signatures is tried
    // as TGA.
    std::unique_ptr<TGARecord> record = loadTGA(data, length > 0 ? static_cast<size_t>(length) : 0);
    if (!record || record->status != kTGAOk) {
        reportFailure("unrecognised image data (not a readable TGA either, status %d)", record ? record->status : -1);
        return false;
    }
    return initFromTGA(*record);
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t length) {
    if (!data || length < 1) return Format::UNKNOWN;
    // The checks run in this order and the first match wins. Each needs a minimum length; WebP,
    // for example, needs at least 13 bytes for its RIFF tag at 0 and WEBP tag at 8.
    if (length >= 9 && std::memcmp(data, kPNGSignature, sizeof kPNGSignature) == 0) return Format::PNG;
    if (length >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPEG;
    if (length >= 5 && (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0)) {
        return Format::TIFF;
    }
    if (length >= 13 && startsWith(data, length, 0, "RIFF", 4) && startsWith(data, length, 8, "WEBP", 4)) {
        return Format::WEBP;
    }
    // PVR is recognised by a PVR! tag at offset 44, or by the letters PVR followed by the byte 3
    // at offset 0.
    if (length >= 52 && (startsWith(data, length, 44, "PVR!", 4) || startsWith(data, length, 0, "PVR\x03", 4))) {
        return Format::PVR;
    }
    if (isPKMHeader(data, static_cast<size_t>(length))) return Format::ETC;
    if (startsWith(data, length, 0, "DDS", 3)) return Format::S3TC;
    if (startsWith(data, length, 1, "KTX", 3)) return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::initFromRawPixels(const unsigned char* pixels, ssize_t length, int width, int height,
                              int bitsPerComponent, bool premultiplied) {
    (void)bitsPerComponent;
    _failureReported = false;
    clearPixels();
    // Everything is cleared first, so a rejected call leaves an empty image.
    if (!pixels || !imageSizeWithinLimits(width, height)) return false;
    // 2 x 3 pixels need 24 bytes: a length of 20 is refused, and a length of 30 copies only the
    // first 24 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Callers pass width * height * 4; anything shorter cannot be copied safely.
    if (length < 0 || static_cast<size_t>(length) < bytes) {
        reportFailure("%zd bytes of raw pixels are too few for %d x %d", length, width, height);
        return false;
    }
    _data.assign(pixels, pixels + bytes);
    _dataLength = static_cast<ssize_t>(bytes);
    _width = width;
    _height = height;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

void Image::premultiplyAlpha() {
    if (_renderFormat != Texture2D::PixelFormat::RGBA8888) return;
    unsigned char* p = getData();
    // Each colour channel becomes c * (a + 1) >> 8. Alpha 255 keeps c, alpha 0 gives 0, and alpha
    // 127 turns 200 into 100. Formats other than RGBA8888 are left untouched.
    for (ssize_t i = 0; p && i + 3 < _dataLength; i += 4) {
        const unsigned a = p[i + 3] + 1u;
        p[i] = static_cast<unsigned char>((p[i] * a) >> 8);
        p[i + 1] = static_cast<unsigned char>((p[i + 1] * a) >> 8);
        p[i + 2] = static_cast<unsigned char>((p[i + 2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

const Texture2D::PixelFormatInfo* Image::pixelFormatRow(Texture2D::PixelFormat format) {
    const Texture2D::PixelFormatInfoMap& table = Texture2D::getPixelFormatInfoTable();
    const auto row = table.find(format);
    // A format missing from the table has no row, so hasAlpha and isCompressed return false for
    // it.
    return row == table.end() ? nullptr : &row->second;
}

bool Image::hasAlpha() const {
    const Texture2D::PixelFormatInfo* row = pixelFormatRow(_renderFormat);
    return row && row->alpha;
}

bool Image::isCompressed() const {
    const Texture2D::PixelFormatInfo* row = pixelFormatRow(_renderFormat);
    return row && row->compressed;
}

Texture2D::PixelFormat Image::deviceFormatFor(Texture2D::PixelFormat format) {
    using PF = Texture2D::PixelFormat;
    switch (format) {
    case PF::PVRTC4:
    case PF::PVRTC4A:
    case PF::PVRTC2:
    // Without GPU support for PVRTC the target becomes RGBA8888, and without ETC1 support it
    // becomes RGB888. Other formats are returned as given.
    case PF::PVRTC2A: return image_gpu_support::pvrtc() ? format : PF::RGBA8888;
    case PF::ETC1: return image_gpu_support::etc1() ? format : PF::RGB888;
    default: return format;
    }
}

}  // namespace tessel
