/*
 * Uploads a loaded mesh to GPU buffers: one vertex buffer with a stream per attribute, and for
 * each part a 16-bit index buffer wrapped in an index data with its id and box. create checks each
 * part's indices against the vertex count before uploading, so a bad part draws nothing instead of
 * reading past the buffer. Each index data points back to its vertex data without retaining it,
 * while the vertex data holds the index datas in its Vector. Lookups by position or id walk that
 * list.
 */
#include "tessel/3d/mesh_vertex_data.h"

#include <new>

#include "tessel/3d/bundle3d.h"
#include "tessel/core/log.h"
#include "tessel/renderer/vertex_buffer.h"
#include "tessel/renderer/vertex_data.h"

namespace tessel {

// The index buffer is retained here and released in the destructor. The vertex data pointer is
// kept without a retain.
MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                     const AABB& aabb) {
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data) return nullptr;
    data->_id = id;
    data->_vertexData = vertexData;
    data->_indexBuffer = indexBuffer;
    safeRetain(indexBuffer);
    data->_aabb = aabb;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData() { safeRelease(_indexBuffer); }

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

MeshVertexData* MeshVertexData::create(const MeshData& meshData) {
    const int stride = meshData.getPerVertexSize();
    // The stride is in bytes and the vertices are counted in floats. A stride of 32 gives 8
    // floats, so 80 floats make 10 vertices. A stride under 4 gives zero, and the mesh is skipped.
    const size_t floatsPerVertex = stride > 0 ? static_cast<size_t>(stride / 4) : 0;
    const size_t vertexCount = floatsPerVertex ? meshData.vertices.size() / floatsPerVertex : 0;
    if (vertexCount == 0) {
        // Nothing to draw, and no buffer to draw it from.
        log("MeshVertexData: a mesh without vertices is skipped");
        return nullptr;
    }
    auto* data = new (std::nothrow) MeshVertexData();
    if (!data) return nullptr;
    data->autorelease();
    data->_vertexBuffer = VertexBuffer::create(stride, static_cast<int>(vertexCount), GL_STATIC_DRAW);
    data->_vertexData = VertexData::create();
    if (!data->_vertexBuffer || !data->_vertexData) {
        // Cleared before returning, so the destructor of the autoreleased object does not release
        // buffers this object has not retained yet.
        data->_vertexBuffer = nullptr;
        data->_vertexData = nullptr;
        return nullptr;
    }
    data->_vertexBuffer->retain();
    data->_vertexData->retain();

    // Attributes sit back to back in each vertex, so each stream's offset is the sum of the byte
    // sizes before it.
    int offset = 0;
    for (const MeshVertexAttribute& a : meshData.attributes) {
        StreamDescription stream;
        stream.normalize = false;
        stream.offset = offset;
        stream.semantic = a.attribute;
        stream.type = static_cast<int>(a.type);
        stream.size = a.size;
        data->_vertexData->setStream(data->_vertexBuffer, stream);
        offset += a.byteSize;
    }
    data->_attributes = meshData.attributes;
    data->_vertexBuffer->updateVertices(meshData.vertices.data(), static_cast<int>(vertexCount), 0);

    // Stored boxes are used only when there is exactly one per part; otherwise each box is
    // computed from the part's vertices.
    const bool storedBoxes = meshData.partBoxes.size() == meshData.partIndices.size();
    for (size_t i = 0; i < meshData.partIndices.size(); ++i) {
        const std::vector<uint16_t>* indices = &meshData.partIndices[i];
        // An index past the vertices would have GL read beyond the buffer.
        static const std::vector<uint16_t> kNoIndices;
        for (uint16_t index : *indices) {
            if (index >= vertexCount) {
                log("MeshVertexData: part %zu names vertex %u of %zu; it is left empty", i, index, vertexCount);
                // The whole part is emptied, not just the bad index, and the scan stops at the
                // first one found.
                indices = &kNoIndices;
                break;
            }
        }
        // An empty part keeps its place (and its empty box) without a buffer.
        IndexBuffer* buffer = nullptr;
        if (!indices->empty()) {
            buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                         static_cast<int>(indices->size()), GL_STATIC_DRAW);
            // A part whose buffer cannot be made is left out of the list, so each later part sits
            // one position earlier.
            if (!buffer) continue;
            buffer->updateIndices(indices->data(), static_cast<int>(indices->size()), 0);
        }
        const std::string id = i < meshData.partIds.size() ? meshData.partIds[i] : std::string();
        const AABB box =
            storedBoxes ? meshData.partBoxes[i] : Bundle3D::calculateAABB(meshData.vertices, stride, *indices);
        data->_indexDatas.pushBack(MeshIndexData::create(id, data, buffer, box));
    }
    return data;
}

MeshVertexData::~MeshVertexData() {
    safeRelease(_vertexData);
    safeRelease(_vertexBuffer);
}

MeshIndexData* MeshVertexData::getMeshIndexDataByIndex(size_t index) const {
    return index < _indexDatas.size() ? _indexDatas.at(index) : nullptr;
}

// A linear search that returns the first part with that id. Parts given no id carry an empty one
// and match an empty query.
MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const {
    for (MeshIndexData* data : _indexDatas) {
        if (data->getId() == id) return data;
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attribute) const {
    for (const MeshVertexAttribute& a : _attributes) {
        if (a.attribute == attribute) return true;
    }
    return false;
}

int MeshVertexData::getSizePerVertex() const { return _vertexBuffer ? _vertexBuffer->getSizePerVertex() : 0; }

}  // namespace tessel
