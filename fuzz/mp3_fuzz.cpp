// Decodes arbitrary bytes as an MP3 sound: the path effects and streamed
// music both take through libmpg123, whole and piece by piece with a seek.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tessel/audio/mp3_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessel::PcmData pcm;
    if (tessel::decodeMp3(data, size, "fuzz.mp3", pcm)) {
        volatile unsigned sum = pcm.samples.front() + pcm.samples.back();
        (void)sum;
    }
    tessel::Mp3Decoder stream;
    if (stream.openMemory(data, size, "fuzz.mp3")) {
        std::vector<uint8_t> chunk(4099);
        for (int i = 0; i < 4 && stream.read(chunk.data(), chunk.size()) > 0; ++i) {
        }
        stream.seekToFrame(0);
        stream.read(chunk.data(), chunk.size());
    }
    return 0;
}
