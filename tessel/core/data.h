#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tessel {

// An owned byte buffer from the C allocator. A text file read as text carries
// one NUL after its last byte, not counted in the size.
class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Replaces the contents with a copy; a size of 0 or less leaves it empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a block obtained from malloc, without copying.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    // Gives up ownership of the block; the caller frees it.
    unsigned char* takeBuffer(ssize_t* size = nullptr);

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace tessel
