#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/configuration_override.h"
#include "support/headless_director.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"

// GL may lose what was written into a mapped buffer; glUnmapBufferOES then
// says so. This executable hands the engine its own map and unmap entry
// points (the engine looks them up through eglGetProcAddress): while a test
// asks for it, unmapping wipes the buffer and reports the loss.
namespace {

bool g_loseContents = false;
int g_lostUnmaps = 0;
void* g_mapped = nullptr;

using MapFunction = void*(GL_APIENTRY*)(GLenum, GLenum);
using UnmapFunction = GLboolean(GL_APIENTRY*)(GLenum);
using ProcLookup = __eglMustCastToProperFunctionPointerType(EGLAPIENTRY*)(const char*);

ProcLookup realLookup() {
    static const auto lookup = reinterpret_cast<ProcLookup>(dlsym(RTLD_NEXT, "eglGetProcAddress"));
    return lookup;
}

void* GL_APIENTRY mapBuffer(GLenum target, GLenum access) {
    static const auto real = reinterpret_cast<MapFunction>(realLookup()("glMapBufferOES"));
    g_mapped = real(target, access);
    return g_mapped;
}

GLboolean GL_APIENTRY unmapBuffer(GLenum target) {
    static const auto real = reinterpret_cast<UnmapFunction>(realLookup()("glUnmapBufferOES"));
    if (g_loseContents && g_mapped) {
        GLint size = 0;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        std::memset(g_mapped, 0, static_cast<size_t>(size));
        g_mapped = nullptr;
        real(target);
        ++g_lostUnmaps;
        return GL_FALSE;
    }
    g_mapped = nullptr;
    return real(target);
}

}  // namespace

