/*
 * Tests MeshCommand's flags, batching, render-state handling and matrix palette upload, each run
 * twice: with vertex array objects reported unsupported and with them supported. SetUp builds one
 * program state for the skinned position/texture shader, plus a three-vertex buffer and a
 * three-index buffer. Every command made by mesh() shares these, so all of them compute the same
 * material id. GL calls are counted by GLCallCounter, which each test resets just before the part
 * it measures. TearDown releases the retained objects and drops the caches and the configuration,
 * so the next parameter starts from fresh singletons.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/configuration_override.h"
#include "support/headless_director.h"
#include "tessel/core/configuration.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/mesh_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_buffer.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;

// Mesh commands drawn by the director's renderer from real buffers, with and
// without vertex array objects.
class MeshCommandTest : public test::HeadlessDirectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // The VAO switch is set before anything else reads Configuration, and the assertion
        // confirms that it took effect.
        test::setVertexArrayObjectsSupported(GetParam());
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());
        renderer = director()->getRenderer();
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(SHADER_3D_SKINPOSITION_TEXTURE);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        // Retained so the fixture keeps it for the whole test; safeRelease in TearDown balances
        // this.
        state->retain();
        // 20-byte stride: three position floats (12 bytes), then two texture-coordinate floats at
        // offset 12 (12 + 8 = 20).
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        // Three vertices of 20 bytes and three 16-bit indices, matching the count 3 and
        // GL_UNSIGNED_SHORT passed in mesh().
        vertices = VertexBuffer::create(20, 3, GL_STATIC_DRAW);
        indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 3, GL_STATIC_DRAW);
        ASSERT_TRUE(vertices && indices);
        vertices->retain();
        indices->retain();
    }
    void TearDown() override {
        // Commands go first so that none outlives the state and buffers it points at.
        commands.clear();
        safeRelease(state);
        safeRelease(vertices);
        safeRelease(indices);
        // Drains autoreleased objects before the caches that created them are destroyed.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
        // The switch above must not outlive the test.
        Configuration::destroyInstance();
    }

    // Commands are owned by the commands vector. The material id is computed from the shared
    // state, VBOs and blend, so any two results compare equal. Transparency is applied last, after
    // init.
    MeshCommand* mesh(bool transparent = false) {
        commands.push_back(std::make_unique<MeshCommand>());
        MeshCommand* command = commands.back().get();
        command->init(0.0f, 0, state, BlendFunc::NO_BLEND, vertices->getVBO(), indices->getVBO(), GL_TRIANGLES,
                      GL_UNSIGNED_SHORT, 3, Mat4(), 0);
        command->computeMaterialId(0, state, vertices->getVBO(), indices->getVBO(), BlendFunc::NO_BLEND);
        command->setTransparent(transparent);
        return command;
    }

    // Counts the recorded calls to name whose first argument equals firstArg.
    static int callsOf(const std::string& name, int64_t firstArg) { return GLCallCounter::count(name, firstArg); }

    Renderer* renderer = nullptr;
    GLProgramState* state = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    std::vector<std::unique_ptr<MeshCommand>> commands;
};

TEST_P(MeshCommandTest, TransparencySkipsBatchingAndDepthWritesUnlessForced) {
    MeshCommand* command = mesh();
    EXPECT_TRUE(command->is3D());
    EXPECT_TRUE(command->isDepthWriteEnabled());
    // Transparency turns skip-batching on and depth writing off. Re-applying it after an explicit
    // setDepthWriteEnabled(true) leaves depth writing on.
    command->setTransparent(true);
    EXPECT_TRUE(command->isSkipBatching());
    EXPECT_FALSE(command->isDepthWriteEnabled());
    command->setDepthWriteEnabled(true);
    command->setTransparent(true);
    EXPECT_TRUE(command->isDepthWriteEnabled());
}

TEST_P(MeshCommandTest, EqualMaterialsShareOneBatch) {
    MeshCommand* first = mesh();
    MeshCommand* second = mesh();
    EXPECT_EQ(first->getMaterialId(), second->getMaterialId());
    // Two frames, so that the second can show whether layout state carries over from the first.
    for (int frame = 0; frame < 2; ++frame) {
        GLCallCounter::reset();
        renderer->clearDrawStats();
        renderer->addCommand(first);
        renderer->addCommand(second);
        renderer->render();
        EXPECT_EQ(GLCallCounter::count("glDrawElements"), 2);
        EXPECT_EQ(renderer->getDrawnBatches(), 2);
        // Six vertices: two meshes of three indices each.
        EXPECT_EQ(renderer->getDrawnVertices(), 6);
        // The vertex layout is set once per batch; a vertex array object
        // keeps it from the first batch on.
        const int pointers = GLCallCounter::count("glVertexAttribPointer");
        if (GetParam()) {
            // With VAOs, the two attribute pointers are issued only in frame 0.
            EXPECT_EQ(pointers, frame == 0 ? 2 : 0) << "frame " << frame;
        } else {
            EXPECT_EQ(pointers, 2) << "frame " << frame;
        }
    }
    // Confirms that no GL error arose across both frames.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MeshCommandTest, ATransparentMeshIsDrawnAlone) {
    renderer->addCommand(mesh());
    renderer->addCommand(mesh(true));
    renderer->addCommand(mesh());
    GLCallCounter::reset();
    renderer->render();
    // One draw per mesh; the transparent one is kept out of the opaque batch.
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 3);
    // Opaque meshes first, in one batch: the pointers are set twice (one
    // batch, one lone draw) without a vertex array object.
    if (!GetParam()) {
        EXPECT_EQ(GLCallCounter::count("glVertexAttribPointer"), 4);
    }
}

TEST_P(MeshCommandTest, RenderStateIsAppliedOnlyWhereItDiffersAndRestored) {
    MeshCommand* command = mesh();
    command->setDepthTestEnabled(true);
    command->setDepthWriteEnabled(false);
    // GL is set to what the command wants for depth, with culling off, so the first execute finds
    // nothing to change.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    GLCallCounter::reset();
    command->execute();
    for (GLenum capability : {GL_CULL_FACE, GL_DEPTH_TEST}) {
        EXPECT_EQ(callsOf("glEnable", capability) + callsOf("glDisable", capability), 0) << capability;
    }
    EXPECT_EQ(GLCallCounter::count("glCullFace"), 0);
    EXPECT_EQ(GLCallCounter::count("glDepthMask"), 0);
    EXPECT_EQ(GLCallCounter::count("glDrawElements"), 1);

    // Culling front faces: enabled and set for the draw, put back after it.
    command->setCullFaceEnabled(true);
    command->setCullFace(GL_FRONT);
    GLCallCounter::reset();
    command->execute();
    // Culling is enabled for the draw and disabled again afterwards, and the mode is switched to
    // front and back again: one call each.
    EXPECT_EQ(callsOf("glEnable", GL_CULL_FACE), 1);
    EXPECT_EQ(callsOf("glDisable", GL_CULL_FACE), 1);
    EXPECT_EQ(callsOf("glCullFace", GL_FRONT), 1);
    EXPECT_EQ(callsOf("glCullFace", GL_BACK), 1);
    EXPECT_EQ(GLCallCounter::count("glDepthMask"), 0);
    // GL queries confirm that the prior cull state was restored.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint mode = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &mode);
    EXPECT_EQ(mode, GL_BACK);
    // Depth testing was turned on by this test and is turned off again here.
    glDisable(GL_DEPTH_TEST);
}

TEST_P(MeshCommandTest, ThePaletteIsSentOnlyWhenItHasRows) {
    GLProgram* program = state->getGLProgram();
    const GLint palette = program->getUniformLocation("u_matrixPalette");
    ASSERT_GE(palette, 0);
    // Six zeroed rows; the pointer is set first while the palette size is still zero.
    const std::array<Vec4, 6> rows{};
    MeshCommand* command = mesh();
    command->setMatrixPalette(rows.data());
    renderer->addCommand(command);
    GLCallCounter::reset();
    renderer->render();
    // A palette pointer with size zero sends no uniform.
    EXPECT_EQ(callsOf("glUniform4fv", palette), 0);

    command->setMatrixPaletteSize(6);
    // The same command is queued again for a second frame, now with six rows.
    renderer->addCommand(command);
    GLCallCounter::reset();
    renderer->render();
    EXPECT_EQ(callsOf("glUniform4fv", palette), 1);
}

INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, MeshCommandTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the instantiations WithoutVAO and WithVAO for parameter false
                             // and true.
                             return info.param ? std::string("WithVAO") : std::string("WithoutVAO");
                         });

}  // namespace
}  // namespace tessel
