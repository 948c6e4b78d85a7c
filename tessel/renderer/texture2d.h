#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <map>
#include <string>
#include <sys/types.h>

#include "tessel/core/ref.h"
#include "tessel/math/size.h"

namespace tessel {

class GLProgram;
class Image;
struct FontDescription;

// One OpenGL ES 2D texture: uploads an image or raw pixels (converting
// uncompressed pixels to a requested layout on the way) and records its size,
// layout and premultiplied-alpha state for the nodes that draw with it.
// Main (GL) thread only, except the static pixel-format helpers.
class Texture2D : public Ref {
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

    // The process-wide layout that single-level uncompressed images are
    // converted to when uploaded without an explicit request. AUTO (each
    // image's own layout) only until the director starts: the director sets
    // it from the configuration's "tessel.texture.pixel_format_for_png",
    // which nothing stores, so from then on it is RGBA8888 and L8, LA88 and
    // RGB888 images (JPEGs, grey and opaque PNGs) are widened to RGBA8888.
    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat getDefaultPixelFormat();

    // One level of pixel data: its address and byte count.
    struct MipmapLevel {
        unsigned char* address = nullptr;
        int length = 0;
    };

    struct TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    Texture2D();
    ~Texture2D() override;

    // Uploads the image in the default pixel format.
    bool initFromImage(Image* image);
    // Uploads the image; uncompressed single-level images are converted to
    // `requestedFormat` (AUTO or NONE: the image's own layout). The texture
    // has premultiplied alpha exactly when the image's pixels have. False,
    // and no GL texture, for a missing image or one larger than the GPU
    // allows (which is logged, naming the image's file).
    bool initFromImage(Image* image, PixelFormat requestedFormat);
    // One level of `length` bytes; `contentSize` is not used.
    bool initFromData(const void* data, ssize_t length, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Replaces the GL texture with `count` levels, level 0 being
    // pixelsWide x pixelsHigh and each next one half that (at least 1).
    // Uncompressed levels must hold their whole size; null data leave the
    // level's pixels undefined. False for an unknown layout, a compressed one
    // the GPU cannot take, a level too short or a GL error.
    bool initWithMipmaps(const MipmapLevel* levels, int count, PixelFormat format, int pixelsWide,
                         int pixelsHigh);
    // Uploads UTF-8 text drawn by the platform with the description (sizes
    // scaled by the content scale factor, no shadow) as premultiplied pixels,
    // converted to the default pixel format unless that is AUTO or RGBA8888.
    // False for a null or empty text, a vertical alignment that is none of
    // top, centre and bottom, text the platform cannot draw, or a failed
    // upload.
    bool initFromText(const char* text, const FontDescription& description);
    // Replaces a rectangle of level 0 with data in the texture's layout.
    bool updateRegion(const void* data, int x, int y, int width, int height);

    void setTexParameters(const TexParams& params);
    void setNearestFiltering();
    void setLinearFiltering();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelWidth() const { return _pixelsWide; }
    int getPixelHeight() const { return _pixelsHigh; }
    GLuint getGLName() const { return _name; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The content size in points.
    Size getContentSize() const;
    // 0 for AUTO and NONE.
    unsigned int getBitsPerPixel() const;

    GLProgram* getGLProgram() const { return _glProgram; }
    void setGLProgram(GLProgram* program);

    virtual std::string getDescription() const;

private:
    // The upload part of initFromImage.
    bool uploadImage(Image* image, PixelFormat requestedFormat);
    // Sets the filters of the bound texture from antialiasEnabled.
    void applyFiltering(bool mipmapped);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _glProgram = nullptr;
    bool _antialiasEnabled = true;
};

}  // namespace tessel
