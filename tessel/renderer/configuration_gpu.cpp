// The GPU half of the configuration: what the GL context reports, reduced to
// what the engine can really use.

#include <GLES2/gl2.h>

#include "tessel/core/configuration.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {

// GL_MAX_SAMPLES, known to ES 2.0 drivers only through multisampling
// extensions (which give it the same value).
constexpr GLenum kMaxSamples = 0x8D57;

std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    // A query the driver does not know leaves the value alone and raises an
    // error that must not be blamed on the next GL user (texture uploads
    // check for errors).
    if (glGetError() != GL_NO_ERROR) return 0;
    return value;
}

// A compressed family is only worth reporting when the texture code has a
// table row for it: otherwise images would keep data that cannot be
// uploaded, instead of decoding it in software.
bool textureCodeUploads(Texture2D::PixelFormat format) {
    return Texture2D::getPixelFormatInfoTable().count(format) != 0;
}

}  // namespace

void Configuration::gatherGPUInfo() {
    _valueDict["gl.vendor"] = Value(glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(glText(GL_VERSION));

    // Copied: the GL's own text dies with the context, the configuration
    // may outlive it.
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    _glExtensionsCopy = extensions ? reinterpret_cast<const char*>(extensions) : "";
    _glExtensions = extensions ? _glExtensionsCopy.c_str() : nullptr;

    _maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = glInteger(kMaxSamples);
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    using PF = Texture2D::PixelFormat;
    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture") && textureCodeUploads(PF::ETC1);
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc") && textureCodeUploads(PF::DXT1);
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture") && textureCodeUploads(PF::ATC_RGB);
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc") && textureCodeUploads(PF::PVRTC4);
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

}  // namespace tessel
