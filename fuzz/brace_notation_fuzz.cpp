// Brace notation and number texts come straight from resource files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/brace_notation.h"
#include "tessel/core/string_utils.h"
#include "tessel/core/value.h"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> pieces;
    // splitWithForm's result must match whether exactly two pieces came out; a trap marks any
    // input where the two disagree.
    if (splitWithForm(text, pieces) != (pieces.size() == 2)) __builtin_trap();
    PointFromString(text);
    SizeFromString(text);
    RectFromString(text);

    utils::atof(text.c_str());
    const Value value(text);
    value.asInt();
    value.asFloat();
    value.asBool();
    // The parsed number goes back through Value as double and as float, so text-to-number and
    // number-to-text conversions both see the fuzzed text.
    Value(value.asDouble()).asString();
    Value(value.asFloat()).asInt();
    return 0;
}
