/*
 * Parses the argument text of the touch and resolution commands and checks upload file names,
 * using stateless free functions. splitAtBlanks feeds parseTap and parseSwipe, which read each
 * coordinate word through readCoordinate. swipeMoves then turns a parsed swipe into the
 * intermediate points that commandTouch posts as separate moves. parseResolution reads the three
 * integers of commandResolution, and commandUpload applies the name checks both to each received
 * byte and to the finished name.
 */
#include "tessel/core/console_arguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tessel/core/string_utils.h"

namespace tessel {
namespace console {

// Always returns at least one word: an empty text gives one empty word, and "a  b" gives "a", ""
// and "b".
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

bool readCoordinate(const std::string& word, float& value) {
    // strtof would skip leading whitespace, so a word such as " 5" is refused here instead.
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) return false;
    // Embedded NUL bytes would end the C string early.
    if (std::strlen(word.c_str()) != word.size()) return false;
    char* end = nullptr;
    errno = 0;
    // strtof only checks the form: the end pointer must reach the end of the word and the result
    // must be finite, so "12abc" fails and "1e39" overflows to infinity and fails.
    const float parsed = std::strtof(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(parsed)) return false;
    // The stored value comes from utils::atof, and it is range-checked first so the cast to float
    // cannot overflow.
    const double converted = utils::atof(word.c_str());
    if (!std::isfinite(converted) || std::fabs(converted) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(converted);
    return true;
}

bool parseTap(const std::string& args, Vec2& point) {
    const std::vector<std::string> words = splitAtBlanks(args);
    // Exactly three words, so "tap 5 6" passes while "tap 5  6", with its empty middle word, does
    // not.
    return words.size() == 3 && words[0] == "tap" && readCoordinate(words[1], point.x) &&
           readCoordinate(words[2], point.y);
}

bool parseSwipe(const std::string& args, Vec2& from, Vec2& to) {
    const std::vector<std::string> words = splitAtBlanks(args);
    if (words.size() != 5 || words[0] != "swipe") return false;
    if (!readCoordinate(words[1], from.x) || !readCoordinate(words[2], from.y) ||
        !readCoordinate(words[3], to.x) || !readCoordinate(words[4], to.y)) {
        return false;
    }
    // Coordinates farther apart than kMaxSwipeSteps on either axis are refused before any move is
    // posted.
    return std::fabs(from.x - to.x) <= kMaxSwipeSteps && std::fabs(from.y - to.y) <= kMaxSwipeSteps;
}

std::vector<Vec2> swipeMoves(const Vec2& from, const Vec2& to) {
    std::vector<Vec2> moves;
    float dx = std::fabs(from.x - to.x);
    float dy = std::fabs(from.y - to.y);
    // The negated test also turns away NaN distances, since every comparison with NaN is false.
    if (!(dx <= kMaxSwipeSteps && dy <= kMaxSwipeSteps)) return moves;
    // The directions come from the start and the end, not the moving point.
    const float stepX = from.x < to.x ? 1.0f : (from.x > to.x ? -1.0f : 0.0f);
    const float stepY = from.y < to.y ? 1.0f : (from.y > to.y ? -1.0f : 0.0f);
    float x = from.x;
    float y = from.y;
    // The longer axis drives the loop. For example, from (0,0) to (3,0): dx is 3 and dy is 0,
    // giving (1,0) and (2,0), after which dx reaches 1 and the loop stops, so the end point (3,0)
    // is left to the caller. Equal start and end take the else branch with dy 0 and give nothing.
    if (dx > dy) {
        while (dx > 1) {
            x += stepX;
            y += stepY * (dy / dx);
            moves.emplace_back(x, y);
            dx -= 1;
        }
    } else {
        while (dy > 1) {
            x += stepX * (dx / dy);
            y += stepY;
            moves.emplace_back(x, y);
            dy -= 1;
        }
    }
    return moves;
}

bool parseResolution(const std::string& args, int& width, int& height, int& policy) {
    const char* p = args.c_str();
    int values[3];
    for (int& value : values) {
        char* end = nullptr;
        errno = 0;
        // strtol skips leading blanks and resumes where the previous number ended, so "1024 768 2"
        // gives 1024, 768 and 2, and "1024 768" fails on the third read with end equal to p.
        const long parsed = std::strtol(p, &end, 10);
        // Where long is wider than int, a value can parse without ERANGE and still not fit an int,
        // so both bounds are checked.
        if (end == p || errno == ERANGE || parsed < std::numeric_limits<int>::min() ||
            parsed > std::numeric_limits<int>::max()) {
            return false;
        }
        value = static_cast<int>(parsed);
        p = end;
    }
    // Anything after the third integer is left unread.
    if (values[0] <= 0 || values[1] <= 0 || values[2] < 0 || values[2] > 4) return false;
    width = values[0];
    height = values[1];
    policy = values[2];
    return true;
}

// strchr would match the string's own terminator for a NUL byte, so NUL is excluded here and
// handled by checkUploadName.
bool isForbiddenInUploadName(char c) { return c != '\0' && std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr; }

UploadName checkUploadName(const std::string& name) {
    // "." and ".." would name the upload directory or its parent instead of a file inside it.
    if (name.empty() || name == "." || name == "..") return UploadName::Refused;
    for (char c : name) {
        if (c == '\0' || isForbiddenInUploadName(c)) return UploadName::Refused;
    }
    return UploadName::Complete;
}

}  // namespace console
}  // namespace tessel
