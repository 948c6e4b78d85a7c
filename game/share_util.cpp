#include "share_util.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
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
    texture->saveToFile(fileName, format, true);

    const std::string fullPath = tessel::FileUtils::getInstance()->getWritablePath() + fileName;
    // A new timer's first update only starts it, so this runs in the second
    // frame from now, after the frame that wrote the file.
    scene->getScheduler()->schedule([callback, fullPath](float) { if (callback) callback(fullPath); }, target,
                                    0.0f, 0, 0.0f, false, "screenshot");
}

void ShareUtil::saveShareImage(tessel::Ref* target, const Callback& callback) {
    saveScreenshot(target, kShareImageName, callback);
}
