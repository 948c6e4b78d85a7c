#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tessel/renderer/image.h"
#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

struct MemorySource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tmsize_t tiffReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<MemorySource*>(handle);
    if (size <= 0 || source->offset >= source->size) return 0;
    const toff_t available = source->size - source->offset;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(size), available);
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(count));
    source->offset += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t tiffWriteProc(thandle_t, void*, tmsize_t) { return 0; }

// Offsets for the current position and the end are signed in disguise.
toff_t tiffSeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(handle);
    toff_t target;
    switch (whence) {
    case SEEK_CUR: target = source->offset + offset; break;
    case SEEK_END: target = source->size + offset; break;
    default: target = offset; break;
    }
    if (target > source->size) return static_cast<toff_t>(-1);
    source->offset = target;
    return target;
}

int tiffCloseProc(thandle_t) { return 0; }

toff_t tiffSizeProc(thandle_t handle) { return static_cast<MemorySource*>(handle)->size; }

int tiffMapProc(thandle_t, void**, toff_t*) { return 0; }

void tiffUnmapProc(thandle_t, void*, toff_t) {}

// The library's first complaint of a decode, kept for the decoder's line
// instead of going to stderr.
struct TiffComplaint {
    bool raised = false;
    char text[320] = {0};
};

int tiffErrorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* complaint = static_cast<TiffComplaint*>(userData);
    if (!complaint->raised) {
        char message[256];
        std::vsnprintf(message, sizeof message, format, args);
        std::snprintf(complaint->text, sizeof complaint->text, "%s: %s", module ? module : "", message);
        complaint->raised = true;
    }
    return 1;
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// How many times a codec can expand its data at most; 0 when there is no
// useful bound (fax codes, for one, spend about a bit on a blank row).
uint64_t maxExpansion(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    // Codes of at least 9 bits stand for strings of at most 4096 bytes.
    case COMPRESSION_LZW: return 4096 * 8 / 9 + 1;
    default: return 0;
    }
}

// Whether the strips or tiles the directory names lie inside the file and,
// where the codec bounds it, hold enough bytes for the samples they claim.
// Checked before the raster is allocated, so that a small file cannot make
// the decoder allocate and clear an image it does not contain.
bool dataCanHoldImage(TIFF* tif, toff_t fileSize) {
    const uint32_t chunks = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (chunks == 0) return false;
    uint64_t stored = 0;
    for (uint32_t i = 0; i < chunks; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset > fileSize || count > fileSize - offset) return false;
        stored += count;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint64_t expansion = maxExpansion(compression);
    if (expansion == 0) return true;
    uint64_t needed = 0;
    if (TIFFIsTiled(tif)) {
        needed = TIFFTileSize64(tif) * chunks;  // edge tiles are stored whole
    } else {
        uint32_t height = 0;
        uint16_t planar = PLANARCONFIG_CONTIG;
        uint16_t samples = 1;
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        needed = TIFFVStripSize64(tif, height) * (planar == PLANARCONFIG_SEPARATE ? samples : 1);
    }
    return needed / expansion <= stored;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

bool Image::initFromTIFF(const unsigned char* data, ssize_t length) {
    clearPixels();
    if (!data || length < 1) return false;
    MemorySource source{data, static_cast<toff_t>(length), 0};
    TiffComplaint complaint;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffErrorHandler, &complaint);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffWarningHandler, nullptr);
    // Strip and tile buffers stay within what a full image may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("file.tif", "r", &source, tiffReadProc, tiffWriteProc,
                                                            tiffSeekProc, tiffCloseProc, tiffSizeProc, tiffMapProc,
                                                            tiffUnmapProc, options.get()));
    if (!tif) {
        if (complaint.raised) {
            reportFailure("TIFF decoding failed: %s", complaint.text);
        } else {
            reportFailure("not a readable TIFF");
        }
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    if (!imageSizeWithinLimits(width, height)) {
        reportUnusableSize("TIFF", width, height);
        return false;
    }
    if (!dataCanHoldImage(tif.get(), source.size)) {
        reportFailure("TIFF data cannot hold %u x %u pixels", width, height);
        return false;
    }
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // Reported as a failure: the pixels would otherwise be whatever the
    // buffer held, shown as if decoded.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1) ||
        complaint.raised) {
        if (complaint.raised) {
            reportFailure("TIFF decoding failed: %s", complaint.text);
        } else {
            reportFailure("TIFF pixels could not be read");
        }
        return false;
    }
    // The raster's words hold R, G, B, A from the lowest byte up.
    _data.resize(raster.size() * 4);
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t p = raster[i];
        _data[i * 4] = static_cast<unsigned char>(TIFFGetR(p));
        _data[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(p));
        _data[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(p));
        _data[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(p));
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _dataLength = static_cast<ssize_t>(_data.size());
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    // The library hands out premultiplied colours.
    _hasPremultipliedAlpha = true;
    return true;
}

}  // namespace tessel
