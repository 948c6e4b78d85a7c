/*
 * Builds the off-screen framebuffer that frames are drawn into. It holds a linear-filtered,
 * edge-clamped colour texture and an optional depth or packed depth-stencil renderbuffer. When the
 * multisampled-render-to-texture extension and its entry points exist, both attachments are
 * multisampled and resolved into the texture. init tears down any earlier framebuffer first, and a
 * failed init leaves every handle zero. Extension support comes from the GL extension string and
 * entry points come through SDL.
 */
#include "tessel/platform/linux/frame_target.h"

#include <GLES2/gl2ext.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "tessel/core/log.h"
#include "tessel/platform/linux/egl_context.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

bool hasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    // Only whole space-separated names match: "GL_EXT_a" is not found inside "GL_EXT_a_b", because
    // the character after a match must be a space or the end.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

template <class Function>
Function glFunction(const char* name) {
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

}  // namespace

FrameTarget::~FrameTarget() { destroy(); }

int FrameTarget::samplesToUse(int requested, int maximum) {
    // Examples: (4, 8) gives 4, (16, 8) gives 8, and (1, 8) and (4, 0) give 0.
    if (requested < 2 || maximum < 2) return 0;
    return std::min(requested, maximum);
}

bool FrameTarget::init(int width, int height, const GLSurfaceFormat& format, int samples) {
    destroy();
    _width = width;
    _height = height;

    // Multisampled drawing resolved into the texture as it is read; where the
    // GL has no such path the frame is drawn without it.
    PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC textureMultisample = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC storageMultisample = nullptr;
    // _samples stays at the 0 that destroy left unless both entry points load, so the multisample
    // calls below are reached only with both present.
    if (samples >= 2) {
        if (hasExtension("GL_EXT_multisampled_render_to_texture")) {
            textureMultisample = glFunction<PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC>(
                "glFramebufferTexture2DMultisampleEXT");
            storageMultisample = glFunction<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC>(
                "glRenderbufferStorageMultisampleEXT");
        }
        if (textureMultisample && storageMultisample) {
            GLint maximum = 0;
            glGetIntegerv(GL_MAX_SAMPLES_EXT, &maximum);
            _samples = samplesToUse(samples, maximum);
        }
        if (_samples == 0) log("GLViewImpl: multisampling is not available here; drawing without it");
    }

    // Any layout other than 8 bits per channel, not only 5-6-5, falls back to RGB565.
    const bool rgba8 = format.redBits == 8 && format.greenBits == 8 && format.blueBits == 8 && format.alphaBits == 8;
    glGenTextures(1, &_colorTexture);
    GLStateCache::bindTexture2DOnUnit(0, _colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (rgba8) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    }
    // Unbinding through the cache keeps its record of unit 0 in step with GL.
    GLStateCache::bindTexture2DOnUnit(0, 0);

    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    if (_samples > 0) {
        textureMultisample(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0, _samples);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0);
    }

    if (format.depthBits > 0) {
        // The packed depth-stencil buffer is used only for exactly 24 and 8 bits with the
        // extension present. Otherwise depth is 16-bit and there is no stencil, whatever
        // stencilBits asked for.
        _hasStencil = format.depthBits == 24 && format.stencilBits == 8 && hasExtension("GL_OES_packed_depth_stencil");
        const GLenum depthFormat = _hasStencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16;
        glGenRenderbuffers(1, &_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        // Depth takes the same sample count as the colour attachment, which the framebuffer needs
        // to be complete.
        if (_samples > 0) {
            storageMultisample(GL_RENDERBUFFER, _samples, depthFormat, width, height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        if (_hasStencil) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("GLViewImpl: the %d x %d frame buffer is incomplete (0x%04X)", width, height, status);
        // Tearing down here leaves every handle and size zeroed, as after destroy.
        destroy();
        return false;
    }
    _canDiscard = hasExtension("GL_EXT_discard_framebuffer");
    return true;
}

void FrameTarget::destroy() {
    if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
    if (_depthBuffer) glDeleteRenderbuffers(1, &_depthBuffer);
    if (_colorTexture) GLStateCache::deleteTexture(_colorTexture);
    _framebuffer = _depthBuffer = _colorTexture = 0;
    _width = _height = _samples = 0;
    _hasStencil = _canDiscard = false;
}

void FrameTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer); }

void FrameTarget::discardDepthAndStencil() const {
    if (!_canDiscard || !_depthBuffer) return;
    // The entry point is looked up once per process and then kept in the static.
    static const auto discard = glFunction<PFNGLDISCARDFRAMEBUFFEREXTPROC>("glDiscardFramebufferEXT");
    if (!discard) return;
    const GLenum attachments[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    // The array lists depth before stencil, so a count of 1 discards depth alone.
    discard(GL_FRAMEBUFFER, _hasStencil ? 2 : 1, attachments);
}

}  // namespace tessel
