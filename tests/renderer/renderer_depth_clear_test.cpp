#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/headless_director.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kNone{0, 0, 0, 0};

// Frames of quads drawn by the director's renderer into the 64 x 48 headless
// view (depth buffer included), one point to one pixel. A near red square
// drawn with depth testing leaves its depth behind; a far green square at
// the same place in a later frame shows only if the depth buffer was cleared
// before it was drawn, whichever way the frame came to use depth.
class RendererDepthClearTest : public test::HeadlessDirectorTest {
public:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        director()->setProjection(Director::Projection::_2D);
        renderer = director()->getRenderer();
        state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        const Rgba white{255, 255, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLStateCache::invalidate();
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        renderer->setDepthTest(false);
        glDeleteTextures(1, &texture);
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }

    // A 16 x 16 square around (32, 24) at depth z (larger is nearer), or a
    // small one in a corner.
    static std::vector<SpriteQuad> square(float z, const Rgba& rgba, bool inCorner = false) {
        const float x0 = inCorner ? 0.0f : 24.0f, y0 = inCorner ? 0.0f : 16.0f, size = inCorner ? 4.0f : 16.0f;
        const ColorRGBA color(rgba[0], rgba[1], rgba[2], rgba[3]);
        SpriteQuad quad;
        quad.tl = {Vec3(x0, y0 + size, z), color, TexCoord(0, 0)};
        quad.bl = {Vec3(x0, y0, z), color, TexCoord(0, 1)};
        quad.tr = {Vec3(x0 + size, y0 + size, z), color, TexCoord(1, 0)};
        quad.br = {Vec3(x0 + size, y0, z), color, TexCoord(1, 1)};
        return {quad};
    }

    void addQuads(const std::vector<SpriteQuad>& quads, float globalOrder = 0.0f) {
        quadStore.push_back(std::make_unique<std::vector<SpriteQuad>>(quads));
        commands.push_back(std::make_unique<QuadCommand>());
        commands.back()->init(globalOrder, texture, state, BlendFunc::NO_BLEND, quadStore.back()->data(), 1, identity,
                              0);
        renderer->addCommand(commands.back().get());
    }

    // A custom command that turns depth testing and writing on itself.
    void addDepthEnabler() {
        customs.push_back(std::make_unique<CustomCommand>());
        customs.back()->init(0.0f);
        customs.back()->func = [] {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
        };
        renderer->addCommand(customs.back().get());
    }

    // One frame as the director draws it: clear, then the queued commands.
    template <typename Queue>
    void frame(bool depthTest, Queue queue) {
        renderer->setDepthTest(depthTest);
        renderer->clear();
        queue();
        renderer->render();
    }

    // The near red square, depth written.
    void writeNearDepth() {
        frame(true, [&] { addQuads(square(100.0f, kRed)); });
        ASSERT_EQ(readPixel(32, 24), kRed);
    }

    Renderer* renderer = nullptr;
    GLProgramState* state = nullptr;
    GLuint texture = 0;
    Mat4 identity;
    std::vector<std::unique_ptr<std::vector<SpriteQuad>>> quadStore;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<std::unique_ptr<CustomCommand>> customs;
};

TEST_F(RendererDepthClearTest, EveryFrameThatUsesDepthFindsItCleared) {
    struct Case {
        std::string name;
        std::function<void(RendererDepthClearTest&)> frames;
        Rgba expected;
    };
    const std::vector<Case> cases = {
        {"the next frame tests depth",
         [](RendererDepthClearTest& t) { t.frame(true, [&] { t.addQuads(square(-100.0f, kGreen)); }); }, kGreen},
        {"frames without depth testing come between",
         [](RendererDepthClearTest& t) {
             t.frame(false, [&] { t.addQuads(square(-100.0f, kBlue, true)); });
             t.frame(false, [] {});
             t.frame(true, [&] { t.addQuads(square(-100.0f, kGreen)); });
         },
         kGreen},
        {"a custom command turns depth testing on in a 2D frame",
         [](RendererDepthClearTest& t) {
             t.frame(false, [&] {
                 t.addQuads(square(-100.0f, kBlue, true));
                 t.addDepthEnabler();
                 t.addQuads(square(-100.0f, kGreen));
             });
         },
         kGreen},
        {"the frame's only list draws with depth testing GL had on",
         [](RendererDepthClearTest& t) {
             t.frame(false, [&] {
                 t.addQuads(square(-100.0f, kGreen), 1.0f);
                 glEnable(GL_DEPTH_TEST);
                 glDepthFunc(GL_LEQUAL);
                 glDepthMask(GL_TRUE);
             });
         },
         kGreen},
        // Turning depth testing on sets the clear depth to 1; the clear was
        // asked for at 0, where nothing farther passes.
        {"the clear is asked for with depth testing off, which is then turned on",
         [](RendererDepthClearTest& t) {
             t.renderer->setDepthTest(false);
             glClearDepthf(0.0f);
             t.renderer->clear();
             t.renderer->setDepthTest(true);
             t.addQuads(square(-100.0f, kGreen));
             t.renderer->render();
         },
         kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeNearDepth();
        c.frames(*this);
        EXPECT_EQ(readPixel(32, 24), c.expected);
        // A 2D frame without depth testing draws as before.
        frame(false, [&] { addQuads(square(-100.0f, kBlue)); });
        EXPECT_EQ(readPixel(32, 24), kBlue);
        EXPECT_EQ(readPixel(60, 44), kNone);
        glDisable(GL_DEPTH_TEST);
        commands.clear();
        customs.clear();
        quadStore.clear();
    }
}

}  // namespace
}  // namespace tessel
