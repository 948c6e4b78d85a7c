/*
 * Manages RefArray storage with calloc and realloc so that each live slot holds one reference.
 * Append retains. Removal, RemoveAll and Free release, with Free also freeing the buffer and the
 * record. Growth always goes through doubling.
 */
#include "tessel/core/ref_array.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tessel {

namespace {
constexpr std::int64_t kDefaultCapacity = 7;

// On failure realloc leaves the old buffer in place, so items and capacity stay untouched.
bool resizeItems(RefArray* array, std::int64_t capacity) {
    void* grown = std::realloc(array->items, static_cast<std::size_t>(capacity) * sizeof(Ref*));
    if (!grown) return false;
    array->items = static_cast<Ref**>(grown);
    array->capacity = capacity;
    return true;
}
}  // namespace

RefArray* refArrayNew(std::int64_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    auto* array = new (std::nothrow) RefArray();
    if (!array) return nullptr;
    array->items = static_cast<Ref**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(Ref*)));
    if (!array->items) {
        delete array;
        return nullptr;
    }
    array->capacity = capacity;
    return array;
}

void refArrayFree(RefArray*& array) {
    if (!array) return;
    refArrayRemoveAll(array);
    std::free(array->items);
    delete array;
    array = nullptr;
}

void refArrayRemoveAll(RefArray* array) {
    // Count down before each release so a destructor that looks at the
    // array never sees a dangling item.
    while (array->count > 0) {
        Ref* object = array->items[--array->count];
        if (object) object->release();
    }
}

bool refArrayDoubleCapacity(RefArray* array) {
    // A zero capacity would stay zero when doubled, so it restarts at 7.
    return resizeItems(array, array->capacity > 0 ? array->capacity * 2 : kDefaultCapacity);
}

bool refArrayEnsureExtraCapacity(RefArray* array, std::int64_t extra) {
    // Doubling repeats as needed. With capacity 7, count 7 and extra 20, it grows to 14, then 28,
    // and stops because 28 >= 27.
    while (array->capacity < array->count + extra)
        if (!refArrayDoubleCapacity(array)) return false;
    return true;
}

std::int64_t refArrayIndexOf(const RefArray* array, const Ref* object) {
    for (std::int64_t i = 0; i < array->count; ++i)
        if (array->items[i] == object) return i;
    return -1;
}

bool refArrayContains(const RefArray* array, const Ref* object) {
    return refArrayIndexOf(array, object) != -1;
}

void refArrayAppend(RefArray* array, Ref* object) {
    // A failed growth aborts rather than writing past the buffer.
    if (array->count == array->capacity && !refArrayDoubleCapacity(array)) std::abort();
    // The retain happens before the store, so the slot's reference exists as soon as the item is
    // visible.
    object->retain();
    array->items[array->count++] = object;
}

void refArrayRemoveAt(RefArray* array, std::int64_t index, bool release) {
    assert(index >= 0 && index < array->count);
    // The pointer is read before memmove overwrites its slot.
    Ref* object = array->items[index];
    --array->count;
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<std::size_t>(array->count - index) * sizeof(Ref*));
    // Releasing after the shift means a destructor run here sees the array already consistent.
    if (release && object) object->release();
}

}  // namespace tessel
