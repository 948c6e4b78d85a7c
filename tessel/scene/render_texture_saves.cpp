// A render texture's saves: asked for, queued, read, written and told.
#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/frame_drawn_notices.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/render_texture_pending_save.h"

namespace tessel {

namespace {

// A name that stays inside the directory it is appended to.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// A new image of tightly packed RGBA pixels, null when there are none.
Image* imageFromPixels(const std::vector<unsigned char>& pixels, int width, int height) {
    if (pixels.empty()) return nullptr;
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    // What the engine draws is premultiplied, and so is what it reads back.
    if (!image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, true)) {
        image->release();
        return nullptr;
    }
    return image;
}

// Render textures with saves not yet told, in the order they first asked.
std::vector<RenderTexture*>& withWaitingSaves() {
    static std::vector<RenderTexture*> list;
    return list;
}

// Set while the director's end tells waiting saves: a save asked for then
// would never be written.
bool s_endingSaves = false;

// Set while the saves written in a frame are told.
bool s_tellingSaves = false;

// Saves written and not yet told, over all render textures.
int s_savesToTell = 0;

// Asks for saves in the order they are made, over all render textures.
unsigned long s_saveSequence = 0;

}  // namespace

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat /*format*/, bool keepAlpha,
                               const SaveCallback& callback) {
    if (!isPlainFileName(fileName)) {
        log("RenderTexture: \"%s\" is not a plain file name inside the writable directory; nothing saved",
            fileName.c_str());
        if (callback) callback(this, std::string());
        return false;
    }
    // A render texture being destroyed (asked from a subclass's destructor)
    // cannot be held until a render: its command would outlive it.
    if (getReferenceCount() == 0) {
        log("RenderTexture: \"%s\" asked for while the render texture is destroyed; nothing saved",
            fileName.c_str());
        if (callback) callback(this, std::string());
        return false;
    }
    if (s_endingSaves) {
        log("RenderTexture: \"%s\" asked for while the director ends; nothing saved", fileName.c_str());
        if (callback) callback(this, std::string());
        return false;
    }
    PendingSave& save = takeSaveRecord();
    save.fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    save.keepAlpha = keepAlpha;
    save.callback = callback;
    save.sequence = ++s_saveSequence;
    save.waiting = true;
    save.pixelsRead = false;
    save.written = false;
    save.saved = false;
    retain();  // given back once the save has been told
    if (_waitingSaves++ == 0) withWaitingSaves().push_back(this);
    registerResetNotice(&RenderTexture::onDirectorEnd);
    registerFrameDrawnNotice(&RenderTexture::onFrameDrawn);
    save.command.init(_globalZOrder);
    if (_openPasses > 0) {
        // The file shows what the pass under way leaves in the texture.
        save.atPassEnd = true;
        _savesAtPassEnd.push_back(&save);
        if (_openPass == &_passNow) _director->getRenderer()->addCommandToNextRender(&save.command);
        return true;
    }
    queueSave(save);
    return true;
}

void RenderTexture::queueSave(PendingSave& save) {
    Renderer* renderer = _director->getRenderer();
    if (_director->isDrawingScene() && !renderer->isRendering()) {
        // The frame's passes are drawn in the order of its commands: the
        // save reads the texture at its place among them.
        renderer->addCommand(&save.command);
        return;
    }
    // Every pass ended so far has been drawn, and none begun from here on
    // may reach the file. A render under way has fixed its lists: the write
    // joins the next render.
    readSavePixels(save);
    renderer->addCommandToNextRender(&save.command);
}

void RenderTexture::readSavePixels(PendingSave& save) {
    if (!readPixels(save.pixels, true, &save.width, &save.height)) save.pixels.clear();
    save.pixelsRead = true;
}

RenderTexture::PendingSave& RenderTexture::takeSaveRecord() {
    for (const std::unique_ptr<PendingSave>& save : _saves) {
        if (!save->waiting) return *save;
    }
    _saves.push_back(std::make_unique<PendingSave>());
    PendingSave* save = _saves.back().get();
    // Bound once: the record outlives every queueing of its command.
    save->command.func = [this, save] { onSaveToFile(*save); };
    return *save;
}

