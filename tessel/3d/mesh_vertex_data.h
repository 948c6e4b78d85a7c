#pragma once

#include <string>
#include <vector>

#include "tessel/3d/bundle3d_data.h"
#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/math/aabb.h"

#include <GLES2/gl2.h>

namespace tessel {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;
class VertexData;

// One part of a mesh on the GPU: its 16-bit index buffer, box and id.
class MeshIndexData : public Ref {
public:
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& aabb);
    ~MeshIndexData() override;

    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    VertexBuffer* getVertexBuffer() const;
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    const std::string& getId() const { return _id; }
    GLenum getPrimitiveType() const { return _primitiveType; }

protected:
    MeshIndexData() = default;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;  // owns this one
    AABB _aabb;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

// A loaded mesh on the GPU: one vertex buffer with its attribute layout and
// one index data per part.
class MeshVertexData : public Ref {
public:
    // Null for a mesh without vertices or whose buffers cannot be made.
    static MeshVertexData* create(const MeshData& meshData);
    ~MeshVertexData() override;

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    size_t getMeshIndexDataCount() const { return _indexDatas.size(); }
    MeshIndexData* getMeshIndexDataByIndex(size_t index) const;
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    bool hasVertexAttrib(int attribute) const;
    const std::vector<MeshVertexAttribute>& getAttributes() const { return _attributes; }
    int getSizePerVertex() const;

protected:
    MeshVertexData() = default;

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexDatas;
    std::vector<MeshVertexAttribute> _attributes;
};

}  // namespace tessel
