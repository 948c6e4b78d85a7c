/*
 * Holds an owned byte block obtained from malloc, together with its size. Copying makes a fresh
 * malloc'd copy through copy(), while moving hands the pointer over and leaves the source empty.
 * fastSet adopts a caller's block without copying, and takeBuffer gives the block away so the
 * caller must free it. Every release goes through clear(), which calls free, so each block held
 * must come from malloc.
 */
#include "tessel/core/data.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tessel {

// A shared empty instance with no bytes and size 0.
const Data Data::Null;

Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept
    : _bytes(std::exchange(other._bytes, nullptr)), _size(std::exchange(other._size, 0)) {}

Data::~Data() { clear(); }

Data& Data::operator=(const Data& other) {
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = std::exchange(other._bytes, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

// An empty source, a null pointer or a failed allocation leaves the object empty instead of
// keeping the old bytes.
void Data::copy(const unsigned char* bytes, ssize_t size) {
    // Copy before releasing: the source may lie inside the held block.
    unsigned char* block = nullptr;
    if (size > 0 && bytes != nullptr) {
        block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (block) std::memcpy(block, bytes, static_cast<size_t>(size));
    }
    clear();
    if (!block) return;
    _bytes = block;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Passing the block already held keeps it rather than freeing it; any other block replaces it
    // after the old one is freed.
    if (bytes != _bytes) clear();
    _bytes = bytes;
    // A null block or a non-positive size is recorded as size 0.
    _size = bytes && size > 0 ? size : 0;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
    // Afterwards the object is empty and the caller owns the returned block.
    if (size) *size = _size;
    _size = 0;
    return std::exchange(_bytes, nullptr);
}

}  // namespace tessel