extern "C" __eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* name) {
    if (std::strcmp(name, "glMapBufferOES") == 0) {
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&mapBuffer);
    }
    if (std::strcmp(name, "glUnmapBufferOES") == 0) {
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&unmapBuffer);
    }
    return realLookup()(name);
}

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Quad commands drawn by the director's renderer into the 64 x 48 headless
// view, one-pixel-to-one-point; quads are 4 x 4 squares in cells along y = 10.
class RendererLostBufferTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        test::setVertexArrayObjectsSupported(true);
        director()->setProjection(Director::Projection::_2D);
        renderer = director()->getRenderer();
        state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        const Rgba white{255, 255, 255, 255};
        glGenTextures(2, textures.data());
        for (GLuint texture : textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        GLStateCache::invalidate();
        g_lostUnmaps = 0;
    }
    void TearDown() override {
        g_loseContents = false;
        glDeleteTextures(2, textures.data());
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
        Configuration::destroyInstance();
    }

    // A square at cell `cell` (none when cell < 0: a quad of no area).
    static SpriteQuad square(int cell, const Rgba& rgba) {
        const float x0 = cell < 0 ? 0.0f : 4.0f + 6.0f * cell, y0 = cell < 0 ? 0.0f : 8.0f;
        const float size = cell < 0 ? 0.0f : 4.0f;
        const ColorRGBA color(rgba[0], rgba[1], rgba[2], rgba[3]);
        SpriteQuad quad;
        quad.tl = {Vec3(x0, y0 + size, 0), color, TexCoord(0, 0)};
        quad.bl = {Vec3(x0, y0, 0), color, TexCoord(0, 1)};
        quad.tr = {Vec3(x0 + size, y0 + size, 0), color, TexCoord(1, 0)};
        quad.br = {Vec3(x0 + size, y0, 0), color, TexCoord(1, 1)};
        return quad;
    }

    void add(const std::vector<SpriteQuad>& quads, GLuint texture, bool skip = false) {
        commands.push_back(std::make_unique<QuadCommand>());
        QuadCommand* command = commands.back().get();
        command->init(0.0f, texture, state, BlendFunc::NO_BLEND, quads.data(), static_cast<std::ptrdiff_t>(quads.size()),
                      identity, 0);
        command->setSkipBatching(skip);
        renderer->addCommand(command);
    }

    void render() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->render();
    }

    void expectCell(int cell, const Rgba& expected) {
        const Rgba actual = readPixel(6 + 6 * cell, 10);
        EXPECT_EQ(actual, expected) << "cell " << cell;
    }

    Renderer* renderer = nullptr;
    GLProgramState* state = nullptr;
    std::array<GLuint, 2> textures{};
    Mat4 identity;
    std::vector<std::unique_ptr<QuadCommand>> commands;
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kCyan{0, 255, 255, 255};
const Rgba kMagenta{255, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kNone{0, 0, 0, 0};

// The quads of a batch whose mapped buffer lost its contents are made again:
// batches that start at a list's first command, after a command with no
// quads, in the middle of a command larger than the vertex array and at a
// command that skips batching all draw what they would have drawn.
TEST_F(RendererLostBufferTest, ABatchWhoseBufferWasLostIsDrawnFromItsCommandsAgain) {
    const std::vector<SpriteQuad> first{square(0, kRed)};
    const std::vector<SpriteQuad> none;
    const std::vector<SpriteQuad> three{square(1, kGreen), square(2, kBlue), square(3, kYellow)};
    // Larger than the array: it starts a batch of its own, which it fills;
    // its last quads start the next.
    const size_t full = static_cast<size_t>(Renderer::MAX_QUADS);
    std::vector<SpriteQuad> large(full + 2, square(-1, kNone));
    large[0] = square(4, kCyan);
    large[full - 1] = square(5, kMagenta);
    large[full] = square(6, kWhite);
    const std::vector<SpriteQuad> after{square(7, kGreen)};
    const std::vector<SpriteQuad> alone{square(8, kBlue)};

    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "contents lost" : "contents kept");
        commands.clear();
        add(first, textures[0]);
        add(none, textures[0]);
        add(three, textures[1]);
        add(large, textures[0]);
        add(after, textures[0]);
        add(alone, textures[1], true);
        g_loseContents = lose;
        g_lostUnmaps = 0;
        renderer->clearDrawStats();
        render();
        g_loseContents = false;
        // Four batches, each mapped and, when lost, each lost.
        EXPECT_EQ(g_lostUnmaps, lose ? 4 : 0);
        EXPECT_EQ(renderer->getDrawnBatches(), 5);
        EXPECT_EQ(renderer->getDrawnVertices(), 6 * (Renderer::MAX_QUADS + 2 + 6));
        expectCell(0, kRed);
        expectCell(1, kGreen);
        expectCell(2, kBlue);
        expectCell(3, kYellow);
        expectCell(4, kCyan);
        expectCell(5, kMagenta);
        expectCell(6, kWhite);
        expectCell(7, kGreen);
        expectCell(8, kBlue);
    }
}

// Runs of opaque white quads draw with a colourless program; a lost batch
// made again keeps each run's choice, and the cells are what the colour
// program draws.
TEST_F(RendererLostBufferTest, LostBatchesOfWhiteQuadsDrawAsTheColourProgramDoes) {
    const std::vector<SpriteQuad> white{square(0, kWhite), square(1, kWhite)};
    const std::vector<SpriteQuad> red{square(2, kRed)};
    const size_t full = static_cast<size_t>(Renderer::MAX_QUADS);
    std::vector<SpriteQuad> large(full + 2, square(-1, kWhite));
    large[0] = square(4, kWhite);
    large[full] = square(6, kMagenta);
    for (bool lose : {false, true}) {
        for (bool shortcut : {false, true}) {
            SCOPED_TRACE(std::string(lose ? "contents lost" : "contents kept") + (shortcut ? ", shortcut" : ""));
            Renderer::setUntintedShortcutEnabled(shortcut);
            commands.clear();
            add(white, textures[0]);
            add(red, textures[1]);
            add(large, textures[0]);
            g_loseContents = lose;
            g_lostUnmaps = 0;
            render();
            g_loseContents = false;
            Renderer::setUntintedShortcutEnabled(true);
            EXPECT_EQ(g_lostUnmaps, lose ? 3 : 0);
            expectCell(0, kWhite);
            expectCell(1, kWhite);
            expectCell(2, kRed);
            expectCell(3, kNone);
            expectCell(4, kWhite);
            expectCell(6, kMagenta);
        }
    }
}

}  // namespace
}  // namespace tessel
