/*
 * Checks that the renderer's untinted shortcut changes only which program draws a quad command,
 * and never the picture. Each scene is a lambda that queues commands, and compare() renders it
 * twice through render(): once with the shortcut off, once on. render() clears the surface,
 * records the GL calls of one renderer->render(), reads back the pixels and pairs each
 * glDrawElements with the program last made current. compare() requires identical pixels, draws,
 * batch counts and vertex counts, and returns the programs used with the shortcut on, which each
 * test checks against its expected list. The suite runs for every mix of vertex array objects and
 * 2D or 3D projection.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/configuration_override.h"
#include "support/frame_capture.h"
#include "support/gl_call_counter.h"
#include "support/headless_director.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/shaders/shader_sources.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;

// Default colour of square(); in the expected lists, only quads whose four corners all carry this
// exact colour count as white.
const ColorRGBA kWhite(255, 255, 255, 255);

// What one render did: the whole surface, the draws (index count and offset)
// with the program current at each, and the renderer's statistics.
struct Frame {
    std::vector<uint8_t> pixels;
    // Each entry is {index count, byte offset}, taken from args[1] and args[3] of a recorded
    // glDrawElements.
    std::vector<std::array<int64_t, 2>> draws;
    // Runs parallel to draws: entry i is the program name current at draw i, or 0 if no
    // glUseProgram was recorded before it.
    std::vector<GLuint> drawPrograms;
    long batches = 0;
    long vertices = 0;
};

// Other is any program name that is neither the sprite program nor its untinted variant, such as a
// user's program.
enum class Program { Colour, Untinted, Other };

std::ostream& operator<<(std::ostream& out, Program program) {
    return out << (program == Program::Colour ? "colour" : program == Program::Untinted ? "untinted" : "other");
}

struct Setting {
    bool vertexArrayObjects;
    Director::Projection projection;
};

// Quad commands drawn by the director's renderer on the 64 x 48 headless
// view, each scene twice: with the untinted shortcut off and on. The frames
// must be the same to the byte and the draw; the test also says which
// program drew each draw.
class UntintedQuadsTest : public test::HeadlessDirectorTest, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // Chooses, per parameter, whether the test GL reports vertex array objects, so both paths
        // of the renderer are covered.
        test::setVertexArrayObjectsSupported(GetParam().vertexArrayObjects);
        director()->setProjection(GetParam().projection);
        renderer = director()->getRenderer();
        GLProgramCache* cache = GLProgramCache::getInstance();
        colourProgram = cache->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(colourProgram, nullptr);
        GLProgram* variant = cache->getUntintedVariant(colourProgram);
        ASSERT_NE(variant, nullptr);
        // Only the GL name is kept, because programOf() compares the names recorded with
        // glUseProgram against it.
        untintedProgram = variant->getProgram();
        state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // Textures whose texels differ in colour and alpha, sampled linearly,
        // so that each quad shows many different values.
        glGenTextures(2, textures.data());
        for (size_t t = 0; t < textures.size(); ++t) {
            std::vector<uint8_t> texels;
            for (int i = 0; i < 16; ++i) {
                // k runs 0..15 for texture 0 and 16..31 for texture 1, so the two textures never
                // share a texel; the uint8_t casts wrap, e.g. k = 7 gives red 259, stored as 3.
                const int k = i + 16 * static_cast<int>(t);
                texels.insert(texels.end(), {static_cast<uint8_t>(k * 37), static_cast<uint8_t>(255 - k * 11),
                                             static_cast<uint8_t>(k * 91), static_cast<uint8_t>(60 + k * 6)});
            }
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // Invalidated after the direct GL calls above, so the cache does not assume a binding that
        // those calls have changed.
        GLStateCache::invalidate();
    }
    void TearDown() override {
        // The shortcut is a static setting, so it is restored to on for the next test whatever
        // render() last set.
        Renderer::setUntintedShortcutEnabled(true);
        commands.clear();
        glDeleteTextures(2, textures.data());
        GLProgramStateCache::destroyInstance();
        // The program state cache is destroyed before the program cache; configuration goes last,
        // after the director fixture.
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
        Configuration::destroyInstance();
    }

    // A 14 x 14 square at a cell of a 4 x 3 grid, its texture coordinates
    // beyond the texels' centres so that the whole texture is interpolated.
    static SpriteQuad square(int cell, ColorRGBA color = kWhite) {
        // Cells fill 16-pixel slots of the 64 x 48 view with a 2-pixel margin; e.g. cell 5 gives
        // x0 = 2 + 16 * 1 = 18 and y0 = 2 + 16 * (5 / 4 % 3) = 18.
        const float x0 = 2.0f + 16.0f * static_cast<float>(cell % 4);
        const float y0 = 2.0f + 16.0f * static_cast<float>(cell / 4 % 3);
        SpriteQuad quad;
        quad.tl = {Vec3(x0, y0 + 14, 0), color, TexCoord(0, 0)};
        quad.bl = {Vec3(x0, y0, 0), color, TexCoord(0, 1)};
        quad.tr = {Vec3(x0 + 14, y0 + 14, 0), color, TexCoord(1, 0)};
        quad.br = {Vec3(x0 + 14, y0, 0), color, TexCoord(1, 1)};
        return quad;
    }

    void add(std::vector<SpriteQuad> quads, GLuint texture, GLProgramState* programState = nullptr,
             const BlendFunc& blend = BlendFunc::PREMULTIPLIED_ALPHA) {
        // A deque keeps earlier vectors in place on push_back, so each command's pointer to its
        // quads stays valid until render() clears both containers.
        quadStore.push_back(std::move(quads));
        const std::vector<SpriteQuad>& stored = quadStore.back();
        commands.push_back(std::make_unique<QuadCommand>());
        // A null programState falls back to the sprite program's state; depth 0, an identity
        // matrix and flags 0 are used for every command.
        commands.back()->init(0.0f, texture, programState ? programState : state, blend, stored.data(),
                              static_cast<std::ptrdiff_t>(stored.size()), Mat4(), 0);
        renderer->addCommand(commands.back().get());
    }

    Frame render(bool shortcut, const std::function<void()>& queue) {
        Renderer::setUntintedShortcutEnabled(shortcut);
        // Every program the frame makes current is then a recorded call.
        GLStateCache::useProgram(0);
        glClearColor(0.1f, 0.3f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Commands are queued before the counter reset, so only the calls of render() itself are
        // recorded.
        queue();
        GLCallCounter::reset();
        renderer->clearDrawStats();
        renderer->render();
        Frame frame;
        frame.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        // Rows are read tightly packed, matching the buffer's size of width × height × 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        GLuint current = 0;
        for (const GLCall& call : GLCallCounter::calls()) {
            // current follows glUseProgram across the call list, so a draw with no switch before
            // it inherits the previous program.
            if (call.name == "glUseProgram") current = static_cast<GLuint>(call.args[0]);
            if (call.name == "glDrawElements") {
                frame.draws.push_back({call.args[1], call.args[3]});
                frame.drawPrograms.push_back(current);
            }
        }
        frame.batches = renderer->getDrawnBatches();
        frame.vertices = renderer->getDrawnVertices();
        // Commands are cleared before the quads they point into; both must be rebuilt by the next
        // call of queue.
        commands.clear();
        quadStore.clear();
        return frame;
    }

    Program programOf(GLuint name) const {
        if (name == colourProgram->getProgram()) return Program::Colour;
        return name == untintedProgram ? Program::Untinted : Program::Other;
    }

    // Renders the scene both ways; the programs of the draws with the shortcut on.
    std::vector<Program> compare(const std::string& what, const std::function<void()>& queue) {
        // Both renders call the same queue, so each builds the same commands afresh; off runs
        // first.
        const Frame off = render(false, queue);
        const Frame on = render(true, queue);
        std::string name = "untinted-quads-" + what + ".png";
        // E.g. "white, tinted and white runs" becomes
        // "untinted-quads-white--tinted-and-white-runs.png".
        for (char& ch : name) ch = ch == ' ' || ch == ',' ? '-' : ch;
        // Saves what is on the surface now, that is, the frame rendered with the shortcut on.
        tessel::testing::saveFramePng(name, kWidth, kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
        EXPECT_FALSE(off.draws.empty()) << what;
        EXPECT_EQ(off.draws, on.draws) << what;
        EXPECT_EQ(off.batches, on.batches) << what;
        EXPECT_EQ(off.vertices, on.vertices) << what;
        // Both pixel buffers were sized alike in render(), so the whole frame is compared byte for
        // byte.
        EXPECT_EQ(std::memcmp(off.pixels.data(), on.pixels.data(), off.pixels.size()), 0) << what;
        // With the shortcut off, any draw through the untinted variant is a failure, whatever the
        // pixels show.
        for (GLuint program : off.drawPrograms) {
            EXPECT_NE(programOf(program), Program::Untinted) << what << ": drawn untinted while switched off";
        }
        std::vector<Program> programs;
        for (GLuint program : on.drawPrograms) programs.push_back(programOf(program));
        return programs;
    }

    // A program made by the user from the built-in sprite sources, with an
    // extra fragment source when given.
    GLProgram* userProgram(const char* fragmentSource = shaders::kPositionTextureColorFrag) {
        auto* program = new GLProgram();
        // The deleter calls release() instead of delete, so the fixture drops its reference when
        // userPrograms is destroyed.
        userPrograms.emplace_back(program, [](GLProgram* p) { p->release(); });
        EXPECT_TRUE(program->initWithSources(shaders::kPositionTextureColorNoMVPVert, fragmentSource));
        EXPECT_TRUE(program->link());
        // Runs after a successful link, so the program's built-in uniforms can be found.
        program->lookUpBuiltinUniforms();
        return program;
    }

    Renderer* renderer = nullptr;
    GLProgram* colourProgram = nullptr;
    GLuint untintedProgram = 0;
    GLProgramState* state = nullptr;
    std::array<GLuint, 2> textures{};
    std::deque<std::vector<SpriteQuad>> quadStore;
    std::vector<std::unique_ptr<QuadCommand>> commands;
    std::vector<std::unique_ptr<GLProgram, void (*)(GLProgram*)>> userPrograms;
};

// Short names keep the expected program lists of the cases below readable.
constexpr Program U = Program::Untinted;
constexpr Program C = Program::Colour;
constexpr Program O = Program::Other;

TEST_P(UntintedQuadsTest, WhiteRunsDrawUntintedAndTintedOnesWithTheirColours) {
    const GLuint a = textures[0];
    const GLuint b = textures[1];
    // which indexes tl, bl, tr, br as 0..3, so corner(0, 3, tint) tints only the bottom-right
    // vertex of cell 0.
    auto corner = [](int cell, int which, ColorRGBA tint) {
        SpriteQuad quad = square(cell);
        SpriteVertex* corners[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
        corners[which]->color = tint;
        return quad;
    };
    struct Case {
        const char* what;
        std::function<void()> queue;
        std::vector<Program> programs;
    };
    // Each list has one entry per draw: e.g. "white commands of two textures" draws three times,
    // because the texture changes a to b and back, while a single tinted vertex anywhere in a
    // merged run turns the whole run's draw to the colour program.
    const std::vector<Case> cases = {
        {"one white quad", [&] { add({square(0)}, a); }, {U}},
        {"white commands of two textures", [&] {
             add({square(0)}, a);
             add({square(1)}, a);
             add({square(2)}, b);
             add({square(5)}, a);
         }, {U, U, U}},
        {"white quads in one command", [&] { add({square(0), square(1), square(6)}, b); }, {U}},
        {"white commands overlapping, without blending", [&] {
             // The blend functions differ, so the two commands stay in separate draws, each
             // expected untinted.
             add({square(0)}, a, nullptr, BlendFunc::NO_BLEND);
             add({square(0)}, b);
         }, {U, U}},
        {"alpha 254 in one corner", [&] { add({corner(0, 3, ColorRGBA(255, 255, 255, 254))}, a); }, {C}},
        {"red 254 in one corner", [&] { add({corner(0, 0, ColorRGBA(254, 255, 255, 255))}, a); }, {C}},
        {"blue 254 in one corner", [&] { add({corner(0, 1, ColorRGBA(255, 255, 254, 255))}, a); }, {C}},
        {"red 254", [&] { add({square(0, ColorRGBA(254, 255, 255, 255))}, a); }, {C}},
        {"alpha 254", [&] { add({square(0, ColorRGBA(255, 255, 255, 254))}, a); }, {C}},
        {"orange", [&] { add({square(3, ColorRGBA(255, 128, 0, 255))}, a); }, {C}},
        {"half opacity", [&] { add({square(3, ColorRGBA(128, 128, 128, 128))}, a); }, {C}},
        {"one tinted command in a run of white ones", [&] {
             add({square(0)}, a);
             add({corner(1, 2, ColorRGBA(0, 255, 0, 255))}, a);
             add({square(2)}, a);
         }, {C}},
        {"one tinted quad in a command of white ones", [&] {
             add({square(0), square(1), corner(2, 1, ColorRGBA(200, 100, 50, 255)), square(3)}, b);
         }, {C}},
        {"white, tinted and white runs", [&] {
             add({square(0)}, a);
             add({square(1)}, a);
             add({square(2, ColorRGBA(255, 0, 0, 255))}, b);
             add({square(4)}, a);
         }, {U, C, U}},
    };
    // Each case renders twice, and its name labels both the failure message and the saved image.
    for (const Case& c : cases) EXPECT_EQ(compare(c.what, c.queue), c.programs) << c.what;
}

// Quads of other program states keep their programs.
TEST_P(UntintedQuadsTest, OtherProgramsAndStatesWithValuesOfTheirOwnAreKept) {
    // The same sources, but not the engine's program.
    GLProgramState* lookalike = GLProgramState::create(userProgram());
    ASSERT_NE(lookalike, nullptr);
    // Two commands of one state merge into a single draw, and a program outside the cache keeps
    // its own name, so the result is one Other.
    EXPECT_EQ(compare("a user's program like the sprite program", [&] {
                  add({square(0)}, textures[0], lookalike);
                  add({square(1)}, textures[0], lookalike);
              }),
              (std::vector<Program>{O}));

    // A uniform of its own: never merged, never replaced, even at a gain of 1.
    static const char* const kGainFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_gain;
void main()
{
    gl_FragColor = u_gain * v_fragmentColor * texture2D(TS_Texture0, v_texCoord);
}
)";
    GLProgramState* gain = GLProgramState::create(userProgram(kGainFrag));
    ASSERT_NE(gain, nullptr);
    gain->setUniformVec4("u_gain", Vec4(1, 1, 1, 1));
    // The two gain commands share one draw that stays Other; the third uses the sprite state, so
    // it draws apart and untinted.
    EXPECT_EQ(compare("a program with a uniform of its own", [&] {
                  add({square(0)}, textures[0], gain);
                  add({square(1)}, textures[0], gain);
                  add({square(2)}, textures[0]);
              }),
              (std::vector<Program>{O, O, U}));

    // The sprite program, with a state of its own that holds nothing more:
    // applying it is applying the program, so it is replaced.
    GLProgramState* own = GLProgramState::create(colourProgram);
    // Expected untinted: the fresh state of the sprite program is treated like the sprite
    // program's own state.
    EXPECT_EQ(compare("a state of its own for the sprite program", [&] { add({square(0)}, textures[1], own); }),
              (std::vector<Program>{U}));
}

// A material carried from one full vertex array into the next is applied
// again when the next one's choice of program differs.
TEST_P(UntintedQuadsTest, ARunSpreadOverTwoArraysTakesEachArraysProgram) {
    // One quad more than a vertex array holds, so every scene below is split into exactly two
    // draws.
    const int count = Renderer::MAX_QUADS + 1;
    const SpriteQuad red = square(5, ColorRGBA(255, 0, 0, 255));
    auto many = [&](int tintedAt) {
        std::vector<SpriteQuad> quads(static_cast<size_t>(count), square(1));
        quads[static_cast<size_t>(tintedAt)] = red;
        return quads;
    };
    // The tinted quad falls in the second array, so only that draw uses the colour program: {U,
    // C}; with the first quad tinted the order flips to {C, U}.
    EXPECT_EQ(compare("one command, its last quad tinted", [&] { add(many(count - 1), textures[0]); }),
              (std::vector<Program>{U, C}));
    EXPECT_EQ(compare("one command, its first quad tinted", [&] { add(many(0), textures[0]); }),
              (std::vector<Program>{C, U}));
    // The same split made of MAX_QUADS + 1 one-quad commands, so the first array holds only white
    // quads.
    EXPECT_EQ(compare("one-quad commands, the last tinted", [&] {
                  for (int i = 0; i + 1 < count; ++i) add({square(1)}, textures[0]);
                  add({red}, textures[0]);
              }),
              (std::vector<Program>{U, C}));
}

// Test names end in the setting, e.g. "VAO2D" or "NoVAO3D".
INSTANTIATE_TEST_SUITE_P(Settings, UntintedQuadsTest,
                         ::testing::Values(Setting{true, Director::Projection::_2D},
                                           Setting{false, Director::Projection::_2D},
                                           Setting{true, Director::Projection::_3D},
                                           Setting{false, Director::Projection::_3D}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.vertexArrayObjects ? "VAO" : "NoVAO") +
                                    (info.param.projection == Director::Projection::_2D ? "2D" : "3D");
                         });

}  // namespace
}  // namespace tessel
