/*
 * Allocates, grows and frees RawArray buffers of intptr_t with malloc and realloc, keeping count
 * below capacity.
 */
#include "tessel/core/raw_array.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tessel {

namespace {
constexpr std::int64_t kDefaultCapacity = 7;
// The size limit is halved so that capacity times sizeof(intptr_t) stays within size_t even after
// one doubling.
constexpr std::int64_t kMaxCapacity =
    static_cast<std::int64_t>(std::numeric_limits<std::size_t>::max() / sizeof(std::intptr_t) / 2);
}  // namespace

RawArray* rawArrayNew(std::int64_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    if (capacity > kMaxCapacity) return nullptr;
    auto* array = new (std::nothrow) RawArray();
    if (!array) return nullptr;
    array->items = static_cast<std::intptr_t*>(
        std::malloc(static_cast<std::size_t>(capacity) * sizeof(std::intptr_t)));
    if (!array->items) {
        delete array;
        return nullptr;
    }
    array->capacity = capacity;
    return array;
}

void rawArrayFree(RawArray* array) {
    if (!array) return;
    array->count = 0;
    std::free(array->items);
    delete array;
}

bool rawArrayInsertAt(RawArray* array, std::intptr_t value, std::int64_t index) {
    assert(index >= 0 && index <= array->count);
    // Growth happens one slot early. With capacity 7 the insert made at count 6 doubles to 14
    // before storing, so count stays below capacity.
    if (array->count + 1 == array->capacity) {
        // Doubling past kMaxCapacity could overflow the byte size, so the insert fails instead and
        // the array is left unchanged.
        if (array->capacity > kMaxCapacity / 2) return false;
        std::int64_t doubled = array->capacity * 2;
        void* grown = std::realloc(array->items, static_cast<std::size_t>(doubled) * sizeof(std::intptr_t));
        if (!grown) return false;
        array->items = static_cast<std::intptr_t*>(grown);
        array->capacity = doubled;
    }
    // memmove because the ranges overlap; inserting at index == count moves zero items.
    std::memmove(array->items + index + 1, array->items + index,
                 static_cast<std::size_t>(array->count - index) * sizeof(std::intptr_t));
    array->items[index] = value;
    ++array->count;
    return true;
}

void rawArrayRemoveAt(RawArray* array, std::int64_t index) {
    assert(index >= 0 && index < array->count);
    // Count drops first, so count - index is exactly the number of items after the removed one.
    --array->count;
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<std::size_t>(array->count - index) * sizeof(std::intptr_t));
}

}  // namespace tessel
