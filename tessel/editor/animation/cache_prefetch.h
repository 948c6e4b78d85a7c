#pragma once

#include <cstddef>

namespace studio {

// Asks the cache for the lines holding bytes [offset, offset + size) of the
// object at `object`, for reading (write 0) or writing (write 1). A hint
// only: nothing is read, so any address (even of another type) is safe.
template <int Write = 0>
inline void prefetchBytes(const void* object, std::size_t offset, std::size_t size) {
    const char* begin = static_cast<const char*>(object) + offset;
    for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(begin + at, Write);
    __builtin_prefetch(begin + size - 1, Write);
}

// A pose record's first bytes: the fields the armature step goes through
// (a key frame's pose, its tween flag and display index).
inline void prefetchRecord(const void* record, int write) {
    constexpr std::size_t kPoseBytes = 96;
    if (!record) return;
    if (write) {
        prefetchBytes<1>(record, 0, kPoseBytes);
    } else {
        prefetchBytes<0>(record, 0, kPoseBytes);
    }
}

}  // namespace studio
