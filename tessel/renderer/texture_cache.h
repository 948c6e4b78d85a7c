#pragma once

#include "tessel/core/ref.h"

namespace tessel {

// The director's texture cache. Textures and the image loader thread come
// with the texture work; the director already owns the cache and stops its
// loader thread before releasing it.
class TextureCache : public Ref {
public:
    TextureCache() = default;

    // Stops and joins the loader thread, if one runs.
    void stopLoadingThread() {}
};

}  // namespace tessel
