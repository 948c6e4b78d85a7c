/*
 * Parses an in-memory TGA file into a TGARecord. loadTGA reads the header, rejects colour-mapped
 * images and unsupported types and depths, and checks the claimed pixel count against the bytes
 * after the header before allocating. Pixels are then copied by loadRawPixels or expanded from
 * packets by loadRunLengthPixels, with red and blue swapped for 3- and 4-byte pixels. flipRows
 * reverses the row order when descriptor bit 5 is set. Every outcome past a null pointer comes
 * back as a record with its status set.
 */
#include "tessel/renderer/texture_decoders/tga.h"

#include <algorithm>
#include <cstring>

#include "tessel/renderer/image_limits.h"

namespace tessel {
namespace {

constexpr size_t kHeaderLength = 18;
// One packet header byte yields at most 128 pixels.
constexpr size_t kMaxPixelsPerRunByte = 128;

// This is a signed read, so a field above 0x7FFF comes back negative.
int16_t readLittleEndian16(const unsigned char* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Where the pixels start: after the header, the identification field and,
// when present, the colour map.
size_t pixelOffset(const unsigned char* data) {
    size_t offset = kHeaderLength + data[0];
    if (data[1] == 1) {
        const size_t entries = static_cast<uint16_t>(readLittleEndian16(data + 5));
        // Entry size is given in bits and rounded up to bytes: 256 entries of 24 bits skip 768
        // bytes, and 15-bit entries take 2 bytes each.
        const size_t entryBytes = (static_cast<size_t>(data[7]) + 7) / 8;
        offset += entries * entryBytes;
    }
    return offset;
}

void swapRedBlue(unsigned char* pixel, size_t bytesPerPixel) {
    if (bytesPerPixel >= 3) std::swap(pixel[0], pixel[2]);
}

bool loadRawPixels(const unsigned char* data, size_t length, size_t offset, TGARecord& record,
                   size_t bytesPerPixel) {
    const size_t total = record.imageData.size();
    // offset is compared first so that length - offset cannot wrap.
    if (offset > length || length - offset < total) return false;
    std::memcpy(record.imageData.data(), data + offset, total);
    for (size_t i = 0; i < total; i += bytesPerPixel) swapRedBlue(&record.imageData[i], bytesPerPixel);
    return true;
}

// A data stream that ends early leaves the remaining pixels zero.
void loadRunLengthPixels(const unsigned char* data, size_t length, size_t offset, TGARecord& record,
                         size_t bytesPerPixel) {
    unsigned char* out = record.imageData.data();
    const size_t pixels = record.imageData.size() / bytesPerPixel;
    unsigned char pixel[4] = {0, 0, 0, 0};
    size_t remainingInPacket = 0;
    bool inRun = false;
    for (size_t done = 0; done < pixels; ++done) {
        if (remainingInPacket == 0) {
            if (offset >= length) break;
            const unsigned char header = data[offset++];
            inRun = (header & 0x80) != 0;
            // Bit 7 marks a run and the low 7 bits hold the count minus one, so 0x83 is a run of 4
            // pixels.
            remainingInPacket = static_cast<size_t>(header & 0x7F) + 1;
            if (inRun) {
                // A run reads one pixel here and repeats it for the whole packet.
                if (length - offset < bytesPerPixel) break;
                std::memcpy(pixel, data + offset, bytesPerPixel);
                offset += bytesPerPixel;
                swapRedBlue(pixel, bytesPerPixel);
            }
        }
        if (!inRun) {
            if (offset > length || length - offset < bytesPerPixel) break;
            std::memcpy(pixel, data + offset, bytesPerPixel);
            offset += bytesPerPixel;
            swapRedBlue(pixel, bytesPerPixel);
        }
        std::memcpy(out + done * bytesPerPixel, pixel, bytesPerPixel);
        --remainingInPacket;
    }
}

void flipRows(TGARecord& record, size_t rowBytes) {
    const size_t rows = static_cast<size_t>(record.height);
    // Swaps row i with row rows - 1 - i, so the middle row of an odd height stays put.
    for (size_t i = 0; i < rows / 2; ++i) {
        auto top = record.imageData.begin() + static_cast<std::ptrdiff_t>(i * rowBytes);
        auto bottom = record.imageData.begin() + static_cast<std::ptrdiff_t>((rows - 1 - i) * rowBytes);
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(rowBytes), bottom);
    }
}

}  // namespace

std::unique_ptr<TGARecord> loadTGA(const unsigned char* data, size_t length) {
    if (!data) return nullptr;
    auto record = std::make_unique<TGARecord>();
    if (length < kHeaderLength) {
        record->status = kTGAHeaderUnreadable;
        return record;
    }
    record->type = data[2];
    record->width = readLittleEndian16(data + 12);
    record->height = readLittleEndian16(data + 14);
    record->pixelDepth = data[16];
    record->flipped = (data[17] & 0x20) ? 1 : 0;

    // Type 1 is reported as colour-mapped without decoding any pixels.
    if (record->type == 1) {
        record->status = kTGAColourMapped;
        return record;
    }
    if (record->type != 2 && record->type != 3 && record->type != 10) {
        record->status = kTGAUnsupportedType;
        return record;
    }
    // Depths 8, 16, 24 and 32 pass. A depth of 15 fails the modulo test and 40 fails the upper
    // bound.
    const size_t bytesPerPixel = record->pixelDepth / 8;
    if (record->pixelDepth % 8 != 0 || bytesPerPixel < 1 || bytesPerPixel > 4) {
        record->status = kTGAUnsupportedType;
        return record;
    }
    if (!imageSizeWithinLimits(record->width, record->height)) {
        record->status = kTGAHeaderUnreadable;
        return record;
    }
    const size_t offset = pixelOffset(data);
    const size_t pixels = static_cast<size_t>(record->width) * static_cast<size_t>(record->height);
    const size_t available = offset < length ? length - offset : 0;
    // Check the claim against the data before allocating for it.
    const bool runLength = record->type == 10;
    // Each packet byte yields at most 128 pixels, so 10 available bytes can back at most 1280
    // run-length pixels.
    if ((runLength && pixels > available * kMaxPixelsPerRunByte) ||
        (!runLength && pixels * bytesPerPixel > available)) {
        record->status = kTGAPixelsUnreadable;
        return record;
    }
    record->imageData.assign(pixels * bytesPerPixel, 0);
    if (runLength) {
        loadRunLengthPixels(data, length, offset, *record, bytesPerPixel);
    } else if (!loadRawPixels(data, length, offset, *record, bytesPerPixel)) {
        record->status = kTGAPixelsUnreadable;
        return record;
    }
    record->status = kTGAOk;
    if (record->flipped) {
        flipRows(*record, static_cast<size_t>(record->width) * bytesPerPixel);
        // Reset so that the record reports its rows as already reordered.
        record->flipped = 0;
    }
    return record;
}

}  // namespace tessel
