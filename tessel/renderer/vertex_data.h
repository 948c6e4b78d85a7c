#pragma once

#include <GLES2/gl2.h>

#include <map>

#include "tessel/core/ref.h"

namespace tessel {

class VertexBuffer;

// Where one attribute lies inside the vertices of a buffer.
struct StreamDescription {
    bool normalize = false;
    int offset = 0;    // bytes from the start of a vertex
    int semantic = 0;  // the attribute slot (VertexAttribIndex)
    int type = GL_FLOAT;
    int size = 0;      // components
};

// The vertex streams of one mesh, by attribute slot: each stream is a buffer
// (retained) and where its attribute lies in it.
class VertexData : public Ref {
public:
    struct Stream {
        VertexBuffer* buffer = nullptr;
        StreamDescription attribute;
    };

    static VertexData* create();

    ~VertexData() override;

    // Adds or replaces the stream of the attribute's slot. False for a null
    // buffer.
    bool setStream(VertexBuffer* buffer, const StreamDescription& attribute);

    // Null when the slot has no stream.
    const Stream* getStream(int semantic) const;
    int getStreamCount() const { return static_cast<int>(_streams.size()); }
    const std::map<int, Stream>& getStreams() const { return _streams; }

protected:
    VertexData() = default;

private:
    std::map<int, Stream> _streams;
};

}  // namespace tessel
