// What the first scene does while the deferred start waits its second: the
// window shows the screens' background colour, and the images the deferred
// start and the main scene need are decoded on the texture cache's loader
// thread and uploaded one per frame, so that the deferred start finds them
// in the cache instead of decoding them on the main thread.
#pragma once

#include <string>
#include <vector>

// The colour between the background picture's top and bottom, 0 to 1.
constexpr float kWaitingColour[3] = {185 / 255.0f, 218 / 255.0f, 225 / 255.0f};

// The images, as names under the resource root: the sprite sheets, the
// background, the cells' tile image and every level's picture.
std::vector<std::string> startUpImages();
void preloadStartUpImages();
// Clears frames to the background colour instead of black.
void clearToWaitingColour();
