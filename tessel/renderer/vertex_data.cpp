/*
 * Keeps one vertex stream per attribute slot, keyed by the description's semantic. Each stream
 * holds a retained buffer and where its attribute lies in it. setStream adds or replaces by slot
 * and releases a replaced buffer, and the destructor releases every buffer still held.
 */
#include "tessel/renderer/vertex_data.h"

#include <new>

#include "tessel/renderer/vertex_buffer.h"

namespace tessel {

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    if (data) data->autorelease();
    return data;
}

VertexData::~VertexData() {
    for (auto& entry : _streams) entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const StreamDescription& attribute) {
    if (!buffer) return false;
    // Retain first: the buffer may be the one it replaces.
    buffer->retain();
    auto found = _streams.find(attribute.semantic);
    if (found == _streams.end()) {
        _streams.emplace(attribute.semantic, Stream{buffer, attribute});
    } else {
        found->second.buffer->release();
        // Setting the same buffer again for a slot leaves its count unchanged, because it is
        // retained above and released here.
        found->second = Stream{buffer, attribute};
    }
    return true;
}

const VertexData::Stream* VertexData::getStream(int semantic) const {
    auto found = _streams.find(semantic);
    return found == _streams.end() ? nullptr : &found->second;
}

}  // namespace tessel