void RenderTexture::onSaveToFile(PendingSave& save) {
    // Told already that the director ended, or written already.
    if (!save.waiting || save.written) return;
    // Asked for during the frame's draw: read here, in its place.
    if (!save.pixelsRead) readSavePixels(save);
    Image* image = imageFromPixels(save.pixels, save.width, save.height);
    // A texture-sized buffer is not kept for a save that may never come.
    std::vector<unsigned char>().swap(save.pixels);
    save.pixelsRead = false;
    save.saved = image && image->saveToFile(save.fullPath, !save.keepAlpha);
    if (!save.saved) log("RenderTexture: \"%s\" could not be saved", save.fullPath.c_str());
    if (image) image->release();
    if (save.atPassEnd) {
        // Written before its pass ended (the pass was left open over a render).
        save.atPassEnd = false;
        _savesAtPassEnd.erase(std::remove(_savesAtPassEnd.begin(), _savesAtPassEnd.end(), &save),
                              _savesAtPassEnd.end());
    }
    // The callback may let go of nodes whose commands the renderer has yet
    // to reach: it is told once the frame has drawn everything.
    save.written = true;
    ++s_savesToTell;
}

void RenderTexture::tellSave(PendingSave& save) {
    // Taken out first: the callback may ask for saves, which may reuse the record.
    const std::string path = save.saved ? std::move(save.fullPath) : std::string();
    const SaveCallback callback = std::move(save.callback);
    save.callback = nullptr;
    save.fullPath.clear();
    std::vector<unsigned char>().swap(save.pixels);
    save.pixelsRead = false;
    endSave(save);
    if (callback) callback(this, path);
}

void RenderTexture::endSave(PendingSave& save) {
    if (save.written) {
        save.written = false;
        --s_savesToTell;
    }
    save.waiting = false;
    save.saved = false;
    if (save.atPassEnd) {
        // Ended before its pass did (the pass was left open over the end).
        save.atPassEnd = false;
        _savesAtPassEnd.erase(std::remove(_savesAtPassEnd.begin(), _savesAtPassEnd.end(), &save),
                              _savesAtPassEnd.end());
    }
    if (--_waitingSaves == 0) forgetWaitingSaves();
}

void RenderTexture::forgetWaitingSaves() {
    std::vector<RenderTexture*>& list = withWaitingSaves();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

RenderTexture::PendingSave* RenderTexture::firstWaitingSave(bool writtenOnly, RenderTexture** owner) {
    PendingSave* first = nullptr;
    for (RenderTexture* candidate : withWaitingSaves()) {
        for (const std::unique_ptr<PendingSave>& save : candidate->_saves) {
            if (!save->waiting || (writtenOnly && !save->written)) continue;
            if (!first || save->sequence < first->sequence) {
                *owner = candidate;
                first = save.get();
            }
        }
    }
    return first;
}

void RenderTexture::tellWrittenSaves() {
    if (s_savesToTell == 0 || s_tellingSaves) return;
    s_tellingSaves = true;
    // As many as were written when the telling began: what a callback asks
    // for is written by a later render and told after that one.
    for (int left = s_savesToTell; left > 0; --left) {
        RenderTexture* owner = nullptr;
        PendingSave* save = firstWaitingSave(true, &owner);
        if (!save) break;
        owner->tellSave(*save);
        // The hold goes with the frame's pool, whatever the callback let go.
        owner->autorelease();
    }
    s_tellingSaves = false;
}

void RenderTexture::endWaitingSaves() {
    // No render follows: every save still waiting is told, first asked
    // first told, and callbacks asking for more are refused rather than
    // left waiting.
    s_endingSaves = true;
    RenderTexture* owner = nullptr;
    while (PendingSave* save = firstWaitingSave(false, &owner)) {
        if (!save->written) {
            log("RenderTexture: \"%s\" was not saved: the director ended before its render",
                save->fullPath.c_str());
        }
        owner->tellSave(*save);
        // Nothing draws any more: the hold goes now, and the render texture
        // with it when nothing else holds it.
        owner->release();
    }
    s_endingSaves = false;
}

bool RenderTexture::readPixels(std::vector<unsigned char>& pixels, bool flipImage, int* width, int* height) {
    if (!_texture) return false;
    const Size& size = _texture->getContentSizeInPixels();
    const int wide = static_cast<int>(size.width);
    const int high = static_cast<int>(size.height);
    if (wide <= 0 || high <= 0) return false;

    const size_t stride = static_cast<size_t>(wide) * 4;
    pixels.resize(stride * static_cast<size_t>(high));
    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy) clearTextureCopy();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, wide, high, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

    if (flipImage) {
        // The framebuffer's first row is the bottom of the picture.
        for (int y = 0; y < high / 2; ++y) {
            unsigned char* top = pixels.data() + stride * static_cast<size_t>(y);
            unsigned char* bottom = pixels.data() + stride * static_cast<size_t>(high - 1 - y);
            std::swap_ranges(top, top + stride, bottom);
        }
    }
    *width = wide;
    *height = high;
    return true;
}

Image* RenderTexture::newImage(bool flipImage) {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    if (!readPixels(pixels, flipImage, &width, &height)) return nullptr;
    return imageFromPixels(pixels, width, height);
}

}  // namespace tessel
