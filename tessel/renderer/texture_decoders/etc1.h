#pragma once

#include <cstddef>

namespace tessel {

constexpr size_t kPKMHeaderLength = 16;

// Bytes of ETC1 blocks for an image padded to multiples of 4.
size_t etc1EncodedSize(int width, int height);

// Decodes ETC1 blocks into rows of `stride` bytes: pixel size 3 writes R, G,
// B; pixel size 2 writes native RGB565 words. Blocks are clipped to
// width x height. Returns 0 on success, -1 for another pixel size, a bad size
// or stride, or too little encoded data.
int decodeETC1(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
               int height, int pixelSize, int stride);

// "PKM 10", format 0, padded sizes at least the real ones and below them + 4.
// False for fewer than 16 bytes.
bool isPKMHeader(const unsigned char* header, size_t length);
int pkmWidth(const unsigned char* header);
int pkmHeight(const unsigned char* header);

}  // namespace tessel
