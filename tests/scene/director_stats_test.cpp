#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/frame_capture.h"
#include "tessel/core/gl_view.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/label_atlas.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

class DirectorStatsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        Sprite* sprite = Sprite::createFromTexture(test::makeSolidTexture("white", 8, 8, {255, 255, 255, 255}));
        sprite->setPosition(50, 40);
        scene->addChild(sprite);
    }

    Scene* scene = nullptr;
};

TEST_F(DirectorStatsTest, ThreeLinesSitTwentyTwoPointsApartInTheLowerLeftCorner) {
    EXPECT_FALSE(director()->isDisplayStats());
    stepFrame();
    EXPECT_EQ(director()->getFrameRateLabel(), nullptr);

    director()->setShowStats(true);
    stepFrame();
    LabelAtlas* fps = director()->getFrameRateLabel();
    LabelAtlas* batches = director()->getDrawnBatchesLabel();
    LabelAtlas* vertices = director()->getDrawnVerticesLabel();
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(batches, nullptr);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(fps->getPosition(), Vec2(0, 0));
    EXPECT_EQ(batches->getPosition(), Vec2(0, 22));
    EXPECT_EQ(vertices->getPosition(), Vec2(0, 44));
    EXPECT_TRUE(fps->isIgnoreContentScale());
    EXPECT_EQ(fps->getScale(), 1.0f);

    // The glyph image: one row of 12 x 32 cells from '.', cached under its key.
    EXPECT_NE(director()->getTextureCache()->findTexture("/ts_fps_images"), nullptr);
    EXPECT_EQ(fps->getItemWidth(), 12);
    EXPECT_EQ(fps->getItemHeight(), 32);
    EXPECT_EQ(fps->getItemsPerRow(), 83);
    EXPECT_EQ(fps->getItemsPerColumn(), 1);
    EXPECT_EQ(fps->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);

    // The scene drew one quad: one call, six indices.
    EXPECT_EQ(batches->getString(), "GL calls:     1");
    EXPECT_EQ(vertices->getString(), "GL verts:     6");
    // 'G' is cell 25; the blanks of the padding have no cell and draw nothing.
    const SpriteQuad* quads = batches->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[0].tl.texCoord.u, 25 * 12 / 999.0f);
    EXPECT_EQ(quads[2].tl.position, quads[2].br.position);
    EXPECT_LE(quads[9].br.texCoord.v, 1.0f);

    testing::saveFramePng("stats.png", kWidth, kHeight);
}

TEST_F(DirectorStatsTest, TheFrameRateSettlesAndItsLineIsRewrittenEveryTenthOfASecond) {
    director()->setShowStats(true);
    std::vector<int> rewrites;
    std::string last;
    for (int frame = 0; frame < 60; ++frame) {
        stepFrame(0.04);
        const std::string text = director()->getFrameRateLabel()->getString();
        if (text != last) rewrites.push_back(frame);
        last = text;
    }
    // The first frame has no delta; from then on every third frame of 0.04 s
    // (until the smoothed rate settles and the text stops changing).
    ASSERT_GE(rewrites.size(), 10u);
    for (size_t i = 2; i < 10; ++i) EXPECT_EQ(rewrites[i] - rewrites[i - 1], 3) << i;

    for (int frame = 0; frame < 60; ++frame) stepFrame(1.0 / 60);
    EXPECT_NEAR(director()->getFrameRate(), 60.0f, 0.5f);
    EXPECT_NEAR(std::stof(director()->getFrameRateLabel()->getString()), 60.0f, 0.5f);
    EXPECT_NE(director()->getFrameRateLabel()->getString().find(" / "), std::string::npos);
    // The manual clock does not move during a frame: no time is spent.
    EXPECT_NEAR(director()->getSecondsPerFrame(), 0.0f, 1e-6f);
}

TEST_F(DirectorStatsTest, ADesignResolutionChangeRebuildsTheLinesKeepingTheirTexts) {
    director()->setShowStats(true);
    stepFrame();
    LabelAtlas* before = director()->getDrawnBatchesLabel();
    ASSERT_NE(before, nullptr);
    const std::string text = before->getString();
    view()->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::SHOW_ALL);
    scene->removeAllChildren();
    stepFrame();
    ASSERT_NE(director()->getDrawnBatchesLabel(), nullptr);
    // No draw calls this frame: the rebuilt line first showed the old text, then the new count.
    EXPECT_EQ(director()->getDrawnBatchesLabel()->getString(), "GL calls:     0");
    EXPECT_EQ(text, "GL calls:     1");
}

TEST_F(DirectorStatsTest, ANewDirectorStartsWithoutLinesOrStaleCounts) {
    director()->setShowStats(true);
    stepFrame();
    EXPECT_EQ(director()->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    endDirector();

    // A second director drawing the same one quad shows its count afresh.
    GLViewImpl* view = GLViewImpl::createHeadless("second view", kWidth, kHeight);
    ASSERT_NE(view, nullptr);
    test::ManualClock clock;
    Director* second = Director::getInstance();
    second->setClock(clock.reader());
    second->setGLView(view);
    EXPECT_EQ(second->getDrawnBatchesLabel(), nullptr);
    Scene* newScene = Scene::create();
    second->runWithScene(newScene);
    Sprite* sprite = Sprite::createFromTexture(test::makeSolidTexture("white", 8, 8, {255, 255, 255, 255}));
    newScene->addChild(sprite);
    second->setShowStats(true);
    clock.advance(1.0 / 60);
    view->makeCurrent();
    second->mainLoop();
    ASSERT_NE(second->getDrawnBatchesLabel(), nullptr);
    EXPECT_EQ(second->getDrawnBatchesLabel()->getString(), "GL calls:     1");
    second->purgeDirector();
}

}  // namespace
}  // namespace tessel
