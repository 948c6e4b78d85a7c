#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

struct TGARecord;

// Pixel data decoded from an image file or a GPU texture container, ready to
// become a texture. Filled once by one of the init operations.
class Image : public Ref {
public:
    enum class Format : int {
        JPEG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    struct MipmapLevel {
        unsigned char* address = nullptr;
        int length = 0;
    };
    static constexpr int kMaxMipmaps = 16;

    Image();
    ~Image() override;

    // Resolves the path through the search paths, remembers it and decodes the file.
    bool initFromFile(const std::string& path);
    // The same for a path that is already full; safe on the loader thread.
    bool initFromFileThreadSafe(const std::string& fullPath);
    // Decodes a whole image file held in memory (TSZ and gzip wrapping allowed).
    bool initFromEncodedData(const unsigned char* data, ssize_t length);
    // Copies width * height RGBA8888 pixels; length and bitsPerComponent are
    // not consulted, so `pixels` must hold at least width * height * 4 bytes.
    bool initFromRawPixels(const unsigned char* pixels, ssize_t length, int width, int height,
                           int bitsPerComponent, bool premultiplied = false);

    // Readers for one container kind each; initFromEncodedData picks one.
    bool initFromPNG(const unsigned char* data, ssize_t length);
    bool initFromJPEG(const unsigned char* data, ssize_t length);
    bool initFromTIFF(const unsigned char* data, ssize_t length);
    bool initFromWebP(const unsigned char* data, ssize_t length);
    bool initFromTGA(TGARecord& record);
    bool initFromPVR(const unsigned char* data, ssize_t length);
    bool initFromPVRv2(const unsigned char* data, ssize_t length);
    bool initFromPVRv3(const unsigned char* data, ssize_t length);
    bool initFromETC(const unsigned char* data, ssize_t length);
    bool initFromS3TC(const unsigned char* data, ssize_t length);
    bool initFromATITC(const unsigned char* data, ssize_t length);

    static Format detectFormat(const unsigned char* data, ssize_t length);

    // The layout a GPU container's format is kept in: compressed formats the
    // GPU cannot sample become plain ones (and are decoded in software).
    static Texture2D::PixelFormat deviceFormatFor(Texture2D::PixelFormat format);
    static void setPVRv2HasPremultipliedAlpha(bool premultiplied);

    // Multiplies R, G and B of RGBA8888 data by alpha: (C * (A + 1)) >> 8.
    void premultiplyAlpha();

    // Writes the pixels to `path`, replacing the file as a whole: PNG when
    // the lower-cased path contains ".png", else JPEG at the best quality.
    // Alpha is kept only for PNG without `toRGB`; a PNG with alpha stores
    // premultiplied pixels (hasPremultipliedAlpha) unmultiplied and straight
    // ones as they are. Only RGBA8888 and RGB888 images
    // can be saved. False when nothing was written.
    bool saveToFile(const std::string& path, bool toRGB = true) const;

    bool hasAlpha() const;
    bool isCompressed() const;

    unsigned char* getData() const;
    ssize_t getDataLength() const { return _dataLength; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    const MipmapLevel* getMipmaps() const { return _mipmaps.data(); }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    bool isUnpacked() const { return _unpacked; }

private:
    // One mip level of 4x4-block compressed data.
    struct BlockLevel {
        int w, h;
        size_t encodedOffset, encodedSize;
    };
    using BlockDecoder =
        std::function<void(const unsigned char* blocks, size_t length, unsigned char* rgba, int w, int h)>;
    // Lists the levels present, down to 1 x 1 at most, each of which must be
    // whole; `levelGap` bytes separate consecutive levels.
    bool planBlockLevels(uint32_t width, uint32_t height, int levels, size_t blockSize,
                                size_t encodedLength, size_t levelGap, const char* container,
                                std::vector<BlockLevel>& plan);
    // Keeps the blocks for a GPU that reads them, or decodes every level to
    // RGBA8888.
    void storeBlockLevels(const unsigned char* encoded, size_t encodedLength,
                          const std::vector<BlockLevel>& plan, bool hardware,
                          Texture2D::PixelFormat compressedFormat, const BlockDecoder& decode);
    // The pixel-format table's row for a layout, or null when it has none.
    static const Texture2D::PixelFormatInfo* pixelFormatRow(Texture2D::PixelFormat format);
    // Drops any pixels of an earlier decode so that a reader starts clean.
    void clearPixels();
    // Records a level that points into the packed data.
    void addPackedLevel(size_t offset, size_t length);
    // Records a level that owns a separately decoded buffer.
    void addUnpackedLevel(std::vector<unsigned char> pixels);
    bool decodeUnwrapped(const unsigned char* data, ssize_t length);
    // Logs why the image could not be made, naming the file when one was
    // read: "Image: <path>: <reason>". One line per decode; later reasons of
    // the same decode are dropped.
    void reportFailure(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The line for a header whose size the engine does not take.
    void reportUnusableSize(const char* container, uint64_t width, uint64_t height);

    std::vector<unsigned char> _data;
    std::vector<std::vector<unsigned char>> _levelBuffers;
    ssize_t _dataLength = 0;
    int _width = 0;
    int _height = 0;
    bool _unpacked = false;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    std::array<MipmapLevel, kMaxMipmaps> _mipmaps{};
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    bool _failureReported = false;
};

}  // namespace tessel
