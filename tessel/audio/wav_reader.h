#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/audio/pcm_data.h"

namespace tessel {

// What the header of a little-endian linear-PCM WAV file says, after every
// field has been checked against the file's real size.
struct WaveInfo {
    int channels = 0;       // 1 or 2
    int bitsPerSample = 0;  // 8 or 16
    int sampleRate = 0;     // kWaveMinRate..kWaveMaxRate
    int blockAlign = 0;     // channels * bitsPerSample / 8
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;  // whole frames only
    int format() const { return auFormatFor(channels, bitsPerSample); }
};

constexpr int kWaveMinRate = 1000;
constexpr int kWaveMaxRate = 384000;

// Reads `size` bytes at `offset` into `out`; false when they are not all there.
using WaveByteReader = bool (*)(void* context, uint64_t offset, void* out, std::size_t size);

// Walks the RIFF chunks of a file of `fileSize` bytes. Refuses big-endian
// files, formats other than PCM, more than two channels, depths other than 8
// and 16 bits, rates outside the range above, a block align that does not
// match, and chunks that reach beyond the end of the file. On failure logs
// one line naming `what` and answers false.
bool parseWaveHeader(WaveByteReader read, void* context, uint64_t fileSize, const std::string& what,
                     WaveInfo& info);

// A whole WAV file in memory -> samples.
bool decodeWave(const uint8_t* bytes, std::size_t size, const std::string& what, PcmData& out);

// A WAV file on disk -> samples. Only the data chunk is read into memory.
bool readWaveFileData(const std::string& path, PcmData& out);

}  // namespace tessel
