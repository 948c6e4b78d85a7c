#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_director.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace test {

// A texture of `width` x `height` RGBA pixels made by `pixel(x, y)` (row 0
// at the top), cached under `key` in the director's texture cache.
template <typename PixelFunction>
Texture2D* makeTexture(const std::string& key, int width, int height, bool premultiplied, PixelFunction pixel) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = pixel(x, y);
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                 premultiplied)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    }
    image->release();
    return texture;
}

inline Texture2D* makeSolidTexture(const std::string& key, int width, int height, std::array<uint8_t, 4> rgba,
                                   bool premultiplied = false) {
    return makeTexture(key, width, height, premultiplied, [rgba](int, int) { return rgba; });
}

// A headless director whose scene-graph caches are emptied after each test.
class SpriteTest : public HeadlessDirectorTest {
protected:
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        SpriteFrameCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }
};

}  // namespace test
}  // namespace tessel
