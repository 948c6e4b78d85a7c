/*
 * Reads values out of a borrowed byte buffer by moving a signed cursor, which init resets to zero.
 * read, readString and readMatrix copy from the cursor and advance it. seek may place the cursor
 * anywhere, even before the start or past the end. A cursor outside the buffer reads nothing.
 */
#include "tessel/3d/bundle_reader.h"

#include <cstring>

namespace tessel {

void BundleReader::init(const char* buffer, int64_t length) {
    _buffer = buffer;
    // A negative length is treated as an empty buffer.
    _length = length < 0 ? 0 : length;
    _position = 0;
}

size_t BundleReader::read(void* destination, size_t itemSize, size_t count) {
    if (!_buffer || _position >= _length || _position < 0 || itemSize == 0) return 0;
    const uint64_t left = static_cast<uint64_t>(_length - _position);
    const char* from = _buffer + _position;
    // itemSize * count may not fit: compare by division instead.
    if (count <= left / itemSize) {
        const size_t bytes = itemSize * count;
        std::memcpy(destination, from, bytes);
        _position += static_cast<int64_t>(bytes);
        return count;
    }
    // Whole items first, then the bytes of a last cut item.
    const size_t whole = static_cast<size_t>(left / itemSize);
    std::memcpy(destination, from, static_cast<size_t>(left));
    _position = _length;
    // With 10 bytes left and itemSize 4 this returns 3: two whole items and one cut item of 2
    // bytes, and all 10 bytes are copied.
    return whole + (left % itemSize != 0 ? 1 : 0);
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (!_buffer) return false;
    switch (origin) {
    case 0:
        _position = offset;
        return true;
    case 1:
        _position += offset;
        return true;
    case 2:
        _position = _length + offset;
        return true;
    default:
        return false;
    }
}

std::string BundleReader::readString() {
    if (remaining() < 4) {
        uint32_t ignored = 0;
        read(&ignored, 4, 1);
        return std::string();
    }
    uint32_t length = 0;
    read(&length, 4, 1);
    if (length == 0 || static_cast<uint64_t>(remaining()) < length) return std::string();
    std::string text(_buffer + _position, length);
    _position += length;
    return text;
}

bool BundleReader::readMatrix(float* destination) {
    // A matrix cut by the end of the buffer is not a matrix.
    if (remaining() < 64) {
        // Moves the cursor to the end, but never back from a cursor already past it.
        _position = _length > _position ? _length : _position;
        return false;
    }
    return read(destination, 4, 16) == 16;
}

}  // namespace tessel
