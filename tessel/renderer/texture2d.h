#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <map>
#include <sys/types.h>

namespace tessel {

class Texture2D {
public:
    // Layouts of pixel data. AUTO stands for the source's own layout.
    enum class PixelFormat : int {
        AUTO = 0,
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,
        A8 = 5,
        L8 = 6,
        LA88 = 7,
        RGBA4444 = 8,
        RGBA5551 = 9,
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC1 = 14,
        DXT1 = 15,
        DXT3 = 16,
        DXT5 = 17,
        ATC_RGB = 18,
        ATC_RGBA_EXPLICIT = 19,
        ATC_RGBA_INTERPOLATED = 20,
        NONE = -1,
    };

    // How a layout reaches GL. Compressed layouts have no format and type
    // (kNoGLEnum); they are uploaded with their internal format only.
    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;
    static constexpr GLenum kNoGLEnum = static_cast<GLenum>(-1);

    // The layouts that can be uploaded as they are. ETC1, S3TC and ATC
    // layouts have no row: their data reach the GPU only after software
    // decoding. Read-only; safe from any thread.
    static const PixelFormatInfoMap& getPixelFormatInfoTable();

    // Converts uncompressed pixels to the requested layout in one pass into a
    // new malloc'd buffer that the caller frees; the result is the requested
    // layout. When the requested layout is the source's or AUTO, or there is
    // no rule for the pair, *outData is `data` itself, *outLength is `length`
    // and the result is the source layout. The pixel count is length divided
    // by the source's bytes per pixel; a partial trailing pixel is dropped. A
    // buffer that cannot be allocated leaves the data unchanged, as above.
    static PixelFormat convertToFormat(const unsigned char* data, ssize_t length, PixelFormat sourceFormat,
                                       PixelFormat requestedFormat, unsigned char** outData,
                                       ssize_t* outLength);

    // The process-wide layout that images are converted to when uploaded
    // without an explicit request (AUTO at start: their own layout).
    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat getDefaultPixelFormat();
};

}  // namespace tessel
