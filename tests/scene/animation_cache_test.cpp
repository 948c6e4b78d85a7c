/*
 * Checks the animation cache singleton and Animation frame lookup. The cache answers null for
 * every name tried, including the empty one. A director purge drops the one reference the test
 * does not hold. getFrame returns null for any index outside the frame list, including negative
 * and very large values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scene_fixture.h"
#include "tessel/scene/animation_cache.h"

namespace tessel {
namespace test {
namespace {

using AnimationCacheTest = SceneTest;

TEST_F(AnimationCacheTest, KnowsNoAnimationByAnyName) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (const char* name : {"", "walk", "cell_flood", "allPng.plist"}) {
        EXPECT_EQ(cache->getAnimation(name), nullptr) << name;
    }
}

TEST_F(AnimationCacheTest, PurgingTheDirectorReleasesTheCache) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->retain();
    // One reference is the test's retain and the other is held elsewhere; the purge below must
    // drop that one.
    ASSERT_EQ(cache->getReferenceCount(), 2u);
    director->purgeDirector();
    EXPECT_EQ(cache->getReferenceCount(), 1u);
    cache->release();
}

TEST_F(AnimationCacheTest, FramesOutsideTheListAreNull) {
    Vector<SpriteFrame*> frames;
    // Frames built with a null texture suffice, because only their identity is compared.
    SpriteFrame* first = SpriteFrame::create(nullptr, Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4));
    SpriteFrame* second = SpriteFrame::create(nullptr, Rect(4, 0, 4, 4), false, Vec2(), Size(4, 4));
    frames.pushBack(first);
    frames.pushBack(second);
    Animation* animation = Animation::create(frames);
    ASSERT_NE(animation, nullptr);

    const struct {
        int64_t index;
        SpriteFrame* frame;
    } cases[] = {{-1, nullptr}, {0, first}, {1, second}, {2, nullptr}, {INT64_MAX, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(animation->getFrame(c.index), c.frame) << c.index;
}

}  // namespace
}  // namespace test
}  // namespace tessel
