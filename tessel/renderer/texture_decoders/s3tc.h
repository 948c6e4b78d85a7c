#pragma once

#include <cstddef>

namespace tessel {

enum class S3TCKind : int { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Bytes that decodeS3TC reads: whole 4 x 4 blocks only.
size_t s3tcEncodedSize(int width, int height, S3TCKind kind);

// Decodes DXT1/3/5 blocks into RGBA8888 rows of `width` pixels, top row
// first; `output` holds width * height * 4 bytes. Only whole blocks are
// written. Returns false, writing nothing, for an unknown kind, a bad size or
// too little encoded data.
bool decodeS3TC(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
                int height, S3TCKind kind);

}  // namespace tessel
