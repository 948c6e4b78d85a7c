// Reads arbitrary bytes as a WAV sound effect: the chunk walk and every
// header check, then the samples handed out.
#include <cstdint>
#include <cstdio>

#include "tessel/audio/wav_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failure log lines would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessel::PcmData pcm;
    if (tessel::decodeWave(data, size, "fuzz.wav", pcm)) {
        volatile unsigned sum = pcm.samples.front() + pcm.samples.back();
        (void)sum;
        if (pcm.samples.size() % static_cast<size_t>(tessel::auBytesPerFrame(pcm.format)) != 0) __builtin_trap();
    }
    return 0;
}
