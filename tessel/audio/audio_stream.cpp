/*
 * Opens sound files for streaming and picks the decoder by extension. A missing extension or "wav"
 * in any case gets a WaveStream, which reads stored frames straight from the file; anything else
 * gets an Mp3Stream wrapping Mp3Decoder. On open, both fill the base class's format, sample rate
 * and bytes per frame, which callers use to size their reads in whole frames.
 */
#include "tessel/audio/audio_stream.h"

#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

#include "tessel/audio/mp3_decoder.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/audio/wav_reader.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

// Positioned read callback handed to parseWaveHeader; it fails on a seek error or a short read.
bool readAt(void* context, uint64_t offset, void* out, std::size_t size) {
    auto* file = static_cast<std::FILE*>(context);
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file) == size;
}

class WaveStream : public AudioStream {
public:
    ~WaveStream() override {
        if (_file) std::fclose(_file);
    }

    bool open(const std::string& path) {
        _file = std::fopen(path.c_str(), "rb");
        if (!_file) {
            log("audio: cannot open %s", path.c_str());
            return false;
        }
        struct stat st {};
        // The fstat size bounds the header parse, so only regular files are accepted.
        if (fstat(fileno(_file), &st) != 0 || !S_ISREG(st.st_mode)) {
            log("audio: %s is not a regular file", path.c_str());
            return false;
        }
        if (!parseWaveHeader(readAt, _file, static_cast<uint64_t>(st.st_size), path, _info)) return false;
        _format = _info.format();
        _sampleRate = _info.sampleRate;
        _bytesPerFrame = _info.blockAlign;
        // The header parse moves the file position, so the stream seeks to the first sample before
        // any read.
        return seekToFrame(0);
    }

    std::size_t read(uint8_t* out, std::size_t capacity) override {
        uint64_t left = _info.dataSize - _position;
        // Rounds down to whole frames, then clamps to the data left: with 4-byte frames and
        // capacity 1023, wanted is 1020.
        std::size_t wanted = capacity - capacity % static_cast<std::size_t>(_bytesPerFrame);
        if (wanted > left) wanted = static_cast<std::size_t>(left);
        std::size_t got = std::fread(out, 1, wanted, _file);
        // Only whole frames are counted, so _position stays a multiple of the frame size.
        got -= got % static_cast<std::size_t>(_bytesPerFrame);
        _position += got;
        return got;
    }

    bool seekToFrame(int64_t frame) override {
        // Negative frames clamp to 0 and offsets past the data clamp to its end; frame 10 with
        // 4-byte frames seeks to dataOffset + 40.
        uint64_t offset = static_cast<uint64_t>(frame < 0 ? 0 : frame) * static_cast<uint64_t>(_bytesPerFrame);
        if (offset > _info.dataSize) offset = _info.dataSize;
        if (fseeko(_file, static_cast<off_t>(_info.dataOffset + offset), SEEK_SET) != 0) return false;
        _position = offset;
        return true;
    }

private:
    std::FILE* _file = nullptr;
    WaveInfo _info;
    uint64_t _position = 0;
};

class Mp3Stream : public AudioStream {
public:
    bool open(const std::string& path) {
        if (!_decoder.openFile(path)) return false;
        _format = _decoder.format();
        _sampleRate = _decoder.sampleRate();
        _bytesPerFrame = _decoder.bytesPerFrame();
        return true;
    }
    std::size_t read(uint8_t* out, std::size_t capacity) override { return _decoder.read(out, capacity); }
    bool seekToFrame(int64_t frame) override { return _decoder.seekToFrame(frame); }

private:
    Mp3Decoder _decoder;
};

std::string extensionOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "a.b/c" has no extension and opens as
    // WAV.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

}  // namespace

std::unique_ptr<AudioStream> AudioStream::open(const std::string& path) {
    std::string extension = extensionOf(path);
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0) {
        auto stream = std::make_unique<WaveStream>();
        if (stream->open(path)) return stream;
        return nullptr;
    }
    // Any other extension, known or not, goes to the MP3 decoder, whose open decides whether the
    // file plays.
    auto stream = std::make_unique<Mp3Stream>();
    if (stream->open(path)) return stream;
    return nullptr;
}

}  // namespace tessel
