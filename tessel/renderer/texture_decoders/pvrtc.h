#pragma once

#include <cstddef>

namespace tessel {

// Bytes of PVRTC data for a width x height image: 8 bytes per block, 4 x 4
// pixels per block at 4 bits per pixel and 8 x 4 at 2, at least 2 x 2 blocks.
size_t pvrtcEncodedSize(int width, int height, bool twoBitMode);

// Decodes PVRTC data into width * height RGBA8888 pixels, top row first.
// Width and height must be powers of two. Returns width * height / 2, or 0,
// writing nothing, for other sizes or too little encoded data.
int decompressPVRTC(const unsigned char* encoded, size_t encodedLength, int width, int height,
                    unsigned char* output, bool twoBitMode);

}  // namespace tessel
