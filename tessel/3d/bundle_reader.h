#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class Mat4;

// A cursor over a byte buffer it does not own.
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    void init(const char* buffer, int64_t length);

    // Copies up to count items. With too few bytes left it copies what is
    // there and counts a cut last item as read; callers that need whole
    // values check remaining() first.
    size_t read(void* destination, size_t itemSize, size_t count);
    // origin 0: from the start, 1: from here, 2: from the end.
    bool seek(int64_t offset, int origin);
    // A uint32 length and that many bytes; "" when they are not all there
    // (the length is consumed then).
    std::string readString();
    bool readMatrix(float* destination);

    int64_t tell() const { return _position; }
    // The bytes at the cursor, or null when there are none.
    const char* current() const { return remaining() > 0 ? _buffer + _position : nullptr; }
    int64_t length() const { return _length; }
    // Bytes between the cursor and the end; 0 past the end.
    int64_t remaining() const { return _position < _length && _position >= 0 ? _length - _position : 0; }

private:
    int64_t _position = 0;
    int64_t _length = 0;
    const char* _buffer = nullptr;
};

}  // namespace tessel
