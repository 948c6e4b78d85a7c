#pragma once

#include <string>
#include <vector>

#include "tessel/renderer/custom_command.h"
#include "tessel/scene/render_texture.h"

namespace tessel {

// One save of a render texture, from the moment it is asked for until its
// callback has been told. Records are kept by their render texture and used
// again once told.
struct RenderTexture::PendingSave {
    CustomCommand command;
    std::string fullPath;
    SaveCallback callback;
    // The picture to write, top row first, once read; empty when the read
    // found no texture.
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    // Asks for saves in the order they were made, over all render textures.
    unsigned long sequence = 0;
    bool keepAlpha = true;
    // Asked for and not yet told.
    bool waiting = false;
    bool pixelsRead = false;
    // Held back by a pass of this render texture until it ends.
    bool atPassEnd = false;
    // Its command has run (the file written, or the write failed): only the
    // telling is left.
    bool written = false;
    // The file was written.
    bool saved = false;
};

}  // namespace tessel
