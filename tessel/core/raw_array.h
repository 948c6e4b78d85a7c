#pragma once

#include <cstdint>

namespace tessel {

// A growable array of pointer-sized values without reference counting (the
// tile-map layer keeps its sorted atlas indices in one). Items 0 to
// count - 1 are live; growth is by doubling, removals keep the order.
struct RawArray {
    std::int64_t count = 0;
    std::int64_t capacity = 0;
    std::intptr_t* items = nullptr;
};

// Capacity 0 means 7. Items start uninitialised. Null when memory runs out
// (the capacity may come from a file's dimensions).
RawArray* rawArrayNew(std::int64_t capacity);
// Nothing for null; otherwise frees the items and the array.
void rawArrayFree(RawArray* array);
// Stores the value at the index, moving later items up by one. The capacity
// doubles first when count + 1 reaches it, so the array is never full.
// Returns false (array unchanged) when memory runs out.
bool rawArrayInsertAt(RawArray* array, std::intptr_t value, std::int64_t index);
// Removes the item at the index; later items move down by one.
void rawArrayRemoveAt(RawArray* array, std::int64_t index);

}  // namespace tessel
