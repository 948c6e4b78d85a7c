#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessel {

enum TGAStatus : int {
    kTGAOk = 0,
    kTGAPixelsUnreadable = 2,
    kTGAColourMapped = 3,
    kTGAHeaderUnreadable = 4,  // also: no memory for the pixels
    kTGAUnsupportedType = 5,
};

struct TGARecord {
    int status = kTGAOk;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<unsigned char> imageData;
    int flipped = 0;
};

// Parses a TGA file of type 2 (true colour), 3 (grey) or 10 (run-length true
// colour). Pixels come out R, G, B(, A) for depths of 24 and 32. An
// identification field and a colour map in front of the pixels are skipped.
// Returns null for null data; otherwise a record whose status tells the result.
std::unique_ptr<TGARecord> loadTGA(const unsigned char* data, size_t length);

}  // namespace tessel
