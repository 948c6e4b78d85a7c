#pragma once

#include <cstddef>

namespace tessel {

class Node;

// Asks the cache for what a frame reads and writes of the node: its first
// lines and its per-frame members up to `bytesPastNode` bytes past the end of
// the node's own members, where a subclass's per-frame members lie. Loops
// over many nodes call it a few nodes ahead, so their memory arrives in time.
void prefetchNodeForFrame(const Node* node, std::size_t bytesPastNode);

}  // namespace tessel
