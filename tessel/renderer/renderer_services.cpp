// The renderer module's side of the director: the director (in the core)
// creates, drives and resets the renderer and the texture cache through
// these services, installed when this module is linked in.

#include <GLES2/gl2.h>

#include <new>
#include <string>

#include "tessel/core/configuration.h"
#include "tessel/core/graphics_services.h"
#include "tessel/core/value.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/immediate_draw.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

constexpr const char* kPngPixelFormatKey = "tessel.texture.pixel_format_for_png";
constexpr const char* kDefaultPngPixelFormat = "rgba8888";
constexpr const char* kPVRv2PremultipliedKey = "tessel.texture.pvrv2_has_alpha_premultiplied";

class RendererServices final : public GraphicsServices {
public:
    void applyConfiguration(const Configuration& conf) override {
        const std::string pngFormat = conf.getValue(kPngPixelFormatKey, Value(kDefaultPngPixelFormat)).asString();
        if (pngFormat == "rgba8888") {
            Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::RGBA8888);
        } else if (pngFormat == "rgba4444") {
            Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::RGBA4444);
        } else if (pngFormat == "rgba5551") {
            Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::RGBA5551);
        }
        Image::setPVRv2HasPremultipliedAlpha(conf.getValue(kPVRv2PremultipliedKey, Value(false)).asBool());
    }

    Renderer* createRenderer() override { return new Renderer(); }
    void destroyRenderer(Renderer* renderer) override { delete renderer; }
    TextureCache* createTextureCache() override { return new TextureCache(); }
    void stopTextureLoading(TextureCache* cache) override { cache->stopLoadingThread(); }
    void releaseTextureCache(TextureCache* cache) override { cache->release(); }
    void removeAllTextures(TextureCache* cache) override { cache->removeAllTextures(); }
    std::string describeTextures(TextureCache* cache) override { return cache->dumpDebugInfo(); }

    void gatherGPUInfo(Configuration* configuration) override { configuration->gatherGPUInfo(); }
    void setupGLBuffers(Renderer* renderer) override { renderer->setupGLBuffers(); }
    void setGLDefaults(Renderer* renderer) override {
        GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        renderer->setDepthTest(false);
    }
    void markProjectionChanged() override { GLStateCache::markProjectionChanged(); }

    void clear(Renderer* renderer) override { renderer->clear(); }
    void clearDrawStats(Renderer* renderer) override { renderer->clearDrawStats(); }
    void render(Renderer* renderer) override { renderer->render(); }

    void purgeCaches() override {
        ImmediateDraw::free();
        GLProgramCache::destroyInstance();
        GLProgramStateCache::destroyInstance();
    }
    void invalidateGLState() override { GLStateCache::invalidate(); }
};

RendererServices g_services;

const bool g_installed = [] {
    GraphicsServices::install(&g_services);
    return true;
}();

}  // namespace

}  // namespace tessel

// Named on the link line of everything that links the renderer module, so
// that the linker keeps this file (and its installation above) although
// nothing calls into it by name.
extern "C" const int tessel_renderer_services_anchor = 0;
