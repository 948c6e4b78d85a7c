#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tessel/math/vec2.h"

namespace tessel {
namespace console {

// Splits at every blank: two blanks in a row give an empty word.
std::vector<std::string> splitAtBlanks(const std::string& text);

// A word that reads completely as a finite float (nothing skipped, nothing
// left over), converted as the engine converts numbers of its data files.
bool readCoordinate(const std::string& word, float& value);

// "tap x y".
bool parseTap(const std::string& args, Vec2& point);
// "swipe x1 y1 x2 y2".
bool parseSwipe(const std::string& args, Vec2& from, Vec2& to);

// Swipes of more steps than this are refused: each step is one posted move.
constexpr float kMaxSwipeSteps = 10000.0f;

// The points a swipe moves through between its start and its end: one step
// of 1 along the longer axis and the remaining share along the other, the
// share recomputed after every step; the start and end points themselves
// are not included. Empty for start and end closer than two steps.
std::vector<Vec2> swipeMoves(const Vec2& from, const Vec2& to);

// "width height policy": three integers, a positive size and a known
// resolution policy (0 to 4).
bool parseResolution(const std::string& args, int& width, int& height, int& policy);

// The file name of "upload", from the bytes before the first blank.
enum class UploadName {
    Complete,  // a name that stays inside the upload directory
    Refused,   // a forbidden character, or ".", ".." or nothing at all
};
// Characters no uploaded file name may hold: colon, slash, backslash,
// question mark, percent sign, asterisk, angle brackets, double quote,
// vertical bar, carriage return, line feed, tab.
bool isForbiddenInUploadName(char c);
UploadName checkUploadName(const std::string& name);

}  // namespace console
}  // namespace tessel
