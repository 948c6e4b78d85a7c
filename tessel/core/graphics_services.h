#pragma once

#include <string>

namespace tessel {

class Configuration;
class Renderer;
class TextureCache;

// What the director needs of the renderer module. The director lives in the
// core, below the renderer, so it reaches the renderer, the texture cache and
// the GL state through this interface; the renderer module installs its
// implementation when it is linked in. Without one the director runs its
// clock, scheduler and events but owns no renderer and draws nothing.
class GraphicsServices {
public:
    virtual ~GraphicsServices() = default;

    // Process-wide texture defaults taken from the configuration.
    virtual void applyConfiguration(const Configuration& configuration) = 0;

    virtual Renderer* createRenderer() = 0;
    virtual void destroyRenderer(Renderer* renderer) = 0;
    virtual TextureCache* createTextureCache() = 0;
    // Stops the cache's loader thread and waits for it.
    virtual void stopTextureLoading(TextureCache* cache) = 0;
    virtual void releaseTextureCache(TextureCache* cache) = 0;
    // The debug console's texture commands.
    virtual void removeAllTextures(TextureCache* cache) = 0;
    virtual std::string describeTextures(TextureCache* cache) = 0;

    // A GL view became current: what the GPU can do, and buffers on it.
    virtual void gatherGPUInfo(Configuration* configuration) = 0;
    virtual void setupGLBuffers(Renderer* renderer) = 0;
    // The blend function and depth test the engine draws with.
    virtual void setGLDefaults(Renderer* renderer) = 0;
    virtual void markProjectionChanged() = 0;

    // One frame: clear, then (with a running scene) fresh statistics, then
    // draw what the scene queued.
    virtual void clear(Renderer* renderer) = 0;
    virtual void clearDrawStats(Renderer* renderer) = 0;
    virtual void render(Renderer* renderer) = 0;

    // The director's reset: the renderer's own caches go, then (after the
    // matrix stacks are fresh) the GL state cache forgets what it knew.
    virtual void purgeCaches() = 0;
    virtual void invalidateGLState() = 0;

    // Not owned; null uninstalls.
    static void install(GraphicsServices* services);
    static GraphicsServices* get();
};

}  // namespace tessel
