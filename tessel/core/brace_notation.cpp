/*
 * Parses the brace texts of property lists into points, sizes and rectangles. splitWithForm checks
 * and splits a single {a,b} form, and PointFromString and SizeFromString convert its two pieces
 * with utils::atof. RectFromString first locates the outer braces and the comma between the two
 * inner forms, then splits each form.
 */
#include "tessel/core/brace_notation.h"

#include "tessel/core/string_utils.h"

namespace tessel {

namespace {

float pieceToFloat(const std::string& piece) { return static_cast<float>(utils::atof(piece.c_str())); }

}  // namespace

bool splitWithForm(const std::string& text, std::vector<std::string>& pieces) {
    pieces.clear();
    if (text.empty()) return false;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    // Only the first '{' and the first '}' count, so in "{{1,2}}" the inner part starts with '{'
    // and is refused below.
    if (open == std::string::npos || close == std::string::npos || close < open) return false;

    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        pieces.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Any count other than two fails: "{1,2,3}" gives three pieces, and "{3,}" gives an empty
    // second piece.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

Vec2 PointFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) return Vec2();
    return Vec2(pieceToFloat(pieces[0]), pieceToFloat(pieces[1]));
}

Size SizeFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) return Size();
    return Size(pieceToFloat(pieces[0]), pieceToFloat(pieces[1]));
}

Rect RectFromString(const std::string& text) {
    if (text.empty()) return Rect();
    const size_t open = text.find('{');
    size_t close = text.find('}');
    // The third '}' closes the whole rectangle: in "{{1,2},{3,4}}" the braces sit at 5, 11 and 12,
    // which leaves close at 12.
    for (int i = 1; i < 3 && close != std::string::npos; ++i) close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos || close < open) return Rect();

    // {x,y},{w,h}: the comma after the point's closing brace splits the two.
    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointClose = content.find('}');
    if (pointClose == std::string::npos) return Rect();
    // Searching from the point's '}' finds the separating comma. For content "{1,2},{3,4}",
    // pointClose is 4 and separator is 5, giving "{1,2}" and "{3,4}".
    const size_t separator = content.find(',', pointClose);
    if (separator == std::string::npos) return Rect();

    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, separator), point) || !splitWithForm(content.substr(separator + 1), size)) {
        return Rect();
    }
    return Rect(pieceToFloat(point[0]), pieceToFloat(point[1]), pieceToFloat(size[0]), pieceToFloat(size[1]));
}

}  // namespace tessel
