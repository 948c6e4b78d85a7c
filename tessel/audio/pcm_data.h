#pragma once

#include <cstdint>
#include <vector>

namespace tessel {

// OpenAL sample formats, by value, so that code reading files needs no
// OpenAL header.
constexpr int kAuFormatMono8 = 0x1100;
constexpr int kAuFormatMono16 = 0x1101;
constexpr int kAuFormatStereo8 = 0x1102;
constexpr int kAuFormatStereo16 = 0x1103;

// The largest sound effect decoded whole into memory: about six minutes of
// 16-bit stereo at 44.1 kHz. Longer sounds are music and stream instead.
constexpr std::size_t kAuMaxDecodedBytes = 64u << 20;

// Interleaved samples ready for an OpenAL buffer: 8-bit unsigned or 16-bit
// signed native-endian, one or two channels.
struct PcmData {
    std::vector<uint8_t> samples;
    int format = 0;
    int frequency = 0;
};

// The OpenAL format of `channels` (1 or 2) at `bitsPerSample` (8 or 16).
constexpr int auFormatFor(int channels, int bitsPerSample) {
    return kAuFormatMono8 + (channels == 2 ? 2 : 0) + (bitsPerSample == 16 ? 1 : 0);
}

// Bytes of one sample frame (all channels) of an OpenAL format; 0 for others.
constexpr int auBytesPerFrame(int format) {
    switch (format) {
        case kAuFormatMono8: return 1;
        case kAuFormatMono16:
        case kAuFormatStereo8: return 2;
        case kAuFormatStereo16: return 4;
        default: return 0;
    }
}

}  // namespace tessel
