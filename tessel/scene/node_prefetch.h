#pragma once

#include <cstddef>

#include "tessel/scene/node.h"

namespace tessel {

// Asks the cache for what a frame reads and writes of the node: its first
// lines and its per-frame members up to `bytesPastNode` bytes past the end of
// the node's own members, where a subclass's per-frame members lie. Loops
// over many nodes call it a few nodes ahead, so their memory arrives in time.
// Inline: the offsets are constants, so the loops unroll into a few
// prefetch instructions.
inline void prefetchNodeForFrame(const Node* node, std::size_t bytesPastNode) {
    const char* self = reinterpret_cast<const char*>(node);
    // The members before the z scale are the ones the frame of a node
    // without rotation or skew reads; turning nodes read one line more.
    for (const char* p = self; p < reinterpret_cast<const char*>(&node->_scaleZ); p += kCacheLineBytes) {
        __builtin_prefetch(p);
    }
    // A plain node's visit writes its model-view but leaves its
    // node-to-parent matrix, the line before, unbuilt.
    const char* end = self + sizeof(Node) + bytesPastNode;
    for (const char* p = reinterpret_cast<const char*>(&node->_modelViewTransform); p < end; p += kCacheLineBytes) {
        __builtin_prefetch(p, 1);
    }
    __builtin_prefetch(end - 1, 1);
}

}  // namespace tessel
