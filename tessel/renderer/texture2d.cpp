/*
 * Builds one OpenGL ES texture from an image, from raw bytes or from rasterized text, and every
 * path ends in initWithMipmaps. initWithMipmaps checks level sizes, replaces any earlier GL
 * texture name, sets filtering and clamp wrapping, and uploads each level. Only after that does it
 * record the size, layout and drawing program. initFromImage checks the GPU size limit and passes
 * to uploadImage, which sends several levels or compressed data unchanged and converts a single
 * uncompressed level through convertToFormat. initFromText scales the font description, calls the
 * installed rasterizer and converts its RGBA8888 output the same way. Later calls bind the texture
 * by its GL name to change filtering or replace part of level 0.
 */
#include "tessel/renderer/texture2d.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/font_description.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/text_rasterizer.h"

namespace tessel {

namespace {

using PF = Texture2D::PixelFormat;

// The largest of 8, 4, 2 and 1 that divides a row, so that GL reads the rows
// without padding between them.
GLint unpackAlignmentForRow(int64_t rowBytes) {
    // For example, a 10-pixel RGBA8888 row is 40 bytes, which divides by 8, so the alignment is 8.
    // A 30-pixel RGB888 row is 90 bytes, which divides by neither 8 nor 4, so the alignment is 2.
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

// True when the configuration reports any one of the four compressed families; initWithMipmaps
// applies it to every compressed layout without matching the layout to its family.
bool gpuTakesCompressedData() {
    const Configuration* conf = Configuration::getInstance();
    return conf->supportsPVRTC() || conf->supportsETC() || conf->supportsS3TC() || conf->supportsATITC();
}

// Buffers from convertToFormat come from malloc, so unique_ptr must hand them to free rather than
// delete.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

Texture2D::Texture2D() = default;

// A texture that was never uploaded still has name 0, so it deletes no GL object.
Texture2D::~Texture2D() {
    safeReleaseNull(_glProgram);
    if (_name) GLStateCache::deleteTexture(_name);
}

// While the default is AUTO, uploadImage keeps the image's own layout.
bool Texture2D::initFromImage(Image* image) { return initFromImage(image, getDefaultPixelFormat()); }

bool Texture2D::initFromImage(Image* image, PixelFormat requestedFormat) {
    if (!image) return false;
    // The limit is checked per side before any GL call, so an oversized image leaves the texture
    // as it was.
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (image->getWidth() > maxTextureSize || image->getHeight() > maxTextureSize) {
        const std::string& path = image->getFilePath();
        // The separator is dropped when the image has no file path, so the message then starts
        // with the dimensions.
        log("Texture2D: %s%s%d x %d pixels are more than the GPU takes (%d a side)", path.c_str(),
            path.empty() ? "" : ": ", image->getWidth(), image->getHeight(), maxTextureSize);
        return false;
    }
    if (!uploadImage(image, requestedFormat)) return false;
    // The texture draws its pixels as the image holds them, whichever way
    // they went up: several levels, compressed blocks or converted pixels.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return true;
}

bool Texture2D::uploadImage(Image* image, PixelFormat requestedFormat) {
    const PixelFormat imageFormat = image->getRenderFormat();
    // AUTO and NONE both keep the image's layout, so convertToFormat later sees equal layouts and
    // hands back the image's own buffer.
    if (requestedFormat == PF::AUTO || requestedFormat == PF::NONE) requestedFormat = imageFormat;

    const int width = image->getWidth();
    const int height = image->getHeight();
    const int levelCount = image->getNumberOfMipmaps();

    // Several levels and compressed data go up as they are; the failure of
    // the upload is the caller's failure (a texture without pixels must not
    // be drawn or cached).
    if (levelCount >= 2) {
        // Only the level table is copied; each address still points into the image's pixels.
        std::vector<MipmapLevel> levels(static_cast<size_t>(levelCount));
        const Image::MipmapLevel* imageLevels = image->getMipmaps();
        for (int i = 0; i < levelCount; ++i) levels[i] = {imageLevels[i].address, imageLevels[i].length};
        return initWithMipmaps(levels.data(), levelCount, imageFormat, width, height);
    }

    const ssize_t dataLength = image->getDataLength();
    // MipmapLevel holds an int length, so longer data are refused rather than cut short by the
    // cast.
    if (dataLength > INT_MAX) return false;
    if (image->isCompressed()) {
        const MipmapLevel level{image->getData(), static_cast<int>(dataLength)};
        return initWithMipmaps(&level, 1, imageFormat, width, height);
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    // For example, if a rule exists, an L8 image under an RGBA8888 request comes back as a new
    // buffer with uploadFormat RGBA8888. With equal layouts or no rule, converted is the image's
    // data and uploadFormat is the image's layout.
    const PixelFormat uploadFormat = convertToFormat(image->getData(), dataLength, imageFormat, requestedFormat,
                                                     &converted, &convertedLength);
    // Owns the converted buffer only when it is not the image's own.
    std::unique_ptr<unsigned char, FreeDeleter> ownedConversion(converted != image->getData() ? converted
                                                                                              : nullptr);
    // The owner is set up before this check, so a converted buffer that is too long is still freed
    // on return.
    if (convertedLength > INT_MAX) return false;
    const MipmapLevel level{converted, static_cast<int>(convertedLength)};
    return initWithMipmaps(&level, 1, uploadFormat, width, height);
}

bool Texture2D::initFromData(const void* data, ssize_t length, PixelFormat format, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    if (length < 0 || length > INT_MAX) return false;
    const MipmapLevel level{static_cast<unsigned char*>(const_cast<void*>(data)), static_cast<int>(length)};
    return initWithMipmaps(&level, 1, format, pixelsWide, pixelsHigh);
}

bool Texture2D::initFromText(const char* text, const FontDescription& description) {
    if (!text || text[0] == '\0') return false;

    int vertical;
    // Vertical alignment fills the upper four bits of align and horizontal the lower four.
    // Top-left gives 1*16+1 = 17, and centre-centre gives 3*16+3 = 51.
    switch (description.verticalAlignment) {
        case TextVAlignment::TOP:
            vertical = 1;
            break;
        case TextVAlignment::BOTTOM:
            vertical = 2;
            break;
        case TextVAlignment::CENTER:
            vertical = 3;
            break;
        default:
            return false;
    }
    int horizontal = 2;  // anything but left and centre reads as right
    if (description.horizontalAlignment == TextHAlignment::LEFT) horizontal = 1;
    if (description.horizontalAlignment == TextHAlignment::CENTER) horizontal = 3;
    const auto align = static_cast<uint8_t>(vertical * 16 + horizontal);

    // Sizes go from points to pixels. At a factor of 2, a 12-point font becomes 24 and 100 x 40
    // dimensions become 200 x 80. The font size is truncated, so 13 at 1.5 gives 19.
    const float scale = Director::getInstance()->getContentScaleFactor();
    FontDescription scaled = description;
    scaled.fontSize = static_cast<int>(static_cast<float>(description.fontSize) * scale);
    scaled.dimensions = Size(description.dimensions.width * scale, description.dimensions.height * scale);
    scaled.stroke.size = description.stroke.size * scale;
    scaled.shadow.enabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const TextRasterizer rasterize = getTextRasterizer();
    if (!rasterize) {
        log("Texture2D: no text rasterizer installed; the text is not drawn");
        return false;
    }
    // The rasterizer reports the pixel size and premultiplied state through its reference
    // parameters; width and height are the upload's dimensions.
    Data pixels = rasterize(text, scaled, align, width, height, premultiplied);
    if (pixels.isNull()) return false;

    // The rasterizer's pixels are taken as RGBA8888. If convertToFormat has no rule for the
    // default, it returns the source layout, so format stays RGBA8888.
    PixelFormat format = PF::RGBA8888;
    unsigned char* uploadData = pixels.getBytes();
    ssize_t uploadLength = pixels.getSize();
    const PixelFormat defaultFormat = getDefaultPixelFormat();
    if (defaultFormat != PF::AUTO && defaultFormat != PF::RGBA8888) {
        format = convertToFormat(pixels.getBytes(), pixels.getSize(), PF::RGBA8888, defaultFormat, &uploadData,
                                 &uploadLength);
    }
    // pixels owns its own bytes, so only a separate conversion buffer is freed here.
    std::unique_ptr<unsigned char, FreeDeleter> ownedConversion(uploadData != pixels.getBytes() ? uploadData
                                                                                                : nullptr);
    if (uploadLength > INT_MAX) return false;
    const MipmapLevel level{uploadData, static_cast<int>(uploadLength)};
    // A failed upload keeps the earlier premultiplied state with the other
    // fields.
    if (!initWithMipmaps(&level, 1, format, width, height)) return false;
    // Set after initWithMipmaps, because a successful upload resets the flag to false.
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

bool Texture2D::initWithMipmaps(const MipmapLevel* levels, int count, PixelFormat format, int pixelsWide,
                                int pixelsHigh) {
    // Zero sizes pass, since a 0-wide level needs 0 bytes.
    if (count < 1 || !levels || pixelsWide < 0 || pixelsHigh < 0) return false;
    const auto row = getPixelFormatInfoTable().find(format);
    if (row == getPixelFormatInfoTable().end()) return false;
    const PixelFormatInfo& info = row->second;
    if (info.compressed && !gpuTakesCompressedData()) return false;

    // GL reads a whole level from each address: a short buffer (a corrupt
    // file, a wrong size) would be read past its end.
    if (!info.compressed) {
        // For RGB565 at 64 x 32, level 0 needs 64*32*16/8 = 4096 bytes, level 1 (32 x 16) needs
        // 1024 and level 2 (16 x 8) needs 256. int64_t keeps w*h*bpp from overflowing for any int
        // sides.
        int64_t w = pixelsWide;
        int64_t h = pixelsHigh;
        for (int i = 0; i < count; ++i) {
            const int64_t needed = w * h * info.bpp / 8;
            if (levels[i].address && levels[i].length < needed) {
                log("Texture2D: level %d holds %d bytes, %lld needed for %lld x %lld", i, levels[i].length,
                    static_cast<long long>(needed), static_cast<long long>(w), static_cast<long long>(h));
                return false;
            }
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }

    const int64_t rowBytes = static_cast<int64_t>(pixelsWide) * info.bpp / 8;
    // Mipmapped and compressed uploads use alignment 1, which never inserts padding. Only a single
    // uncompressed level gets the widest alignment its row allows.
    const GLint alignment = (count == 1 && !info.compressed) ? unpackAlignmentForRow(rowBytes) : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Any earlier GL texture is deleted before a new name is generated, so re-initialising does
    // not keep the old GL object alive.
    if (_name) {
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GLStateCache::bindTexture2D(_name);

    // The filters depend on mipmapping because a mipmap minification filter on a single-level
    // texture makes it incomplete in GL ES.
    applyFiltering(count > 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reads any error left over from earlier GL calls, so the per-level checks below see only
    // errors from these uploads.
    const GLenum pending = glGetError();
    if (pending != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d\n", pending, "tessel/renderer/Texture2D", "initWithMipmaps", 644);
    }

    GLsizei width = pixelsWide;
    GLsizei height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        const MipmapLevel& level = levels[i];
        // Compressed levels pass their stored byte length, which GL checks against the layout;
        // uncompressed levels pass format and type from the table.
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, level.length,
                                   level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0, info.format,
                         info.type, level.address);
        }
        // Returning on the first failed level skips the field updates below, so size, layout and
        // flags still describe the earlier upload.
        if (glGetError() != GL_NO_ERROR) return false;
        // For a 100 x 30 level 0, the levels that follow are 50 x 15, 25 x 7, 12 x 3, 6 x 1, 3 x 1
        // and 1 x 1, which is the same halving as the size check.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = format;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Every upload starts as not premultiplied; initFromImage and initFromText set the real state
    // after this returns.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = count > 1;
    // Each successful upload installs the position-texture program, replacing any program set
    // earlier.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Uses the layout of the last successful upload. The result only says the texture has a name and a
// known layout; GL errors from the copy are not read here.
bool Texture2D::updateRegion(const void* data, int x, int y, int width, int height) {
    if (_name == 0) return false;
    const auto row = getPixelFormatInfoTable().find(_pixelFormat);
    if (row == getPixelFormatInfoTable().end()) return false;
    // The caller's rows follow each other without padding; the alignment left
    // by the last full upload could make GL skip bytes between rows and read
    // past the end of the region.
    const int64_t rowBytes = static_cast<int64_t>(width) * row->second.bpp / 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(rowBytes));
    GLStateCache::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, row->second.format, row->second.type, data);
    return true;
}

// Applies the four values as given but leaves _antialiasEnabled alone. A later setNearestFiltering
// or setLinearFiltering may therefore do nothing, or may overwrite these filters.
void Texture2D::setTexParameters(const TexParams& params) {
    GLStateCache::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

// Mipmapped textures always take the nearest level; antialiasing only chooses linear or nearest
// sampling within that level.
void Texture2D::applyFiltering(bool mipmapped) {
    GLint minFilter;
    if (mipmapped) {
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

void Texture2D::setNearestFiltering() {
    // If the texture has no GL name yet, only the choice is recorded, and initWithMipmaps applies
    // it at upload.
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (_name == 0) return;
    GLStateCache::bindTexture2D(_name);
    applyFiltering(_hasMipmaps);
}

// Mirrors setNearestFiltering: a change of state re-applies the filters to a texture that exists.
void Texture2D::setLinearFiltering() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    GLStateCache::bindTexture2D(_name);
    applyFiltering(_hasMipmaps);
}

Size Texture2D::getContentSize() const {
    // _contentSize is in pixels, so a 256 x 128 texture at a scale factor of 2 reports 128 x 64
    // points.
    return _contentSize / Director::getInstance()->getContentScaleFactor();
}

unsigned int Texture2D::getBitsPerPixel() const {
    const auto row = getPixelFormatInfoTable().find(_pixelFormat);
    // Also 0 for any layout without a table row, such as ETC1.
    return row == getPixelFormatInfoTable().end() ? 0u : static_cast<unsigned int>(row->second.bpp);
}

void Texture2D::setGLProgram(GLProgram* program) { setRetained(_glProgram, program); }

std::string Texture2D::getDescription() const {
    char text[160];
    // snprintf truncates to the 160-byte buffer instead of writing past it.
    std::snprintf(text, sizeof text, "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

}  // namespace tessel
