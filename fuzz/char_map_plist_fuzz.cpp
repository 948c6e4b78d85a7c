// Character maps are described by property lists from resource files. Any
// dictionary read from any bytes must give settings that cut an image into
// cells without dividing by zero or making more letters than a map holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tessel/content/font_char_map.h"
#include "tessel/core/file_utils.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    FontCharMap::Settings settings;
    if (!FontCharMap::readSettings(dictionary, "fuzz/maps/digits.plist", 1.0f, settings)) return 0;
    if (settings.itemWidth <= 0 || settings.itemHeight <= 0) __builtin_trap();
    // The largest image a GPU takes.
    const long cells = FontCharMap::cellCount(Size(16384, 16384), settings.itemWidth, settings.itemHeight);
    if (cells < 0 || cells > FontCharMap::kMaxCells) __builtin_trap();
    return 0;
}
