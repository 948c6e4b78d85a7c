#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace studio {

// How the editor's XML stores values: booleans are true only as the exact
// text "True"; numbers use the leading-number conversions, so text that is
// not a number reads as 0.
inline bool xmlBool(const char* text) { return text && std::strcmp(text, "True") == 0; }
inline int xmlInt(const char* text) { return text ? std::atoi(text) : 0; }
inline float xmlFloat(const char* text) { return text ? static_cast<float>(std::atof(text)) : 0.0f; }
inline std::string xmlText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace studio
