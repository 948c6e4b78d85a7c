/*
 * Exercises TextureAtlas on a 2 x 2 white RGBA8888 texture, run once with vertex array objects
 * reported as supported and once without. A counter records GL calls and is reset at the end of
 * SetUp, so each test sees only the calls it makes itself; callsNamed extracts the argument lists
 * of one GL function. The tests cover editing quads in place, resizing, index layout, the draws
 * and uploads a range costs, an empty atlas, and splitting a draw once vertex numbers would pass
 * 16 bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/configuration_override.h"
#include "support/headless_director.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;

// Marks a zero quad by giving its top-left and bottom-right corners the x value. marks reads the
// top-left x back, so each quad can be followed as it moves.
SpriteQuad quadMarked(float x) {
    SpriteQuad quad{};
    quad.tl.position.x = x;
    quad.br.position.x = x;
    return quad;
}

std::vector<float> marks(TextureAtlas& atlas, std::ptrdiff_t count) {
    std::vector<float> result;
    for (std::ptrdiff_t i = 0; i < count; ++i) result.push_back(atlas.getQuads()[i].tl.position.x);
    return result;
}

// True when the quad's bytes equal those of a value-initialised quad. Used to check the quads that
// the atlas zeroes.
bool isZero(const SpriteQuad& quad) {
    const SpriteQuad zero{};
    return std::memcmp(&quad, &zero, sizeof(SpriteQuad)) == 0;
}

// Atlases on a 2 x 2 texture, drawn with and without vertex array objects.
class TextureAtlasTest : public test::HeadlessDirectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // Set before any atlas is made. The ASSERT confirms the Configuration reports the value
        // the parameter asks for.
        test::setVertexArrayObjectsSupported(GetParam());
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
        texture = new Texture2D();
        // 2 x 2 pixels at 4 bytes each gives 16 bytes.
        const std::vector<uint8_t> pixels(16, 0xFF);
        ASSERT_TRUE(texture->initFromData(pixels.data(), 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
        atlas = new TextureAtlas();
        // Reset after the texture upload, so AnEmptyAtlasIsValid can count only the two
        // glBufferData calls that initWithTexture makes.
        GLCallCounter::reset();
    }
    void TearDown() override {
        safeRelease(atlas);
        safeRelease(texture);
        HeadlessDirectorTest::TearDown();
        // The switch above must not outlive the test.
        Configuration::destroyInstance();
    }

    // Returns the arguments of every recorded call with this name, in call order.
    static std::vector<std::vector<int64_t>> callsNamed(const std::string& name) {
        std::vector<std::vector<int64_t>> result;
        for (const GLCall& call : GLCallCounter::calls()) {
            if (call.name == name) result.push_back(call.args);
        }
        return result;
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

TEST_P(TextureAtlasTest, QuadsAreUpdatedInsertedAndRemovedInPlace) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 10));
    // Two references: one from new and one held by the atlas.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(atlas->getCapacity(), 10);

    // Writing index 5 into an empty atlas raises the total to 6 and leaves indices 0 to 4 as zero
    // quads.
    atlas->updateQuad(quadMarked(5), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;

    atlas->removeAllQuads();
    // Each append goes at the current total, giving 1, 2, 3; inserting 9 at index 0 then shifts
    // them right.
    for (float x : {1.0f, 2.0f, 3.0f}) atlas->insertQuad(quadMarked(x), atlas->getTotalQuads());
    atlas->insertQuad(quadMarked(9), 0);
    EXPECT_EQ(marks(*atlas, 4), (std::vector<float>{9, 1, 2, 3}));

    atlas->removeQuadAtIndex(3);  // the last: only the count drops
    EXPECT_EQ(marks(*atlas, atlas->getTotalQuads()), (std::vector<float>{9, 1, 2}));
    // Removing the first quad moves every later quad down one place.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(marks(*atlas, atlas->getTotalQuads()), (std::vector<float>{1, 2}));
    EXPECT_EQ(atlas->description(), "<TextureAtlas | totalQuads = 2>");
}

TEST_P(TextureAtlasTest, ResizingKeepsWhatFitsAndZeroesWhatIsNew) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 10));
    for (int i = 0; i < 6; ++i) atlas->updateQuad(quadMarked(static_cast<float>(i + 1)), i);
    // Shrinking to 4 cuts the total from 6 to 4 and keeps the first four quads. Growing to 20
    // keeps those and zeroes indices 4 to 19.
    ASSERT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(marks(*atlas, 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_TRUE(atlas->resizeCapacity(20));
    EXPECT_EQ(atlas->getCapacity(), 20);
    EXPECT_EQ(marks(*atlas, 4), (std::vector<float>{1, 2, 3, 4}));
    for (int i = 4; i < 20; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    // Every quad has its six indices.
    const std::vector<GLushort>& indices = atlas->getIndices();
    // 20 quads at 6 indices each gives 120. Quad 19 owns vertices 76 to 79 (19 x 4 onward), drawn
    // as two triangles that share 77 and 78.
    ASSERT_EQ(indices.size(), 120u);
    EXPECT_EQ(std::vector<GLushort>(indices.begin() + 114, indices.end()),
              (std::vector<GLushort>{76, 77, 78, 79, 78, 77}));
}

TEST_P(TextureAtlasTest, ARangeIsOneDrawAndUploadsOnlyWhenChanged) {
    ASSERT_TRUE(atlas->initWithTexture(texture, 8));
    for (int i = 0; i < 6; ++i) atlas->updateQuad(quadMarked(0), i);
    Renderer* renderer = director()->getRenderer();
    renderer->clearDrawStats();
    GLCallCounter::reset();
    // Two quads starting at quad 3: 2 x 6 = 12 indices, at byte offset 3 x 6 x 2 = 36. The
    // renderer counts those 12 indices as vertices.
    atlas->drawRange(2, 3);
    const std::vector<std::vector<int64_t>> draws = callsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], (std::vector<int64_t>{GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 36}));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    // The upload covers every quad in use, from the first.
    const int uploads = GLCallCounter::count("glBufferSubData") + GLCallCounter::count("glBufferData");
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(atlas->isDirty());

    GLCallCounter::reset();
    atlas->drawQuads();
    // Nothing changed since the last upload, so nothing is uploaded. All 6 quads are drawn as 36
    // indices.
    EXPECT_EQ(GLCallCounter::count("glBufferSubData") + GLCallCounter::count("glBufferData"), 0);
    EXPECT_EQ(callsNamed("glDrawElements")[0][1], 36);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLCallCounter::reset();
    // A count of 0 quads issues no draw call at all.
    atlas->drawRange(0, 0);
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 0);
}

TEST_P(TextureAtlasTest, AnEmptyAtlasIsValid) {
    // Even at capacity 0, initWithTexture makes two glBufferData calls, and drawing the empty
    // atlas issues no draw.
    ASSERT_TRUE(atlas->initWithTexture(texture, 0));
    EXPECT_EQ(atlas->getCapacity(), 0);
    EXPECT_EQ(GLCallCounter::count("glBufferData"), 2);
    atlas->drawQuads();
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 0);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    // Writing index 2 sets the total to 3, so one draw follows.
    atlas->updateQuad(quadMarked(1), 2);
    atlas->drawQuads();
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(TextureAtlasTest, AtlasesBeyondSixteenBitIndicesAreDrawnInParts) {
    const std::ptrdiff_t quads = TextureAtlas::kQuadsPerDraw + 100;
    ASSERT_TRUE(atlas->initWithTexture(texture, quads));
    // Raises the total without writing, so every quad stays zero but is still drawn.
    atlas->addToQuadCount(quads);
    // The indices of the second part start again at vertex 0.
    const std::vector<GLushort>& indices = atlas->getIndices();
    EXPECT_EQ(indices[static_cast<size_t>(TextureAtlas::kQuadsPerDraw) * 6], 0);
    GLCallCounter::reset();
    atlas->drawQuads();
    const std::vector<std::vector<int64_t>> draws = callsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0][1], TextureAtlas::kQuadsPerDraw * 6);
    // The second part holds the 100 extra quads: 100 x 6 = 600 indices.
    EXPECT_EQ(draws[1][1], 600);
    // Byte offset of the second part: kQuadsPerDraw quads x 6 indices x 2 bytes each.
    EXPECT_EQ(draws[1][3], TextureAtlas::kQuadsPerDraw * 12);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs each test once without and once with VAOs, named WithoutVAO and WithVAO.
INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, TextureAtlasTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });

}  // namespace
}  // namespace tessel
