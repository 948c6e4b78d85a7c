#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tessel/audio/pcm_data.h"

namespace tessel {

// Decodes MPEG audio (MP3) to interleaved 16-bit native-endian samples with
// libmpg123, from a file or from bytes in memory, piece by piece so that
// music can stream. A file that holds no MPEG frames, has more than two
// channels or an absurd rate fails to open; a file that turns corrupt
// midway ends where the damage starts. Failures log one line.
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool openFile(const std::string& path);
    // The bytes must outlive the decoder.
    bool openMemory(const uint8_t* bytes, std::size_t size, const std::string& what);

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int bytesPerFrame() const { return 2 * _channels; }
    int format() const { return auFormatFor(_channels, 16); }

    // Up to `capacity` bytes (whole frames) into `out`; 0 at the end or after
    // an error. Allocates nothing once the stream runs.
    std::size_t read(uint8_t* out, std::size_t capacity);
    // Moves to a sample frame; the next read starts there.
    bool seekToFrame(int64_t frame);
    bool atEnd() const { return _ended; }

private:
    struct Impl;
    bool finishOpen(const std::string& what);

    std::unique_ptr<Impl> _impl;
    std::string _what;
    int _channels = 0;
    int _sampleRate = 0;
    bool _ended = true;
};

// A whole MP3 file on disk or in memory -> 16-bit samples.
bool readConvertedFileData(const std::string& path, PcmData& out);
bool decodeMp3(const uint8_t* bytes, std::size_t size, const std::string& what, PcmData& out);

}  // namespace tessel
