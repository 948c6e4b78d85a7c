/*
 * Tests VertexBuffer, IndexBuffer and VertexData against the test GL, using the call counter to
 * see each GL call. Creation refuses empty or negative sizes, sizes the buffer to count × element
 * size and leaves the binding at 0. Updates are clamped to the buffer and written with
 * glBufferSubData, and clearing the autorelease pool deletes the GL buffer. VertexData keeps one
 * retained buffer per semantic. SetUp resets the counter so each test sees only its own calls, and
 * TearDown drains the autorelease pool.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/gl_fixture.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/vertex_buffer.h"
#include "tessel/renderer/vertex_data.h"

namespace tessel {
namespace {

using test::GLCall;
using test::GLCallCounter;

class VertexBufferTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        GLCallCounter::reset();
    }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        GLTest::TearDown();
    }

    // The (offset, size) of the buffer writes since the last reset.
    static std::vector<std::array<int64_t, 2>> subDataWrites() {
        std::vector<std::array<int64_t, 2>> writes;
        for (const GLCall& call : GLCallCounter::calls()) {
            if (call.name == "glBufferSubData") writes.push_back({call.args[1], call.args[2]});
        }
        return writes;
    }

    static GLint boundBuffer(GLenum binding) {
        // Starts at -1 so a query that writes nothing cannot pass for the expected 0.
        GLint name = -1;
        glGetIntegerv(binding, &name);
        return name;
    }
};

TEST_F(VertexBufferTest, CreationRefusesEmptySizes) {
    EXPECT_EQ(VertexBuffer::create(0, 10, GL_STATIC_DRAW), nullptr);
    EXPECT_EQ(VertexBuffer::create(12, 0, GL_STATIC_DRAW), nullptr);
    EXPECT_EQ(VertexBuffer::create(-12, 4, GL_STATIC_DRAW), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0, GL_STATIC_DRAW), nullptr);
    // The refused sizes allocate nothing at all on the GL side.
    EXPECT_EQ(GLCallCounter::count("glBufferData"), 0);
}

TEST_F(VertexBufferTest, CreationSizesTheGLBufferAndUnbinds) {
    VertexBuffer* vertices = VertexBuffer::create(12, 5, GL_DYNAMIC_DRAW);
    ASSERT_NE(vertices, nullptr);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6, GL_STATIC_DRAW);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getSizePerIndex(), 4);
    EXPECT_EQ(indices->getIndexNumber(), 6);
    EXPECT_TRUE(glIsBuffer(vertices->getVBO()));
    EXPECT_TRUE(glIsBuffer(indices->getVBO()));

    const auto& calls = GLCallCounter::calls();
    std::vector<std::vector<int64_t>> sizes;
    for (const GLCall& call : calls) {
        if (call.name == "glBufferData") sizes.push_back(call.args);
    }
    ASSERT_EQ(sizes.size(), 2u);
    // 12 bytes × 5 vertices gives 60, and 4 bytes × 6 indices gives 24; the 0 is the null data
    // pointer, which allocates without filling.
    EXPECT_EQ(sizes[0], (std::vector<int64_t>{GL_ARRAY_BUFFER, 60, 0, GL_DYNAMIC_DRAW}));
    EXPECT_EQ(sizes[1], (std::vector<int64_t>{GL_ELEMENT_ARRAY_BUFFER, 24, 0, GL_STATIC_DRAW}));
    EXPECT_EQ(boundBuffer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VertexBufferTest, UpdatesAreClampedToTheBuffer) {
    VertexBuffer* buffer = VertexBuffer::create(8, 12, GL_DYNAMIC_DRAW);
    ASSERT_NE(buffer, nullptr);
    std::vector<uint8_t> data(8 * 20, 0xAB);

    struct Case {
        int count;
        int begin;
        bool result;
        std::vector<std::array<int64_t, 2>> writes;
    };
    // Counts and begins are in vertices of 8 bytes; e.g. 10 from 5 in a 12-vertex buffer keeps 7,
    // written as 56 bytes at offset 40.
    const Case cases[] = {
        {10, 5, true, {{5 * 8, 7 * 8}}},  // cut at the end
        {4, -3, true, {{0, 4 * 8}}},      // a negative begin counts as 0
        {3, 12, true, {}},                // begins at the end: nothing
        {3, 40, true, {}},                // begins beyond the end: nothing
        {0, 0, false, {}},
        {12, 0, true, {{0, 12 * 8}}},
    };
    // The counter is reset per case so each case's writes are checked alone; a count of 0 returns
    // false and writes nothing.
    for (const Case& c : cases) {
        GLCallCounter::reset();
        EXPECT_EQ(buffer->updateVertices(data.data(), c.count, c.begin), c.result) << c.count << "@" << c.begin;
        EXPECT_EQ(subDataWrites(), c.writes) << c.count << "@" << c.begin;
        EXPECT_EQ(boundBuffer(GL_ARRAY_BUFFER_BINDING), 0);
    }
    // A null source is refused even for a count that fits.
    EXPECT_FALSE(buffer->updateVertices(nullptr, 3, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexBufferTest, IndexUpdatesUseTheIndexSize) {
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6, GL_STATIC_DRAW);
    ASSERT_NE(buffer, nullptr);
    const uint16_t indices[] = {0, 1, 2, 3, 2, 1};
    GLCallCounter::reset();
    // Begin 2 at 2 bytes per index gives offset 4; of the 6 asked for, only 4 fit, so 8 bytes are
    // written.
    EXPECT_TRUE(buffer->updateIndices(indices, 6, 2));
    EXPECT_EQ(subDataWrites(), (std::vector<std::array<int64_t, 2>>{{4, 8}}));
    EXPECT_EQ(boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VertexBufferTest, DestructionDeletesTheGLBuffer) {
    VertexBuffer* buffer = VertexBuffer::create(4, 4, GL_STATIC_DRAW);
    ASSERT_NE(buffer, nullptr);
    const GLuint name = buffer->getVBO();
    // The pool holds the only reference created here, so clearing it destroys the buffer.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(VertexBufferTest, VertexDataRetainsOneBufferPerSemantic) {
    VertexData* data = VertexData::create();
    VertexBuffer* first = VertexBuffer::create(12, 3, GL_STATIC_DRAW);
    VertexBuffer* second = VertexBuffer::create(12, 3, GL_STATIC_DRAW);
    ASSERT_TRUE(data && first && second);
    // Extra references keep data and first alive past the pool clear below.
    data->retain();
    first->retain();

    StreamDescription position;
    position.semantic = 0;
    position.size = 3;
    EXPECT_FALSE(data->setStream(nullptr, position));
    EXPECT_TRUE(data->setStream(first, position));
    // The same buffer set a second time leaves its count unchanged.
    EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's, the data's
    // The same buffer again keeps it alive.
    EXPECT_TRUE(data->setStream(first, position));
    EXPECT_EQ(first->getReferenceCount(), 3u);
    // Another buffer for the semantic releases the first.
    position.offset = 4;
    EXPECT_TRUE(data->setStream(second, position));
    // Back to 2, ours and the pool's, once the data holds second instead.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    ASSERT_NE(data->getStream(0), nullptr);
    EXPECT_EQ(data->getStream(0)->buffer, second);
    EXPECT_EQ(data->getStream(0)->attribute.offset, 4);
    // Semantic 1 was never set, so it has no stream.
    EXPECT_EQ(data->getStream(1), nullptr);

    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(second->getReferenceCount(), 1u);  // only the data holds it
    // These release calls balance the two retains above.
    data->release();
    first->release();
}

}  // namespace
}  // namespace tessel
