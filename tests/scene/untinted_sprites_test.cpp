/*
 * Checks that the renderer's untinted shortcut changes nothing visible. Each scene is rendered
 * twice, with the shortcut off and then on, and the two frames must agree in pixels, draw calls,
 * batch counts and vertex counts. The GL call log of each frame is scanned to find which program
 * was current at every glDrawElements. This lets a test expect the colourless program variants
 * exactly for draws whose sprites are all white and fully opaque. Every test runs under four
 * settings, with and without vertex array objects and in 2D and 3D projection. SetUp builds the
 * scene and two 4 x 4 textures of varied texels, one straight and one premultiplied.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/configuration_override.h"
#include "support/frame_capture.h"
#include "support/gl_call_counter.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;
using test::makeTexture;
using Rgba = std::array<uint8_t, 4>;

// Which program drew a draw: the sprite program or its colourless twin, the
// batch program or its twin, another.
enum class Drawn { Colour, Untinted, BatchColour, BatchUntinted, Other };

// The names are indexed by the enum's value, so their order must match Drawn.
std::ostream& operator<<(std::ostream& out, Drawn drawn) {
    static const char* const kNames[] = {"colour", "untinted", "batch colour", "batch untinted", "other"};
    return out << kNames[static_cast<int>(drawn)];
}

// One test setting; the suite is instantiated once for each value.
struct Setting {
    bool vertexArrayObjects;
    Director::Projection projection;
};

// What one rendered frame yields: the pixels read back, the index count and byte offset of each
// draw, the program found for each draw, and the renderer's counters.
struct Frame {
    std::vector<uint8_t> pixels;
    std::vector<std::array<int64_t, 2>> draws;  // index count, byte offset
    std::vector<Drawn> programs;
    long batches = 0;
    long vertices = 0;
};

// Short names used in the expected program lists.
constexpr Drawn U = Drawn::Untinted;
constexpr Drawn C = Drawn::Colour;
constexpr Drawn BU = Drawn::BatchUntinted;
constexpr Drawn BC = Drawn::BatchColour;

// Whole director frames of sprites, each drawn with the untinted shortcut off
// and on: the frames must match to the byte and the draw.
class UntintedSpritesTest : public test::SpriteTest, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Applied before the scene is built and run.
        test::setVertexArrayObjectsSupported(GetParam().vertexArrayObjects);
        director()->setProjection(GetParam().projection);
        scene = Scene::create();
        director()->runWithScene(scene);
        GLProgramCache* cache = GLProgramCache::getInstance();
        GLProgram* sprite = cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        GLProgram* batch = cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR);
        // Both programs and both of their untinted variants must exist before their GL names are
        // collected.
        ASSERT_TRUE(sprite && batch && cache->getUntintedVariant(sprite) && cache->getUntintedVariant(batch));
        // The order follows Drawn, so in frame() a matching index converts straight to the enum.
        names = {sprite->getProgram(), cache->getUntintedVariant(sprite)->getProgram(), batch->getProgram(),
                 cache->getUntintedVariant(batch)->getProgram()};
        // Texels of many colours and alphas, in a straight and a
        // premultiplied texture, sampled linearly.
        auto texel = [](int x, int y) -> Rgba {
            // k runs from 0 to 15 across the texels, and with these steps every channel stays
            // within 0..255: red 40..235, green 250..115, blue 0..255 and alpha 90..240.
            const int k = x + 4 * y;
            return {static_cast<uint8_t>(40 + k * 13), static_cast<uint8_t>(250 - k * 9),
                    static_cast<uint8_t>(k * 17), static_cast<uint8_t>(90 + k * 10)};
        };
        straight = makeTexture("straight", 4, 4, false, texel);
        premultiplied = makeTexture("premultiplied", 4, 4, true, [&](int x, int y) {
            Rgba p = texel(x, y);
            // Premultiplies each colour channel by alpha; for example, red 40 at alpha 90 becomes
            // 40 * 90 / 255 = 14.
            for (size_t i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(p[i] * p[3] / 255);
            return p;
        });
    }
    void TearDown() override {
        // Leaves the shortcut on after each test, whichever frame ran last.
        Renderer::setUntintedShortcutEnabled(true);
        SpriteTest::TearDown();
        // Destroys the configuration instance after the base teardown, so a setting made in SetUp
        // does not outlive the test.
        Configuration::destroyInstance();
    }

    // Each sprite shows its whole texture at three times its size, so a 4 x 4 texture covers 12 x
    // 12 points and the linear sampling between texels shows in the pixels.
    Sprite* add(Node* parent, Texture2D* texture, float x, float y, int z = 0) {
        Sprite* sprite = Sprite::createFromTexture(texture);
        sprite->setPosition(x, y);
        sprite->setScale(3.0f);
        parent->addChild(sprite, z);
        return sprite;
    }

    Frame frame(bool shortcut) {
        // The shortcut is one switch for the whole renderer, so it is set before the frame runs.
        Renderer::setUntintedShortcutEnabled(shortcut);
        // Every program the frame makes current is then a recorded call.
        GLStateCache::useProgram(0);
        // Resetting the log here keeps only the calls of this frame.
        GLCallCounter::reset();
        stepFrame();
        Frame result;
        result.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        // Pack alignment 1 reads the rows back tightly, which matches a buffer of width * height *
        // 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, result.pixels.data());
        GLuint current = 0;
        for (const GLCall& call : GLCallCounter::calls()) {
            // Tracks the program made current most recently; each draw is counted against it.
            if (call.name == "glUseProgram") current = static_cast<GLuint>(call.args[0]);
            if (call.name != "glDrawElements") continue;
            // Keeps the count and offset arguments of glDrawElements, its second and fourth.
            result.draws.push_back({call.args[1], call.args[3]});
            Drawn drawn = Drawn::Other;
            // A draw whose program is not one of the four known names stays Other.
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == current) drawn = static_cast<Drawn>(i);
            }
            result.programs.push_back(drawn);
        }
        result.batches = director()->getRenderer()->getDrawnBatches();
        result.vertices = director()->getRenderer()->getDrawnVertices();
        return result;
    }

    // The programs of the frame's draws with the shortcut on.
    std::vector<Drawn> compare(const std::string& what) {
        // Off is drawn before on, and both come from the same scene state.
        const Frame off = frame(false);
        const Frame on = frame(true);
        std::string name = "untinted-sprites-" + what + ".png";
        // Spaces and commas in the description become dashes in the file name.
        for (char& ch : name) ch = ch == ' ' || ch == ',' ? '-' : ch;
        tessel::testing::saveFramePng(name, kWidth, kHeight);
        EXPECT_FALSE(off.draws.empty()) << what;
        EXPECT_EQ(off.draws, on.draws) << what;
        EXPECT_EQ(off.batches, on.batches) << what;
        EXPECT_EQ(off.vertices, on.vertices) << what;
        // Pixels are compared byte for byte; both buffers have the same size.
        EXPECT_EQ(std::memcmp(off.pixels.data(), on.pixels.data(), off.pixels.size()), 0) << what;
        for (Drawn drawn : off.programs) {
            // With the shortcut off, no draw may use an untinted variant.
            EXPECT_TRUE(drawn != U && drawn != BU) << what << ": drawn untinted while switched off";
        }
        // Only the programs from the shortcut-on frame are returned, for the test to compare with
        // its expectation.
        return on.programs;
    }

    Scene* scene = nullptr;
    Texture2D* straight = nullptr;
    Texture2D* premultiplied = nullptr;
    std::array<GLuint, 4> names{};
};

TEST_P(UntintedSpritesTest, PlainSpritesDrawUntintedUntilTheirColourOrOpacityChanges) {
    Sprite* first = add(scene, straight, 10, 10);
    Sprite* second = add(scene, straight, 24, 12);
    second->setRotation(30.0f);
    Sprite* third = add(scene, premultiplied, 40, 14);
    third->setFlippedX(true);
    Sprite* fourth = add(scene, straight, 50, 30, 1);
    // The expectations below show the grouping: first and second share one draw, third draws alone
    // with the premultiplied texture, and fourth draws alone at z order 1.
    EXPECT_EQ(compare("white"), (std::vector<Drawn>{U, U, U}));

    second->setColor(ColorRGB(255, 200, 100));
    // One coloured sprite is enough to turn its whole draw to the colour program.
    EXPECT_EQ(compare("one coloured in a run"), (std::vector<Drawn>{C, U, U}));
    third->setOpacity(128);
    EXPECT_EQ(compare("and one faded"), (std::vector<Drawn>{C, C, U}));
    fourth->setOpacity(254);
    // Even one step below full opacity counts as a change.
    EXPECT_EQ(compare("alpha 254"), (std::vector<Drawn>{C, C, C}));

    second->setColor(ColorRGB(255, 255, 255));
    third->setOpacity(255);
    fourth->setOpacity(255);
    // Once all are back at white and full opacity, the untinted programs return.
    EXPECT_EQ(compare("white again"), (std::vector<Drawn>{U, U, U}));
    first->setColor(ColorRGB(255, 255, 254));
    // A single channel one below 255 is enough to need colour.
    EXPECT_EQ(compare("blue 254"), (std::vector<Drawn>{C, U, U}));
}

TEST_P(UntintedSpritesTest, ABatchNodeDrawsUntintedWhileAllItsSpritesAreWhite) {
    add(scene, straight, 54, 40);  // a plain sprite beside the batch
    SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(premultiplied);
    scene->addChild(batch);
    std::vector<Sprite*> sprites;
    // Five sprites go inside the batch node at alternating z orders 0 and 1, and the batch node
    // draws them all in one draw.
    for (int i = 0; i < 5; ++i) sprites.push_back(add(batch, premultiplied, 8.0f + 9.0f * i, 10.0f + 4.0f * i, i % 2));
    // A child sprite below a batched one.
    Sprite* child = add(sprites[1], premultiplied, 2, 6);
    child->setScale(0.5f);
    // The plain sprite draws untinted. The batch uses the untinted variant of the batch program
    // while every sprite in it, the nested child included, is white and opaque.
    EXPECT_EQ(compare("white batch"), (std::vector<Drawn>{U, BU}));

    sprites[2]->setColor(ColorRGB(0, 128, 255));
    EXPECT_EQ(compare("one coloured"), (std::vector<Drawn>{U, BC}));
    sprites[2]->setColor(ColorRGB(255, 255, 255));
    EXPECT_EQ(compare("white again"), (std::vector<Drawn>{U, BU}));

    child->setOpacity(100);
    // A faded grandchild on its own is enough to colour the batch draw.
    EXPECT_EQ(compare("the child faded"), (std::vector<Drawn>{U, BC}));
    batch->reorderChild(sprites[1], -3);
    sprites[4]->setLocalZOrder(-1);
    // Reordering keeps the faded child in the batch, so the draw stays coloured.
    EXPECT_EQ(compare("reordered"), (std::vector<Drawn>{U, BC}));
    // The faded child leaves with its parent.
    batch->removeChild(sprites[1], true);
    EXPECT_EQ(compare("the child's parent removed"), (std::vector<Drawn>{U, BU}));

    Sprite* tinted = add(batch, premultiplied, 30, 30, -2);
    tinted->setColor(ColorRGB(255, 0, 0));
    // A sprite tinted after it is added still colours the batch, and reordering it changes
    // nothing.
    EXPECT_EQ(compare("a coloured sprite added"), (std::vector<Drawn>{U, BC}));
    batch->reorderChild(tinted, 5);
    EXPECT_EQ(compare("the coloured sprite reordered"), (std::vector<Drawn>{U, BC}));
    batch->removeChild(tinted, true);
    EXPECT_EQ(compare("the coloured sprite removed"), (std::vector<Drawn>{U, BU}));

    sprites[0]->setVisible(false);
    // A hidden white sprite leaves the batch untinted.
    EXPECT_EQ(compare("a hidden sprite"), (std::vector<Drawn>{U, BU}));
    batch->removeAllChildrenWithCleanup(true);
    sprites.clear();
    Sprite* faded = add(batch, premultiplied, 20, 20);
    faded->setOpacity(10);
    // After all children are removed, one newly added faded sprite colours the batch.
    EXPECT_EQ(compare("all removed, a faded one added"), (std::vector<Drawn>{U, BC}));
}

INSTANTIATE_TEST_SUITE_P(Settings, UntintedSpritesTest,
                         ::testing::Values(Setting{true, Director::Projection::_2D},
                                           Setting{false, Director::Projection::_2D},
                                           Setting{true, Director::Projection::_3D},
                                           Setting{false, Director::Projection::_3D}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             // Names each instantiation after its setting, for example VAO2D or
                             // NoVAO3D.
                             return std::string(info.param.vertexArrayObjects ? "VAO" : "NoVAO") +
                                    (info.param.projection == Director::Projection::_2D ? "2D" : "3D");
                         });

}  // namespace
}  // namespace tessel
