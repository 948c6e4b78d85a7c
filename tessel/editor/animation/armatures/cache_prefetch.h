#pragma once

#include <cstddef>

namespace studio {

// Brings the cache lines holding bytes [offset, offset + size) of an object
// into the cache ahead of use, by reading one byte of each. A prefetch hint
// would not wait, but after the driver's drawing has gone through the caches
// (and their address translations) most such hints were measured to leave
// the lines cold; plain reads are not dropped, and independent ones overlap.
// The range must lie inside the object.
inline void touchBytes(const void* object, std::size_t offset, std::size_t size) {
    const volatile char* begin = static_cast<const volatile char*>(object) + offset;
    for (std::size_t at = 0; at < size; at += 64) static_cast<void>(begin[at]);
    static_cast<void>(begin[size - 1]);
}

inline void touchByte(const void* object) { static_cast<void>(*static_cast<const volatile char*>(object)); }

// A hint for the same lines, which does not wait: where the work between the
// hint and the use is short (the drawing), waiting for the reads costs more
// than the hints that come to nothing.
inline void prefetchBytes(const void* object, std::size_t offset, std::size_t size) {
    const char* begin = static_cast<const char*>(object) + offset;
    for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(begin + at);
    __builtin_prefetch(begin + size - 1);
}

// The first bytes of a key-frame record (FrameData): the pose, its tween
// flag and display index, which every armature step reads.
constexpr std::size_t kPoseRecordBytes = 96;

inline void touchPoseRecord(const void* record) {
    if (record) touchBytes(record, 0, kPoseRecordBytes);
}

}  // namespace studio
