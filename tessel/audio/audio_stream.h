#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessel {

// A sound file read piece by piece for streaming: WAV samples as stored, MP3
// decoded to 16-bit. Chosen by extension like sound effects.
class AudioStream {
public:
    virtual ~AudioStream() = default;

    // Null, with a log line, when the file cannot be played.
    static std::unique_ptr<AudioStream> open(const std::string& path);

    int format() const { return _format; }
    int sampleRate() const { return _sampleRate; }
    int bytesPerFrame() const { return _bytesPerFrame; }

    // Up to `capacity` bytes of whole frames; 0 at the end of the file.
    virtual std::size_t read(uint8_t* out, std::size_t capacity) = 0;
    virtual bool seekToFrame(int64_t frame) = 0;

protected:
    int _format = 0;
    int _sampleRate = 0;
    int _bytesPerFrame = 0;
};

}  // namespace tessel
