/*
 * Lists the startup images, queues each for decoding on the texture cache's background loader, and
 * sets the clear colour to the waiting colour.
 */
#include "start_up_preload.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/renderer/texture_cache.h"

#include <GLES2/gl2.h>

std::vector<std::string> startUpImages() {
    std::vector<std::string> images = {"res/allPng.png", "res/viewPng.png", "res/Layer/bg.png",
                                       "res/tiled/tiledPng.png"};
    // Level pictures are numbered from 1 by their file ids, without gaps.
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    // Stops at the first missing number; with no 1.png, only the four fixed images are returned.
    for (int id = 1;; ++id) {
        const std::string picture = "res/tiled/map/" + std::to_string(id) + ".png";
        if (!files->isFileExist(picture)) break;
        images.push_back(picture);
    }
    return images;
}

void preloadStartUpImages() {
    tessel::TextureCache* cache = tessel::Director::getInstance()->getTextureCache();
    if (!cache) return;
    for (const std::string& image : startUpImages()) cache->addImageInBackground(image, nullptr);
}

// Alpha is fixed at 1, so cleared frames are opaque.
void clearToWaitingColour() { glClearColor(kWaitingColour[0], kWaitingColour[1], kWaitingColour[2], 1.0f); }
