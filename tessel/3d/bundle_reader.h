#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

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
    // Appends count values of T after one check that all their bytes are
    // there, in one copy (the bytes need not be aligned for T). When they are
    // not all there nothing is appended, the cursor moves to the end and the
    // result is false.
    template <typename T>
    bool appendArray(std::vector<T>& out, size_t count);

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

namespace bundle_reader_detail {

// Walks values of T stored at any byte address, reading each through memcpy,
// so a vector can be filled from file bytes without first zeroing it.
template <typename T>
class UnalignedIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    explicit UnalignedIterator(const char* at) : _at(at) {}
    T operator*() const {
        T value;
        std::memcpy(&value, _at, sizeof value);
        return value;
    }
    T operator[](difference_type n) const { return *(*this + n); }
    UnalignedIterator& operator++() {
        _at += sizeof(T);
        return *this;
    }
    UnalignedIterator operator++(int) {
        UnalignedIterator old = *this;
        ++*this;
        return old;
    }
    UnalignedIterator& operator--() {
        _at -= sizeof(T);
        return *this;
    }
    UnalignedIterator operator--(int) {
        UnalignedIterator old = *this;
        --*this;
        return old;
    }
    UnalignedIterator& operator+=(difference_type n) {
        _at += n * static_cast<difference_type>(sizeof(T));
        return *this;
    }
    UnalignedIterator& operator-=(difference_type n) { return *this += -n; }
    UnalignedIterator operator+(difference_type n) const { return UnalignedIterator(*this) += n; }
    UnalignedIterator operator-(difference_type n) const { return UnalignedIterator(*this) -= n; }
    difference_type operator-(const UnalignedIterator& o) const {
        return (_at - o._at) / static_cast<difference_type>(sizeof(T));
    }
    bool operator==(const UnalignedIterator& o) const { return _at == o._at; }
    bool operator!=(const UnalignedIterator& o) const { return _at != o._at; }
    bool operator<(const UnalignedIterator& o) const { return _at < o._at; }
    bool operator>(const UnalignedIterator& o) const { return _at > o._at; }
    bool operator<=(const UnalignedIterator& o) const { return _at <= o._at; }
    bool operator>=(const UnalignedIterator& o) const { return _at >= o._at; }

private:
    const char* _at;
};

}  // namespace bundle_reader_detail

template <typename T>
bool BundleReader::appendArray(std::vector<T>& out, size_t count) {
    static_assert(std::is_trivially_copyable<T>::value, "values are copied as bytes");
    if (static_cast<uint64_t>(remaining()) / sizeof(T) < count) {
        if (_buffer && _position < _length) _position = _length;
        return false;
    }
    if (count == 0) return true;
    const char* from = _buffer + _position;
    const size_t bytes = count * sizeof(T);
    if (reinterpret_cast<uintptr_t>(from) % alignof(T) == 0) {
        // Aligned in the file: one plain copy.
        const T* first = reinterpret_cast<const T*>(from);
        out.insert(out.end(), first, first + count);
    } else {
        using Iterator = bundle_reader_detail::UnalignedIterator<T>;
        out.insert(out.end(), Iterator(from), Iterator(from + bytes));
    }
    _position += static_cast<int64_t>(bytes);
    return true;
}

}  // namespace tessel
