// Feeds arbitrary bytes to the compressed-buffer and base64 helpers. The
// first byte picks the helper so that each one sees well-formed prefixes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tessel/core/base64.h"
#include "tessel/core/zip_utils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failure log lines would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    // Keep single inputs well inside the fuzzer's memory limit.
    tessel::ZipUtils::setMaxInflatedLength(16 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    std::vector<unsigned char> rest(data + 1, data + size);
    const auto length = static_cast<ssize_t>(rest.size());
    unsigned char* out = nullptr;
    switch (mode) {
    case 0: {
        ssize_t n = tessel::ZipUtils::inflateMemoryWithHint(rest.data(), length, &out, 64);
        if (n > 0 && out) {
            volatile unsigned char sink = out[n - 1];
            (void)sink;
        }
        break;
    }
    case 1: {
        int n = tessel::ZipUtils::inflateTSZBuffer(rest.data(), length, &out);
        if (n > 0 && out) {
            volatile unsigned char sink = out[n - 1];
            (void)sink;
        }
        break;
    }
    default: {
        unsigned int n = tessel::base64Decode(rest.data(), static_cast<unsigned int>(rest.size()), &out);
        if (n > 0 && out) {
            volatile unsigned char sink = out[n - 1];
            (void)sink;
        }
        break;
    }
    }
    std::free(out);
    return 0;
}
