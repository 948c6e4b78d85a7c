// Decodes arbitrary bytes as an image file: every container and codec that
// detection can reach, the TGA fallback and the TSZ/gzip unwrapping.
#include <cstdint>
#include <cstdio>

#include "tessel/core/zip_utils.h"
#include "tessel/renderer/image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failure log lines would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    tessel::ZipUtils::setMaxInflatedLength(16 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* image = new tessel::Image();
    if (image->initFromEncodedData(data, static_cast<ssize_t>(size))) {
        // Touch the first and last byte of every level the decoder handed out.
        volatile unsigned sum = 0;
        const tessel::Image::MipmapLevel* levels = image->getMipmaps();
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            if (levels[i].length > 0) sum = sum + levels[i].address[0] + levels[i].address[levels[i].length - 1];
        }
        if (image->getDataLength() > 0) sum = sum + image->getData()[image->getDataLength() - 1];
    }
    image->release();
    return 0;
}
