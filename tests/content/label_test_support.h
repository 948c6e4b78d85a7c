#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "support/frame_capture.h"
#include "tessel/content/font_atlas_cache.h"
#include "tessel/content/label.h"
#include "tessel/core/log.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {

inline std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("TESSEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// The fonts the project ships.
inline std::string latinFont() { return sourcePath("res/fonts/DejaVuSans.ttf"); }
inline std::string cjkFont() { return sourcePath("res/fonts/DroidSansFallbackFull.ttf"); }

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
inline void captureLog(const char* line) { logLines().push_back(line); }

// A monospaced character map of the codes 32..127: 16 cells a row, 6 rows
// of 8 x 8 pixels. Every cell but the space's holds an opaque white 6 x 6
// square one pixel in from its top-left corner.
inline Texture2D* makeMonospaceMap() {
    Texture2D* texture = makeTexture("monospace-map", 128, 48, false, [](int x, int y) -> std::array<uint8_t, 4> {
        const int code = 32 + (y / 8) * 16 + x / 8;
        const int cx = x % 8;
        const int cy = y % 8;
        if (code == 32 || cx < 1 || cx > 6 || cy < 1 || cy > 6) return {0, 0, 0, 0};
        return {255, 255, 255, 255};
    });
    texture->setNearestFiltering();
    return texture;
}

// A headless director with a scene to draw labels in and a captured log;
// every atlas must be given back by the end of a test.
class LabelTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        logLines().clear();
        setLogForwarder(&captureLog);
    }
    void TearDown() override {
        if (_scene) _scene->release();
        _scene = nullptr;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        setLogForwarder(nullptr);
        SpriteTest::TearDown();
        EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    }

    bool logged(const std::string& part) const {
        for (const std::string& line : logLines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    Scene* scene() {
        if (!_scene) {
            _scene = Scene::create();
            _scene->retain();
            director()->runWithScene(_scene);
        }
        return _scene;
    }

    // Adds the node to the scene and draws one frame.
    void show(Node* node) {
        scene()->addChild(node);
        stepFrame();
    }

    Label* monospaceLabel(const std::string& text) {
        Label* label = Label::createWithCharMap(makeMonospaceMap(), 8, 8, 32);
        EXPECT_NE(label, nullptr);
        if (label) label->setString(text);
        return label;
    }

    // Whether any pixel of the rectangle (origin bottom left) matches.
    template <typename Predicate>
    bool anyPixel(int x0, int y0, int x1, int y1, Predicate predicate) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (predicate(readPixel(x, y))) return true;
            }
        }
        return false;
    }

    void saveFrame(const std::string& name) const { tessel::testing::saveFramePng(name, kWidth, kHeight, 8); }

private:
    Scene* _scene = nullptr;
};

}  // namespace test
}  // namespace tessel
