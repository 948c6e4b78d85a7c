// Inflation with the default hint (the buffer doubles) against an exact
// hint, and the enciphered TSZ variant, whose key stream is made once and
// whose deciphering touches few words of a large file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "tessel/core/zip_utils.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes repeat every 13 positions, so the data compresses well. For example, i = 2 gives 14 %
// 13 = 1.
Bytes compressible(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>((i * 7) % 13);
    return data;
}

Bytes zlibStream(const Bytes& data) {
    // compressBound gives the worst-case size; the buffer is then trimmed to the length compress2
    // reports.
    uLongf length = compressBound(data.size());
    Bytes out(length);
    compress2(out.data(), &length, data.data(), data.size(), 6);
    out.resize(length);
    return out;
}

void BM_InflateDoubling(benchmark::State& state) {
    const Bytes stream = zlibStream(compressible(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(tessel::ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Sizes of 64 KiB and 4 MiB.
BENCHMARK(BM_InflateDoubling)->Arg(64 << 10)->Arg(4 << 20);

void BM_InflateExactHint(benchmark::State& state) {
    const Bytes stream = zlibStream(compressible(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(tessel::ZipUtils::inflateMemoryWithHint(
            stream.data(), static_cast<ssize_t>(stream.size()), &out, state.range(0) + 1));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InflateExactHint)->Arg(64 << 10)->Arg(4 << 20);

void BM_EncipheredTSZ(benchmark::State& state) {
    const Bytes data = compressible(static_cast<size_t>(state.range(0)));
    const Bytes z = zlibStream(data);
    const auto n = static_cast<uint32_t>(data.size());
    // The 16-byte header is 'T', 'S', 'Z', 'p', then eight zero bytes, then the decompressed
    // length in big-endian order. For example, 4,194,304 is written as 00 40 00 00.
    Bytes plain = {'T', 'S', 'Z', 'p', 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(n >> 24),
                   static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    plain.insert(plain.end(), z.begin(), z.end());
    // Deciphering is an XOR, so one pass over the plain layout enciphers it.
    Bytes enciphered = plain;
    unsigned char* scratch = nullptr;
    // The call works on the buffer in place, which turns the plain layout into its enciphered
    // form. Its inflate output is not used and is freed only when the result is non-negative.
    if (tessel::ZipUtils::inflateTSZBuffer(enciphered.data(), static_cast<ssize_t>(enciphered.size()), &scratch) >= 0) {
        std::free(scratch);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is made with timing paused, because each call rewrites its buffer in place.
        Bytes copy = enciphered;
        state.ResumeTiming();
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(tessel::ZipUtils::inflateTSZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out));
        std::free(out);
    }
    // Throughput counts decompressed bytes, not input bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncipheredTSZ)->Arg(4 << 20);

}  // namespace
