#pragma once

#include <string>

namespace tessel {

// Saves the lower-left `width` x `height` pixels of the bound framebuffer as
// an opaque image file (PNG when the name contains ".png" in any case, else
// JPEG), top row first as on the screen. False, with a log line, when the
// size is empty or the file cannot be written.
bool saveFramebufferImage(const std::string& path, int width, int height);

}  // namespace tessel
