/*
 * Tests the WAV decoder on byte strings built by makeWav, changed field by field or cut short, and
 * the file-level reader that picks a decoder by extension. Good layouts must come back with the
 * right format, rate and sample bytes. Each bad one must fail with exactly one log line and leave
 * no samples in the output.
 */
#include "audio_test_support.h"
#include "tessel/audio/audio_file.h"
#include "tessel/audio/wav_reader.h"
#include "tests/support/scratch_dir.h"

namespace tessel::test {
namespace {

// Passes the string's bytes to decodeWave under a fixed name, so tests can build and edit whole
// files as std::string.
bool decode(const std::string& bytes, PcmData& out) {
    return decodeWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.wav", out);
}

// One accepted layout, with the format constant the decoder must report for it.
struct GoodCase {
    const char* name;
    uint16_t channels, bits;
    int format;
};

TEST(WavReader, ReadsEachLayoutOfLinearPcm) {
    for (const GoodCase& c : {GoodCase{"mono8", 1, 8, kAuFormatMono8}, GoodCase{"mono16", 1, 16, kAuFormatMono16},
                              GoodCase{"stereo8", 2, 8, kAuFormatStereo8},
                              GoodCase{"stereo16", 2, 16, kAuFormatStereo16}}) {
        WavLayout layout;
        layout.channels = c.channels;
        layout.bitsPerSample = c.bits;
        layout.sampleRate = 11025;
        layout.frames = 33;
        PcmData pcm;
        ASSERT_TRUE(decode(makeWav(layout), pcm)) << c.name;
        EXPECT_EQ(pcm.format, c.format) << c.name;
        EXPECT_EQ(pcm.frequency, 11025) << c.name;
        // The sample bytes are frames × channels × bytes per sample: for stereo16, 33 × 2 × 2 =
        // 132.
        EXPECT_EQ(pcm.samples.size(), 33u * c.channels * c.bits / 8) << c.name;
        EXPECT_EQ(pcm.samples[1], static_cast<uint8_t>(7)) << c.name;
    }
}

TEST(WavReader, SkipsOtherChunksWithTheirPaddingAndKeepsWholeFrames) {
    WavLayout layout;
    layout.channels = 2;
    layout.frames = 10;
    layout.extraChunk = std::string("LIST\x03\0\0\0abc\0", 12);  // odd size, one pad byte
    std::string file = makeWav(layout);
    // A data size that ends inside a frame keeps only the whole frames.
    std::size_t sizeAt = file.size() - 40 - 4;
    // The data chunk's size field sits four bytes before the 40 sample bytes (10 stereo frames of
    // 4 bytes). Writing only its low byte sets it to 39, which holds 9 whole frames, or 36 bytes.
    file[sizeAt] = 39;
    PcmData pcm;
    ASSERT_TRUE(decode(file, pcm));
    EXPECT_EQ(pcm.samples.size(), 36u);
}

TEST(WavReader, ReadsTheExtensibleFormOfPcm) {
    WavLayout layout;
    layout.formatTag = 0xFFFE;
    layout.fmtSize = 40;
    std::string file = makeWav(layout);
    // cbSize, valid bits, channel mask, then the PCM sub-format GUID.
    const unsigned char tail[] = {22, 0, 16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // The 24 bytes go right after the 12-byte RIFF header, the 8-byte fmt chunk header and the 16
    // basic fmt bytes, which fills the fmt body out to its declared 40.
    file.replace(12 + 8 + 16, sizeof tail, reinterpret_cast<const char*>(tail), sizeof tail);
    PcmData pcm;
    ASSERT_TRUE(decode(file, pcm));
    EXPECT_EQ(pcm.format, kAuFormatMono16);
    // Offset 24 of the fmt body is the first byte of the sub-format GUID. The tag stays 0xFFFE, so
    // the reader has to reject this file by its sub-format.
    file[12 + 8 + 24] = 3;  // IEEE float sub-format
    EXPECT_FALSE(decode(file, pcm));
}

TEST(WavReader, LyingOrTruncatedHeadersFailWithOneLogLine) {
    struct Bad {
        const char* name;
        std::function<void(WavLayout&)> change;
        std::size_t cut = 0;  // bytes removed from the end
    };
    // Each case changes one field of an otherwise good layout, or cuts bytes off the end, so any
    // failure can only come from that change.
    const std::vector<Bad> cases = {
        {"big-endian", [](WavLayout& w) { w.riff = "RIFX"; }},
        {"not RIFF", [](WavLayout& w) { w.riff = "RIFA"; }},
        {"not WAVE", [](WavLayout& w) { w.wave = "AVI "; }},
        {"short fmt", [](WavLayout& w) { w.fmtSize = 12; }},
        {"zero channels", [](WavLayout& w) { w.channels = 0; }},
        {"three channels", [](WavLayout& w) { w.channels = 3; }},
        {"24 bits", [](WavLayout& w) { w.bitsPerSample = 24; }},
        {"zero block align", [](WavLayout& w) { w.blockAlign = 0; }},
        {"lying block align", [](WavLayout& w) { w.blockAlign = 7; }},
        {"zero rate", [](WavLayout& w) { w.sampleRate = 0; }},
        {"absurd rate", [](WavLayout& w) { w.sampleRate = 2000000000; }},
        {"ADPCM", [](WavLayout& w) { w.formatTag = 2; }},
        {"data beyond file", [](WavLayout& w) { w.dataSizeField = 0x7FFFFFF0; }},
        {"data size all ones", [](WavLayout& w) { w.dataSizeField = 0xFFFFFFFF; }},
        {"no samples", [](WavLayout& w) { w.frames = 0; }},
        {"data before fmt", [](WavLayout& w) { w.dataBeforeFmt = true; }},
        {"no data chunk", [](WavLayout& w) { w.withData = false; }},
        {"fmt size beyond file", [](WavLayout& w) { w.fmtSize = 16; w.withData = false; }, 1},
        {"truncated samples", [](WavLayout&) {}, 10},
    };
    for (const Bad& c : cases) {
        WavLayout layout;
        c.change(layout);
        std::string file = makeWav(layout);
        file.resize(file.size() - c.cut);
        LogCapture logs;
        PcmData pcm;
        EXPECT_FALSE(decode(file, pcm)) << c.name;
        // Each failure must be reported exactly once, not left silent and not logged twice.
        EXPECT_EQ(logs.count(), 1u) << c.name;
        // Nothing partly decoded may be left in pcm after a failure.
        EXPECT_TRUE(pcm.samples.empty()) << c.name;
    }
    // These prefixes are shorter than the 12-byte RIFF header, or shorter than that header plus
    // the first 8-byte chunk header (19 is one byte short), and they must fail too.
    for (std::size_t size : {0, 4, 11, 12, 19}) {
        PcmData pcm;
        EXPECT_FALSE(decode(makeWav(WavLayout()).substr(0, size), pcm)) << size;
    }
}

TEST(WavReader, ReadsFilesMadeBySoxAndDispatchesByExtension) {
    PcmData pcm;
    ASSERT_TRUE(readAudioFileForOpenAL(audioData("tone.WAV"), pcm));  // upper-case extension
    EXPECT_EQ(pcm.format, kAuFormatMono16);
    EXPECT_EQ(pcm.frequency, 22050);
    // 0.25 s of 16-bit mono at 22050 Hz is 0.25 × 22050 × 2 = 11025 bytes; the tolerance of 4
    // allows a couple of frames either way.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size()), 0.25 * 22050 * 2, 4);
    ASSERT_TRUE(readAudioFileForOpenAL(audioData("stereo.wav"), pcm));
    EXPECT_EQ(pcm.format, kAuFormatStereo16);

    // Without an extension the file is read as WAV too.
    testing::ScratchDir dir;
    std::string bare = dir.write("effect", makeWav(WavLayout()));
    ASSERT_TRUE(readAudioFileForOpenAL(bare, pcm));
    // The default layout yields 200 sample bytes, so the whole file was read and not just
    // accepted.
    EXPECT_EQ(pcm.samples.size(), 200u);
    // A directory name with a dot does not make an extension.
    std::string dotted = dir.write("sounds.v2/effect", makeWav(WavLayout()));
    EXPECT_TRUE(readAudioFileForOpenAL(dotted, pcm));

    // A lying header on disk fails the same way.
    WavLayout lying;
    // A data size of 1 << 30 bytes claims far more than the file holds.
    lying.dataSizeField = 1 << 30;
    std::string bad = dir.write("lying.wav", makeWav(lying));
    LogCapture logs;
    EXPECT_FALSE(readAudioFileForOpenAL(bad, pcm));
    EXPECT_FALSE(readAudioFileForOpenAL(dir.path("missing.wav"), pcm));
    // One log line for each of the two failures, the missing file included.
    EXPECT_EQ(logs.count(), 2u);
}

}  // namespace
}  // namespace tessel::test
