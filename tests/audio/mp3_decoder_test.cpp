/*
 * Checks MP3 decoding in two ways. The first is readAudioFileForOpenAL and decodeMp3, which fill a
 * PcmData with a format, a frequency and little-endian sample bytes. The second is an Mp3Decoder
 * object that is opened, read in chunks until atEnd and rewound with seekToFrame. Failures must
 * return false and leave log lines that LogCapture counts. The last test decodes the game's own
 * sound files, but only when the source directory is given in the environment.
 */
#include <fstream>
#include <iterator>
#include <random>

#include "audio_test_support.h"
#include "tessel/audio/audio_file.h"
#include "tessel/audio/mp3_decoder.h"

namespace tessel::test {
namespace {

// Reads the whole file as raw bytes, so a file that cannot be opened yields an empty string, which
// the corrupt-file test asserts against.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Mp3Decoder, DecodesFilesMadeByLameTo16BitSamples) {
    PcmData pcm;
    ASSERT_TRUE(readAudioFileForOpenAL(audioData("tone.mp3"), pcm));
    EXPECT_EQ(pcm.format, kAuFormatMono16);
    EXPECT_EQ(pcm.frequency, 22050);
    // 0.25 s, give or take the encoder's padding frames.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size()) / 2 / 22050, 0.25, 0.08);
    ASSERT_TRUE(readAudioFileForOpenAL(audioData("stereo.mp3"), pcm));
    EXPECT_EQ(pcm.format, kAuFormatStereo16);
    // pcm now holds the stereo decode, and stereo 16-bit uses four bytes per frame.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size()) / 4 / 22050, 0.3, 0.08);
    // The tone is not silence.
    int peak = 0;
    // Stepping by two visits each 16-bit sample, and the i + 1 bound skips a trailing odd byte.
    for (std::size_t i = 0; i + 1 < pcm.samples.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(pcm.samples[i] | (pcm.samples[i + 1] << 8)))));
    EXPECT_GT(peak, 8000);
}

TEST(Mp3Decoder, StreamsPieceByPieceAndSeeksBackToTheStart) {
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.openFile(audioData("second.mp3")));
    // Two bytes over 4096 check that a read fills the whole request and not just a round block.
    std::vector<uint8_t> first(4096 + 2), again(4096 + 2);
    std::size_t got = decoder.read(first.data(), first.size());
    EXPECT_EQ(got % 2, 0u);
    EXPECT_EQ(got, first.size());
    std::size_t total = got;
    std::vector<uint8_t> chunk(1000);
    while (std::size_t n = decoder.read(chunk.data(), chunk.size())) total += n;
    EXPECT_TRUE(decoder.atEnd());
    EXPECT_NEAR(static_cast<double>(total) / 2 / 22050, 1.0, 0.08);
    // Rewinding to frame 0 must give back exactly the bytes of the first read.
    ASSERT_TRUE(decoder.seekToFrame(0));
    EXPECT_EQ(decoder.read(again.data(), again.size()), got);
    EXPECT_EQ(first, again);
}

TEST(Mp3Decoder, CorruptFilesFailWithALogLineOrEndEarly) {
    std::string good = readFile(audioData("stereo.mp3"));
    ASSERT_FALSE(good.empty());
    // A fixed seed makes the noise, and the damage below, the same on every run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string zeros(5000, '\0');
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"empty", ""}, {"zeros", zeros}, {"noise", noise}, {"header only", good.substr(0, 3)}}) {
        LogCapture logs;
        PcmData pcm;
        EXPECT_FALSE(decodeMp3(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, pcm)) << name;
        EXPECT_GE(logs.count(), 1u) << name;
    }
    // A file cut short or damaged in the middle plays what is intact, within
    // the length of the whole.
    PcmData whole;
    ASSERT_TRUE(decodeMp3(reinterpret_cast<const uint8_t*>(good.data()), good.size(), "whole", whole));
    std::string damaged = good;
    // Overwrites 300 bytes from the middle with random values, stopping early on a shorter file.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 300 && i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(random());
    // Either the first half or the damaged copy may fail outright; one that decodes must stay
    // within the whole plus 9216 bytes and hold whole stereo 16-bit frames.
    for (const std::string& bytes : {good.substr(0, good.size() / 2), damaged}) {
        PcmData pcm;
        if (decodeMp3(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "damaged", pcm)) {
            EXPECT_LE(pcm.samples.size(), whole.samples.size() + 4 * 1152 * 2);
            EXPECT_EQ(pcm.samples.size() % 4, 0u);
        }
    }
    LogCapture logs;
    PcmData pcm;
    // A missing file fails with exactly one log line.
    EXPECT_FALSE(readAudioFileForOpenAL(audioData("missing.mp3"), pcm));
    EXPECT_EQ(logs.count(), 1u);
}

}  // namespace
}  // namespace tessel::test

namespace tessel::test {
namespace {

// The game's own sounds (made with sox and lame by the content script) all
// decode, and the music streams.
TEST(GameSounds, EveryEffectAndTuneOfTheGameDecodes) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    // Without the source directory the test is skipped, not failed.
    if (!source) GTEST_SKIP() << "TESSEL_SOURCE_DIR not set";
    const std::string dir = std::string(source) + "/res/sound/";
    // click.wav goes through the same reader, so the reader must take WAV as well as MP3.
    for (const char* name : {"bj.mp3", "click.wav", "death.mp3", "homemusic.mp3", "miss1.mp3"}) {
        PcmData pcm;
        EXPECT_TRUE(readAudioFileForOpenAL(dir + name, pcm)) << name;
        EXPECT_FALSE(pcm.samples.empty()) << name;
    }
}

}  // namespace
}  // namespace tessel::test
