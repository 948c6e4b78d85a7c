/*
 * Test helpers for the audio suite: a static initializer that points OpenAL Soft at its null
 * driver before any device opens, a path builder for audio fixtures, a pool drain, a byte-level
 * WAV writer and a log catcher. WavLayout carries every header field as a plain value, and makeWav
 * writes it out through the little-endian put16 and put32, so a test can break one field and leave
 * the rest well formed.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/log.h"

namespace tessel::test {

// OpenAL Soft's null output really mixes, so sources play, advance and
// stop, without a sound card.
inline const bool kNullAudioOutput = [] {
    // The third argument, 0, leaves any value already in the environment in place, so a run can
    // still choose a real driver.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    return true;
}();

inline std::string audioData(const std::string& name) {
    const char* dir = std::getenv("TESSEL_TEST_DATA");
    // With TESSEL_TEST_DATA unset, audioData("tone.mp3") gives tests/data/audio/tone.mp3, relative
    // to the working directory.
    return std::string(dir ? dir : "tests/data") + "/audio/" + name;
}

// Clears the current autorelease pool, so objects from create() calls that the test did not retain
// are let go at this point.
inline void drainPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

// A WAV file built field by field, so that each header field can lie.
struct WavLayout {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 16;
    int blockAlign = -1;           // -1: computed
    uint32_t fmtSize = 16;
    uint32_t frames = 100;
    int64_t dataSizeField = -1;    // -1: the real size
    bool dataBeforeFmt = false;
    bool withData = true;
    std::string extraChunk;        // inserted before the data chunk
};

inline void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline std::string makeWav(const WavLayout& w) {
    std::string fmt = "fmt ";
    put32(fmt, w.fmtSize);
    std::string body;
    put16(body, w.formatTag);
    put16(body, w.channels);
    put32(body, w.sampleRate);
    // A negative blockAlign is derived: 2 channels of 16 bits give 4, and the same value feeds the
    // byte rate, 22050 * 4 = 88200.
    uint16_t align = w.blockAlign >= 0 ? static_cast<uint16_t>(w.blockAlign)
                                       : static_cast<uint16_t>(w.channels * w.bitsPerSample / 8);
    put32(body, w.sampleRate * align);
    put16(body, align);
    put16(body, w.bitsPerSample);
    // A smaller fmtSize cuts the 16 bytes written above and a larger one pads with zeros, so the
    // size field written first always matches the body.
    body.resize(w.fmtSize, '\0');
    fmt += body;
    std::string data = "data";
    uint32_t bytes = w.frames * static_cast<uint32_t>(w.channels * w.bitsPerSample / 8);
    put32(data, w.dataSizeField >= 0 ? static_cast<uint32_t>(w.dataSizeField) : bytes);
    // Each sample byte is i * 7 truncated to a char, so the data is not silent.
    for (uint32_t i = 0; i < bytes; ++i) data.push_back(static_cast<char>(i * 7));
    // The extra chunk is only placed when fmt comes first; with dataBeforeFmt it is dropped.
    std::string chunks = w.dataBeforeFmt ? (w.withData ? data : "") + fmt : fmt + w.extraChunk + (w.withData ? data : "");
    std::string file = w.riff;
    // With the defaults, 8 + 16 fmt bytes plus 8 + 200 data bytes give a RIFF size of 4 + 232 =
    // 236.
    put32(file, static_cast<uint32_t>(4 + chunks.size()));
    return file + w.wave + chunks;
}

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        // All captures share one static vector, and each constructor empties it, so count() covers
        // only the lines since the newest capture began.
        lines().clear();
        setLogForwarder([](const char* line) { lines().push_back(line); });
    }
    // The destructor clears the forwarder rather than restoring an earlier one; what lines()
    // gathered stays readable afterwards.
    ~LogCapture() { setLogForwarder(nullptr); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> all;
        return all;
    }
    std::size_t count() const { return lines().size(); }
};

}  // namespace tessel::test
