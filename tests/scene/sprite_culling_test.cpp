#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace test {
namespace {

// A sprite that, at each draw that decides its culling, compares what it
// decided with the renderer's own answer for the same box at that moment.
class CullingProbe : public Sprite {
public:
    static CullingProbe* create(Texture2D* texture, std::vector<std::string>* mismatches, int* visible,
                                int* culled) {
        auto* sprite = new (std::nothrow) CullingProbe();
        sprite->initFromTexture(texture);
        sprite->autorelease();
        sprite->_mismatches = mismatches;
        sprite->_visible = visible;
        sprite->_culled = culled;
        return sprite;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        Sprite::draw(renderer, transform, flags);
        if (!(flags & FLAGS_TRANSFORM_DIRTY)) return;
        const bool expected = renderer->isBoxVisible(transform, getContentSize());
        ++*(expected ? _visible : _culled);
        if (isInsideBounds() != expected) {
            _mismatches->push_back(getName() + (Camera::getVisitingCamera() ? " with a camera" : " with no camera"));
        }
    }

private:
    std::vector<std::string>* _mismatches = nullptr;
    int* _visible = nullptr;
    int* _culled = nullptr;
};

using SpriteCullingTest = SpriteTest;

// Sprites cull against the window exactly as the renderer's box test does:
// at and beyond every edge, rotated, scaled, mirrored, degenerate and
// non-finite, under the default camera, under another camera and with no
// camera or no scene at all.
TEST_F(SpriteCullingTest, SpritesCullExactlyAsTheRendererDecides) {
    Texture2D* texture = makeSolidTexture("cull", 8, 4, {255, 255, 255, 255});
    ASSERT_NE(texture, nullptr);
    const float w = static_cast<float>(kWidth);
    const float h = static_cast<float>(kHeight);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = {0.0f,  -0.0f,    -4.0f,     -4.0001f, -3.9999f,  w + 4.0f, w + 3.9999f, w * 0.5f,
                        -1e30f, 3e38f, 1e-40f,   INFINITY, -INFINITY, nan};
    const float ys[] = {0.0f, -2.0f, -2.0001f, h + 2.0f, h + 1.9999f, h * 0.5f, -0.0f, nan};
    const Vec2 scales[] = {Vec2(1, 1), Vec2(-1, 1), Vec2(0, 0), Vec2(3, -0.5f), Vec2(1e30f, 1)};
    const float rotations[] = {0.0f, 45.0f, 90.0f};

    std::vector<std::string> mismatches;
    int visible = 0;
    int culled = 0;
    auto addProbes = [&](Node* parent) {
        for (float x : xs) {
            for (float y : ys) {
                for (const Vec2& scale : scales) {
                    for (float rotation : rotations) {
                        CullingProbe* sprite = CullingProbe::create(texture, &mismatches, &visible, &culled);
                        sprite->setPosition(x, y);
                        sprite->setScaleX(scale.x);
                        sprite->setScaleY(scale.y);
                        sprite->setRotation(rotation);
                        sprite->setCameraMask(1 | 2);
                        sprite->setName(std::to_string(x) + "," + std::to_string(y) + " scale " +
                                        std::to_string(scale.x) + "," + std::to_string(scale.y) + " turned " +
                                        std::to_string(rotation));
                        parent->addChild(sprite);
                    }
                }
            }
        }
    };

    // No scene running and no camera visiting.
    Node* loose = Node::create();
    loose->retain();  // outlives the frames below
    addProbes(loose);
    loose->visit(director()->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    director()->getRenderer()->render();
    EXPECT_GT(culled, 0);

    // The default camera, then a second one that never culls.
    Scene* scene = Scene::create();
    Camera* other = Camera::create();
    other->setCameraFlag(2);
    other->setDepth(1);
    scene->addChild(other);
    Node* layer = Node::create();
    addProbes(layer);
    scene->addChild(layer);
    director()->runWithScene(scene);
    stepFrame();

    // A visit outside the scene's render while the scene runs: no camera visits.
    loose->setPosition(1, 1);
    loose->visit(director()->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    director()->getRenderer()->render();
    loose->release();

    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches, the first: " << mismatches.front();
    EXPECT_GT(visible, 0);
    EXPECT_GT(culled, 0);
}

}  // namespace
}  // namespace test
}  // namespace tessel
