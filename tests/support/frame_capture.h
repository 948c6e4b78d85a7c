#pragma once

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "png_writer.h"

namespace tessel::testing {

// Saves the bound framebuffer's lower-left width x height pixels as a PNG
// (top row first, opaque as on a screen, each pixel blown up to `zoom` x
// `zoom`) under the directory named by TESSEL_TEST_FRAMES, so that a person
// can look at what a pixel test drew. Nothing when it is not set.
inline void saveFramePng(const std::string& name, int width, int height, int zoom = 4) {
    const char* dir = std::getenv("TESSEL_TEST_FRAMES");
    if (!dir || !dir[0]) return;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(stride * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size() * zoom * zoom);
    const size_t zoomedStride = stride * zoom;
    for (size_t y = 0; y < static_cast<size_t>(height) * zoom; ++y) {
        const uint8_t* row = bottomUp.data() + stride * (height - 1 - y / zoom);
        uint8_t* out = topDown.data() + zoomedStride * y;
        for (size_t x = 0; x < static_cast<size_t>(width) * zoom; ++x) {
            std::copy_n(row + 4 * (x / zoom), 3, out + 4 * x);
            out[4 * x + 3] = 255;
        }
    }
    writePng(std::string(dir) + "/" + name, width * zoom, height * zoom, 4, topDown);
}

}  // namespace tessel::testing
