#pragma once

#include <GLES2/gl2.h>

#include "tessel/core/ref.h"

namespace tessel {

// One GL array buffer of a fixed vertex size and count, created at its final
// size and written in place. Every operation leaves GL_ARRAY_BUFFER unbound.
class VertexBuffer : public Ref {
public:
    // Null when the vertex size or count is not positive.
    static VertexBuffer* create(int sizePerVertex, int vertexCount, GLenum usage = GL_STATIC_DRAW);

    ~VertexBuffer() override;

    // Writes `count` vertices from `begin`: a negative begin counts as 0 and
    // the count is cut to what fits. False for null data or a count below 1.
    bool updateVertices(const void* vertices, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexCount; }
    GLuint getVBO() const { return _vbo; }
    GLenum getUsage() const { return _usage; }

protected:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexCount, GLenum usage);

private:
    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexCount = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

// One GL element buffer of 16- or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType : int {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // Null when the index count is below 1.
    static IndexBuffer* create(IndexType type, int indexCount, GLenum usage = GL_STATIC_DRAW);

    ~IndexBuffer() override;

    // As VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    // 4 for 32-bit indices, else 2.
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_UINT_32 ? 4 : 2; }
    int getIndexNumber() const { return _indexCount; }
    GLuint getVBO() const { return _vbo; }

protected:
    IndexBuffer() = default;
    bool init(IndexType type, int indexCount, GLenum usage);

private:
    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexCount = 0;
    GLenum _usage = GL_STATIC_DRAW;
};

}  // namespace tessel
