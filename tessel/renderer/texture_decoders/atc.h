#pragma once

#include <cstddef>

namespace tessel {

enum class ATCKind : int { RGB = 1, ExplicitAlpha = 3, InterpolatedAlpha = 5 };

// Bytes that decodeATC reads: whole 4 x 4 blocks only.
size_t atcEncodedSize(int width, int height, ATCKind kind);

// Decodes ATC blocks into 4-byte pixels, rows of `width`, top row first;
// `output` holds width * height * 4 bytes. Colour 0's bits 0-4 land in each
// pixel's first byte and colour 1's bits 0-4 likewise. Returns false, writing
// nothing, for an unknown kind, a bad size or too little encoded data.
bool decodeATC(const unsigned char* encoded, size_t encodedLength, unsigned char* output, int width,
               int height, ATCKind kind);

}  // namespace tessel
