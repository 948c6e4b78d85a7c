/*
 * Turns map-file text and float attributes into the integer forms the map records keep.
 * parsePoints splits an outline's point list, adds the group offset to each coordinate and passes
 * the sum through saturateToInt, so that no file number can overflow an int.
 */
#include "tmx_numbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace tessel::tmx {

uint32_t parseGid(const std::string& text) {
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

uint8_t opacityByte(float opacity) {
    const double value = static_cast<double>(opacity) * 255.0;
    // The test is negated so that NaN, negative and zero opacities all give 0. An opacity of 0.5
    // gives 127.5, which is truncated to 127.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<uint8_t>(value);
}

int saturateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= INT_MIN) return INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

ValueVector parsePoints(const std::string& points, const Vec2& offset) {
    ValueVector result;
    result.reserve(10);
    // Offsets are truncated before use. An offset of (2.7, -1.2) shifts by 2 and -1, so "0,0 10,5"
    // becomes the points (2,-1) and (12,4).
    const long long offsetX = saturateToInt(offset.x);
    const long long offsetY = saturateToInt(offset.y);
    auto coordinate = [](const std::string& part, long long shift) {
        return Value(saturateToInt(static_cast<double>(std::strtoll(part.c_str(), nullptr, 10)) + shift));
    };
    size_t start = 0;
    // Because the test uses <=, an empty string gives one empty point, and so does a trailing
    // blank.
    while (start <= points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) end = points.size();
        const std::string item = points.substr(start, end - start);
        ValueMap point;
        const size_t comma = item.find(',');
        // An item without a comma has an x part only; an empty item gives an empty point.
        const std::string x = item.substr(0, comma);
        if (!x.empty()) point["x"] = coordinate(x, offsetX);
        if (comma != std::string::npos) {
            const std::string y = item.substr(comma + 1);
            if (!y.empty()) point["y"] = coordinate(y, offsetY);
        }
        result.emplace_back(std::move(point));
        start = end + 1;
    }
    return result;
}

}  // namespace tessel::tmx
