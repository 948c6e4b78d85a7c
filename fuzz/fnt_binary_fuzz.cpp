// The binary form of bitmap-font descriptions: blocks of a type, a 32-bit
// size and data. Every input is read as one (after the "BMF" header), so
// that mutations reach the block reader rather than the text parser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tessel/content/bm_font_configuration.h"
#include "tessel/core/autorelease_pool.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<unsigned char> bytes = {'B', 'M', 'F', 3};
    bytes.insert(bytes.end(), data, data + size);
    BMFontConfiguration* configuration = BMFontConfiguration::createFromData(bytes.data(), bytes.size(), "fuzz.fnt");
    if (configuration && configuration->getDefinitions().size() > bytes.size()) __builtin_trap();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
