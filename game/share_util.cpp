#include "share_util.h"

#include <memory>

#include "tessel/core/director.h"
#include "tessel/core/scheduler.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"

void ShareUtil::saveScreenshot(tessel::Ref* target, const std::string& fileName, const Callback& callback) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return;
    const std::string extension = fileName.substr(dot);
    tessel::RenderTexture::ImageFormat format;
    if (extension == ".png") format = tessel::RenderTexture::ImageFormat::PNG;
    else if (extension == ".jpg") format = tessel::RenderTexture::ImageFormat::JPEG;
    else return;

    tessel::Director* director = tessel::Director::getInstance();
    tessel::Scene* scene = director->getRunningScene();
    if (!scene) return;
    const tessel::Size& size = director->getWinSize();
    // Autoreleased: it lives until the frame that renders and saves it ends.
    tessel::RenderTexture* texture = tessel::RenderTexture::create(
        static_cast<int>(size.width), static_cast<int>(size.height), tessel::Texture2D::PixelFormat::RGBA8888);
    if (!texture) return;
    texture->beginWithClear(0, 0, 0, 0);
    scene->visit();
    texture->end();

    // What the save heard: the full path once written, empty when it could
    // not be; a picture not written is not shared as if it were (an older
    // file of that name may still be there).
    auto heard = std::make_shared<std::string>();
    texture->saveToFile(fileName, format, true,
                        [heard](tessel::RenderTexture*, const std::string& path) { *heard = path; });

    // The save ends in this frame's render. The call waits for a frame of
    // the target's own, so that the target still owns it: cleaned up before
    // then, no callback. A new timer's first update only starts it, so this
    // runs in the second frame from now, after the frame that wrote the file.
    scene->getScheduler()->schedule([callback, heard](float) { if (callback) callback(*heard); }, target, 0.0f, 0,
                                    0.0f, false, "screenshot");
}

void ShareUtil::saveShareImage(tessel::Ref* target, const Callback& callback) {
    saveScreenshot(target, kShareImageName, callback);
}
