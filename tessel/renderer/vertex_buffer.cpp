#include "tessel/renderer/vertex_buffer.h"

#include <new>

namespace tessel {

namespace {

// The part of [begin, begin + count) that lies inside [0, total): the
// clamped begin and the count that fits (0 or less: nothing to write).
void clampRange(int total, int& count, int& begin) {
    if (begin < 0) begin = 0;
    if (begin + static_cast<long long>(count) > total) count = total - begin;
}

void deleteBuffer(GLuint& name) {
    if (name != 0 && glIsBuffer(name)) {
        glDeleteBuffers(1, &name);
        name = 0;
    }
}

}  // namespace

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexCount, GLenum usage) {
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (buffer && buffer->init(sizePerVertex, vertexCount, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool VertexBuffer::init(int sizePerVertex, int vertexCount, GLenum usage) {
    // A negative size would leave a buffer without storage that still
    // reports success; refuse it like a zero one.
    if (sizePerVertex <= 0 || vertexCount <= 0) return false;
    _sizePerVertex = sizePerVertex;
    _vertexCount = vertexCount;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_sizePerVertex) * _vertexCount, nullptr, _usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

VertexBuffer::~VertexBuffer() { deleteBuffer(_vbo); }

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin) {
    if (!vertices || count < 1) return false;
    clampRange(_vertexCount, count, begin);
    // A begin at or past the end leaves nothing to write; GL would reject a
    // negative size, so the call is skipped rather than made.
    if (count > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(begin) * _sizePerVertex,
                        static_cast<GLsizeiptr>(count) * _sizePerVertex, vertices);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int indexCount, GLenum usage) {
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer && buffer->init(type, indexCount, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

bool IndexBuffer::init(IndexType type, int indexCount, GLenum usage) {
    if (indexCount < 1) return false;
    _type = type;
    _indexCount = indexCount;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * _indexCount, nullptr,
                 _usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

IndexBuffer::~IndexBuffer() { deleteBuffer(_vbo); }

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (!indices || count < 1) return false;
    clampRange(_indexCount, count, begin);
    if (count > 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(begin) * getSizePerIndex(),
                        static_cast<GLsizeiptr>(count) * getSizePerIndex(), indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    return true;
}

}  // namespace tessel
