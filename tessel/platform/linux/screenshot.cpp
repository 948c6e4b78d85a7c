/*
 * Reads the current GL framebuffer and writes it to a file through Image, returning whether the
 * file was saved.
 */
#include "tessel/platform/linux/screenshot.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <vector>

#include "tessel/core/log.h"
#include "tessel/renderer/image.h"

namespace tessel {

bool saveFramebufferImage(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) {
        log("Screenshot: a %d x %d frame has nothing to save", width, height);
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> bottomUp(stride * static_cast<size_t>(height));
    // Alignment 1 makes each row exactly width * 4 bytes, matching `stride`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    // GL returns the bottom row first, so the rows are reversed. With height 3, source row 2
    // becomes row 0.
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bottomUp.data() + stride * static_cast<size_t>(height - 1 - y);
        std::copy_n(row, stride, topDown.data() + stride * static_cast<size_t>(y));
    }
    auto* image = new Image();
    const bool saved = image->initFromRawPixels(topDown.data(), static_cast<ssize_t>(topDown.size()), width, height, 8) &&
                       image->saveToFile(path, true);
    image->release();
    if (!saved) log("Screenshot: cannot save \"%s\"", path.c_str());
    return saved;
}

}  // namespace tessel
