#pragma once

#include <cstdint>

#include "tessel/core/ref.h"

namespace tessel {

// A cheap growable array of engine objects for the scheduler's and the action
// manager's per-target lists. Items 0 to count - 1 are live and each holds one
// reference. Growth is by doubling; removals keep the order of the rest.
struct RefArray {
    std::int64_t count = 0;
    std::int64_t capacity = 0;
    Ref** items = nullptr;
};

// Capacity 0 means 7. Items start zero-filled. Null when memory runs out.
RefArray* refArrayNew(std::int64_t capacity);
// Releases what is left, frees the array and nulls the owner's pointer.
void refArrayFree(RefArray*& array);
// Releases the items last to first; count becomes 0.
void refArrayRemoveAll(RefArray* array);
// Returns false (array unchanged) when memory runs out.
bool refArrayDoubleCapacity(RefArray* array);
// Doubles until capacity >= count + extra.
bool refArrayEnsureExtraCapacity(RefArray* array, std::int64_t extra);
// First index holding the object, or -1.
std::int64_t refArrayIndexOf(const RefArray* array, const Ref* object);
bool refArrayContains(const RefArray* array, const Ref* object);
// Retains and appends. Callers make room first; a full array grows here
// rather than being overrun.
void refArrayAppend(RefArray* array, Ref* object);
// Removes the item at the index, releasing it when `release` is set; later
// items move down by one.
void refArrayRemoveAt(RefArray* array, std::int64_t index, bool release);

}  // namespace tessel
