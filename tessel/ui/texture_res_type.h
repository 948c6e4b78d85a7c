#pragma once

#include <string>

namespace tessel {
namespace ui {

// How a widget reads an image name: a file, or a frame of the sprite-frame
// cache. Scene files store it as a number; any other value loads nothing.
enum class TextureResType : int { LOCAL = 0, PLIST = 1 };

// Says that `call` loaded nothing for `name`: `type` is neither kind.
void logUnknownTextureType(const char* call, TextureResType type, const std::string& name);

}  // namespace ui
}  // namespace tessel
