/*
 * Checks isTintedQuad and verticesColorWords, then the atlas's hasOnlyUntintedQuads answer. That
 * answer must follow every way quads can change: update, insert, remove, swap, writes through
 * getQuads, addToQuadCount, resize and removeAllQuads. A scripted sequence walks each change in
 * turn. Then 2000 random edits are applied both to the atlas and to a std::vector model, and the
 * two answers are compared after every step. The generator uses a fixed seed, so every run makes
 * the same edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/headless_director.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/quad_tint.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace tessel {
namespace {

// Sets every corner to color except tintedCorner, which takes tint. Corners are indexed 0 to 3 in
// the order tl, bl, tr, br; -1 tints no corner.
SpriteQuad quadColored(ColorRGBA color, int tintedCorner = -1, ColorRGBA tint = ColorRGBA()) {
    SpriteQuad quad{};
    SpriteVertex* corners[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) corners[i]->color = i == tintedCorner ? tint : color;
    return quad;
}

// Only all four corners at 255, 255, 255, 255 count as untinted. The table drops a single channel
// by one in a single corner to show that each channel and corner counts.
const ColorRGBA kOpaqueWhite(255, 255, 255, 255);
const SpriteQuad kWhite = quadColored(kOpaqueWhite);

TEST(QuadTintTest, OnlyFourOpaqueWhiteCornersAreUntinted) {
    struct Case {
        const char* what;
        SpriteQuad quad;
        bool tinted;
    };
    const std::vector<Case> cases = {
        {"all white", kWhite, false},
        {"zero", SpriteQuad{}, true},
        {"alpha 254 in one corner", quadColored(kOpaqueWhite, 3, ColorRGBA(255, 255, 255, 254)), true},
        {"red 254 in the first corner", quadColored(kOpaqueWhite, 0, ColorRGBA(254, 255, 255, 255)), true},
        {"blue 254 in the second corner", quadColored(kOpaqueWhite, 1, ColorRGBA(255, 255, 254, 255)), true},
        {"transparent white", quadColored(ColorRGBA(255, 255, 255, 0)), true},
        {"black", quadColored(ColorRGBA(0, 0, 0, 255)), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTintedQuad(c.quad), c.tinted) << c.what;
        // Over one quad's four vertices, the colour word equals kUntintedColorWord exactly when
        // the quad is untinted.
        EXPECT_EQ(verticesColorWords(&c.quad.tl, 4) == kUntintedColorWord, !c.tinted) << c.what;
    }
    // The count is in vertices. 16 vertices cover all four quads, including the tinted third one;
    // 8 cover only the first two white quads.
    const std::vector<SpriteQuad> run = {kWhite, kWhite, cases[2].quad, kWhite};
    EXPECT_NE(verticesColorWords(&run[0].tl, 16), kUntintedColorWord);
    EXPECT_EQ(verticesColorWords(&run[0].tl, 8), kUntintedColorWord);
}

// The atlas's count of quads that are not opaque white, against a copy of
// its quads kept by the test.
class TextureAtlasTintTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        texture = new Texture2D();
        const std::vector<uint8_t> pixels(16, 0xFF);
        ASSERT_TRUE(texture->initFromData(pixels.data(), 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 8));
    }
    void TearDown() override {
        safeRelease(atlas);
        safeRelease(texture);
        HeadlessDirectorTest::TearDown();
    }

    // True when no quad in the model is tinted, so an empty model counts as untinted, as the empty
    // atlas must.
    bool modelUntinted() const {
        return std::none_of(model.begin(), model.end(), [](const SpriteQuad& q) { return isTintedQuad(q); });
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    std::vector<SpriteQuad> model;  // the quads up to the total
};

TEST_F(TextureAtlasTintTest, EachWayOfChangingQuadsKeepsTheCount) {
    const SpriteQuad red = quadColored(ColorRGBA(255, 0, 0, 255));
    const SpriteQuad faded = quadColored(kOpaqueWhite, 2, ColorRGBA(255, 255, 255, 128));
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads()) << "empty";

    atlas->updateQuad(kWhite, 0);
    atlas->insertQuad(kWhite, 1);
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
    // Inserting at index 1 shifts the white quad there to index 2.
    atlas->insertQuad(red, 1);  // white, red, white
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->updateQuad(kWhite, 1);  // turned white again
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
    atlas->updateQuad(faded, 2);
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->swapQuads(0, 2);  // faded, white, white
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->removeQuadAtIndex(0);  // the faded one leaves
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
    EXPECT_EQ(atlas->getTotalQuads(), 2);

    // A quad written past the total brings the zero quads it skips over.
    atlas->updateQuad(kWhite, 4);
    // Quads 2 and 3 are zero quads, which count as tinted; writing white over both clears the
    // answer again.
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->updateQuad(kWhite, 2);
    atlas->updateQuad(kWhite, 3);
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());

    // Written through the array.
    atlas->getQuads()[3] = red;
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->getQuads()[3] = kWhite;
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
    atlas->getQuads()[5] = kWhite;
    atlas->getQuads()[6] = red;
    // Quads 5 and 6 sit past the total of 5 and are not counted until the total covers them. Going
    // to 6 takes in the white quad at 5; going to 7 takes in the red quad at 6.
    atlas->addToQuadCount(1);
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads()) << "the red one is beyond the total";
    atlas->addToQuadCount(1);
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());

    // Cut off by a smaller capacity, then grown again.
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
    ASSERT_TRUE(atlas->resizeCapacity(12));
    atlas->insertQuad(red, 0);
    EXPECT_FALSE(atlas->hasOnlyUntintedQuads());
    atlas->removeAllQuads();
    EXPECT_TRUE(atlas->hasOnlyUntintedQuads());
}

// Random edits, as batch nodes make them, checked after each against the
// test's own copy.
TEST_F(TextureAtlasTintTest, ARandomRunOfEditsAgreesWithTheQuadsEveryStep) {
    // The capacity is 64, so inserts are only made while the model has fewer than 64 quads.
    ASSERT_TRUE(atlas->resizeCapacity(64));
    std::mt19937 random(1234);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // In 14 of 16 draws the quad is white. In case 0 at least three corners have alpha 254, so the
    // quad is always tinted. In case 1 one corner is magenta.
    auto anyQuad = [&]() {
        // Mostly white, so that the atlas is often all white too.
        switch (pick(16)) {
            case 0:
                return quadColored(ColorRGBA(255, 255, 255, 254), pick(5) - 1, kOpaqueWhite);
            case 1:
                return quadColored(kOpaqueWhite, pick(4), ColorRGBA(255, 0, 255, 255));
            default:
                return kWhite;
        }
    };
    int untintedSteps = 0;
    for (int step = 0; step < 2000; ++step) {
        const int total = static_cast<int>(model.size());
        // Ops 0 to 3 update, 4 to 5 insert, 6 to 7 remove, 8 swaps, and 9 writes through the
        // array. When an op's guard fails, a later branch is tried: an update on an empty model
        // becomes an insert, while op 9 on an empty model does nothing.
        const int op = pick(10);
        std::string what;
        if (op < 4 && total > 0) {
            const int index = pick(total);
            const SpriteQuad quad = anyQuad();
            atlas->updateQuad(quad, index);
            model[static_cast<size_t>(index)] = quad;
            what = "update " + std::to_string(index);
        } else if (op < 6 && total < 64) {
            const int index = pick(total + 1);
            const SpriteQuad quad = anyQuad();
            // Half of the appends at the end use updateQuad at the total, which must extend the
            // atlas just as an insert does.
            if (index == total && pick(2) == 0) {
                atlas->updateQuad(quad, index);
            } else {
                atlas->insertQuad(quad, index);
            }
            model.insert(model.begin() + index, quad);
            what = "insert " + std::to_string(index);
        } else if (op < 8 && total > 0) {
            const int index = pick(total);
            atlas->removeQuadAtIndex(index);
            model.erase(model.begin() + index);
            what = "remove " + std::to_string(index);
        } else if (op == 8 && total > 1) {
            // a and b may be equal, so swapping a quad with itself is tested as well.
            const int a = pick(total), b = pick(total);
            atlas->swapQuads(a, b);
            std::swap(model[static_cast<size_t>(a)], model[static_cast<size_t>(b)]);
            what = "swap";
        } else if (total > 0) {
            const int index = pick(total);
            const SpriteQuad quad = anyQuad();
            atlas->getQuads()[index] = quad;
            model[static_cast<size_t>(index)] = quad;
            what = "write " + std::to_string(index);
        }
        // An ASSERT stops at the first divergence, naming the step and the edit that caused it.
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<std::ptrdiff_t>(model.size())) << "step " << step;
        ASSERT_EQ(atlas->hasOnlyUntintedQuads(), modelUntinted()) << "step " << step << ": " << what;
        untintedSteps += modelUntinted() ? 1 : 0;
    }
    // Both answers came up often enough to matter.
    EXPECT_GT(untintedSteps, 200);
    EXPECT_LT(untintedSteps, 1800);
}

}  // namespace
}  // namespace tessel
