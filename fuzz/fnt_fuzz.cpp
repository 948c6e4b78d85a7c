// Bitmap-font descriptions come from resource files, in text form or in the
// binary form that begins with "BMF". Parsing any bytes, and cutting the
// characters into an atlas's letters, must not crash, overread or allocate
// without bound. Seeds: small text and binary descriptions.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tessel/content/bm_font_configuration.h"
#include "tessel/core/autorelease_pool.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    BMFontConfiguration* configuration = BMFontConfiguration::createFromData(data, size, "fuzz/font.fnt");
    if (configuration) {
        // What an atlas reads of every character.
        double sum = configuration->getCommonHeight();
        for (const BMFontDef& d : configuration->getDefinitions()) {
            sum += static_cast<double>(d.rect.size.width) + d.xAdvance + static_cast<char16_t>(d.id & 0xFFFF);
        }
        for (const auto& kerning : configuration->getKernings()) sum += kerning.second;
        if (sum == 42.0) std::printf("%f", sum);
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
