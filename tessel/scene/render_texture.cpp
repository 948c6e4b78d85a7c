#include "tessel/scene/render_texture.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/sprite.h"

namespace tessel {

namespace {

constexpr GLbitfield kColorBit = GL_COLOR_BUFFER_BIT;                                         // 0x4000
constexpr GLbitfield kColorDepthBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;             // 0x4100
constexpr GLbitfield kAllBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;  // 0x4500
constexpr GLuint kDepth24Stencil8 = 0x88F0;

int nextPowerOfTwo(int value) {
    int result = 1;
    while (result < value && result <= INT_MAX / 2) result *= 2;
    return result;
}

// A name that stays inside the directory it is appended to.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

GLint currentFramebuffer() {
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding;
}

// Clears with depth writes on, whatever the 2D drawing left: a masked
// depth buffer would silently stay as it was.
void clearWithDepthWrites(GLbitfield mask) {
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    if (!depthWrites && (mask & GL_DEPTH_BUFFER_BIT)) glDepthMask(GL_TRUE);
    glClear(mask);
    if (!depthWrites && (mask & GL_DEPTH_BUFFER_BIT)) glDepthMask(GL_FALSE);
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

// Render textures with saves not yet run, in the order they first asked.
std::vector<RenderTexture*>& withWaitingSaves() {
    static std::vector<RenderTexture*> list;
    return list;
}

// Set while the director's end tells waiting saves they were not written:
// a save asked for then would never be.
bool s_failingSaves = false;

// Asks for saves in the order they are made, over all render textures.
unsigned long s_saveSequence = 0;

// What a pass's draw found bound and gives back at its end. Passes are
// drawn inside one another (a pass made by a command of another pass, or
// nested at its begin), the last begun first ended.
struct DrawTarget {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    Mat4 projection;
    Mat4 modelView;
};

std::vector<DrawTarget>& drawTargets() {
    static std::vector<DrawTarget> targets;
    return targets;
}

// Sets the clear values of the flags' kinds, clears, and sets GL's back.
void clearWithValues(GLbitfield flags, const ColorRGBAFloat& color, float depth, int stencil) {
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencil);
    }
    clearWithDepthWrites(flags);
    if (flags & GL_COLOR_BUFFER_BIT) glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) glClearDepthf(oldDepth);
    if (flags & GL_STENCIL_BUFFER_BIT) glClearStencil(oldStencil);
}

}  // namespace

struct RenderTexture::PendingSave {
    CustomCommand command;
    std::string fullPath;
    SaveCallback callback;
    // The picture to write, top row first, once read; empty when the read
    // found no texture.
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    unsigned long sequence = 0;
    bool keepAlpha = true;
    bool waiting = false;
    bool pixelsRead = false;
    // Held back by a pass of this render texture until it ends.
    bool atPassEnd = false;
};

RenderTexture::RenderTexture() {
    // The commands run what the caller left in the members; binding only
    // `this` keeps their functions free of per-frame allocations.
    _framePass.begin.func = [this] { onBegin(_framePass); };
    _framePass.end.func = [this] { onEnd(); };
    _passNow.begin.func = [this] { onBegin(_passNow); };
    _passNow.end.func = [this] { onEnd(); };
    _clearCommand.func = [this] { onClear(); };
}

RenderTexture::~RenderTexture() {
    // Each waiting save holds this render texture: none is left here.
    if (_waitingSaves > 0) {
        std::vector<RenderTexture*>& list = withWaitingSaves();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    safeReleaseNull(_sprite);
    safeReleaseNull(_textureCopy);
    if (_FBO) glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer) glDeleteRenderbuffers(1, &_depthRenderBuffer);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     GLuint depthStencilFormat) {
    auto* texture = new (std::nothrow) RenderTexture();
    if (texture && texture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        texture->autorelease();
        return texture;
    }
    delete texture;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    const float scale = _director->getContentScaleFactor();
    const int pixelsWide = static_cast<int>(static_cast<float>(width) * scale);
    const int pixelsHigh = static_cast<int>(static_cast<float>(height) * scale);
    Configuration* configuration = Configuration::getInstance();
    const int maxSize = configuration->getMaxTextureSize();
    if (pixelsWide <= 0 || pixelsHigh <= 0 || (maxSize > 0 && (pixelsWide > maxSize || pixelsHigh > maxSize))) {
        log("RenderTexture: no texture of %d x %d pixels", pixelsWide, pixelsHigh);
        return false;
    }

    _rtTextureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    _fullRect = _rtTextureRect;
    _fullviewPort = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    _oldFBO = currentFramebuffer();

    int textureWide = pixelsWide;
    int textureHigh = pixelsHigh;
    if (!configuration->supportsNPOT()) {
        textureWide = nextPowerOfTwo(pixelsWide);
        textureHigh = nextPowerOfTwo(pixelsHigh);
    }

    const size_t length = static_cast<size_t>(textureWide) * static_cast<size_t>(textureHigh) * 4;
    std::vector<unsigned char> zeros(length, 0);
    _pixelFormat = format;

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initFromData(zeros.data(), static_cast<ssize_t>(length), format, textureWide,
                                           textureHigh, Size(static_cast<float>(pixelsWide),
                                                             static_cast<float>(pixelsHigh)))) {
        log("RenderTexture: the texture could not be made");
        if (texture) texture->release();
        return false;
    }

    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);

    if (configuration->checkForGLExtension("GL_QCOM")) {
        _textureCopy = new (std::nothrow) Texture2D();
        if (!_textureCopy ||
            !_textureCopy->initFromData(zeros.data(), static_cast<ssize_t>(length), format, textureWide,
                                        textureHigh, Size(static_cast<float>(pixelsWide),
                                                          static_cast<float>(pixelsHigh)))) {
            safeReleaseNull(_textureCopy);
            texture->release();
            return false;
        }
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getGLName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureWide, textureHigh);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        if (depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        }
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture: the framebuffer of %d x %d pixels is not complete", textureWide, textureHigh);
    }

    texture->setNearestFiltering();

    // The sprite keeps the texture; the framebuffer's rows run bottom-up.
    safeReleaseNull(_sprite);
    _sprite = Sprite::createFromTexture(texture);
    _texture = texture;
    if (_sprite) _sprite->retain();
    texture->release();
    if (!_sprite) {
        _texture = nullptr;
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
        return false;
    }
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::PREMULTIPLIED_ALPHA);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    _autoDraw = false;
    addChild(_sprite);
    return true;
}

// ---------------------------------------------------------------------------
// Visiting

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isSeenByVisitingCamera()) return;
    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {
    // Drawing the other children into the texture every frame is never
    // switched on: nothing to queue.
}

// ---------------------------------------------------------------------------
// The off-screen pass

void RenderTexture::applyOffscreenProjection() {
    _director->setProjection(_director->getProjection());
    const Size window = _director->getWinSizeInPixels();
    const Size& texture = _texture->getContentSizeInPixels();
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    _director->multiplyMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, orthoMatrix);
}

void RenderTexture::begin() {
    if (_drawingPassNow) {
        // A command of this render texture's pass, as its end draws it: the
        // queue is being walked, and what joined it now would never be drawn.
        log("RenderTexture: a pass begun while this render texture's pass is drawn is not drawn");
        ++_refusedPasses;
        return;
    }
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    const Mat4 projection = _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    const Mat4 transform = _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);

    Renderer* renderer = _director->getRenderer();
    if (_texture) {
        // Re-applying the projection sets the window's viewport: during a
        // render, whatever is being drawn (another render texture's pass,
        // say) goes on with its own.
        GLint viewport[4] = {0, 0, 0, 0};
        const bool keepViewport = renderer->isRendering();
        if (keepViewport) glGetIntegerv(GL_VIEWPORT, viewport);
        applyOffscreenProjection();
        if (keepViewport) glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    if (_openPasses++ > 0) {
        // Joins the open pass: a second framebuffer switch inside it would
        // go back to the texture at its end, and the window would stay there.
        renderer->pushGroup(_openPass->group.getRenderQueueId());
        return;
    }
    // Outside the frame's draw, what the pass visits may be let go before
    // the frame's render (a dialog closed, the scene replaced): such a pass
    // is drawn by its end instead of joining the frame. So is one begun
    // during a render, whose lists are fixed by then.
    const bool drawnAtEnd = !_director->isDrawingScene() || renderer->isRendering();
    PassCommands& pass = drawnAtEnd ? _passNow : _framePass;
    _openPass = &pass;
    pass.projection = projection;
    pass.transform = transform;
    pass.group.init(_globalZOrder);
    // Nothing queued holds the clears any more once the group's queue is
    // empty (it holds an earlier pass of this frame's draw otherwise).
    if (renderer->isRenderQueueEmpty(pass.group.getRenderQueueId())) pass.clearsUsed = 0;
    if (!drawnAtEnd) renderer->addCommand(&pass.group);
    renderer->pushGroup(pass.group.getRenderQueueId());

    pass.begin.init(_globalZOrder);
    renderer->addCommand(&pass.begin);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, kColorBit);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
    beginWithClear(r, g, b, a, depth, 0, kColorDepthBits);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
    beginWithClear(r, g, b, a, depth, stencil, kAllBits);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil,
                                   GLbitfield flags) {
    _clearColor = ColorRGBAFloat(r, g, b, a);
    _clearDepth = depth;
    _clearStencil = stencil;
    _clearFlags = flags;
    begin();
    // Only a refused begin leaves a refusal pending here: refusals happen
    // while the pass is drawn, and their ends come before that draw's does.
    if (_refusedPasses > 0) return;
    addClearStep(flags);
}

void RenderTexture::addClearStep(GLbitfield flags) {
    PassCommands& pass = *_openPass;
    if (pass.clearsUsed == pass.clears.size()) {
        pass.clears.push_back(std::make_unique<ClearStep>());
        ClearStep* step = pass.clears.back().get();
        // Bound once: the record is used again by later passes.
        step->command.func = [this, step] { onClearStep(*step); };
    }
    ClearStep& step = *pass.clears[pass.clearsUsed++];
    step.flags = flags;
    step.color = _clearColor;
    step.depth = _clearDepth;
    step.stencil = _clearStencil;
    step.command.init(_globalZOrder);
    _director->getRenderer()->addCommand(&step.command);
}

void RenderTexture::end() {
    if (_refusedPasses > 0) {
        --_refusedPasses;
        return;
    }
    if (_openPasses == 0 || _drawingPassNow) {
        // Ending nothing, or the pass its draw is drawing: the stacks it
        // would pop belong to someone else.
        log("RenderTexture: an end without its begin is ignored");
        return;
    }
    Renderer* renderer = _director->getRenderer();
    PassCommands& pass = *_openPass;
    const bool outermost = _openPasses == 1;
    if (outermost) {
        pass.end.init(_globalZOrder);
        renderer->addCommand(&pass.end);
    }
    renderer->popGroup();
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    if (!outermost) {
        --_openPasses;
        return;
    }
    // The pass stays open while its end draws it: a save a command of it
    // asks for reads the texture as the pass leaves it.
    const bool drawnNow = &pass == &_passNow;
    if (drawnNow) {
        _drawingPassNow = true;
        renderer->renderQueueNow(pass.group.getRenderQueueId());
        _drawingPassNow = false;
    }
    _openPasses = 0;
    _openPass = nullptr;
    if (_savesAtPassEnd.empty()) return;
    // Saves asked for during the pass: drawn now, it is read at once (the
    // saves wait in the frame's queue, in the order asked); queued with the
    // frame, the saves follow it there.
    for (PendingSave* save : _savesAtPassEnd) {
        save->atPassEnd = false;
        if (drawnNow) {
            readSavePixels(*save);
        } else {
            queueSave(*save);
        }
    }
    _savesAtPassEnd.clear();
}

void RenderTexture::clearDepth(float depth) {
    _clearDepth = depth;
    begin();
    if (_refusedPasses == 0) addClearStep(GL_DEPTH_BUFFER_BIT);
    end();
}

void RenderTexture::clearStencil(int stencil) {
    GLint oldStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
    glClearStencil(stencil);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(oldStencil);
}

void RenderTexture::onBegin(PassCommands& pass) {
    DrawTarget found;
    // Read first: re-applying the projection sets the window's viewport.
    glGetIntegerv(GL_VIEWPORT, found.viewport);
    found.projection = _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, pass.projection);
    found.modelView = _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, pass.transform);

    if (_texture) applyOffscreenProjection();

    // The part of the full rectangle the texture covers, in pixels.
    const float scaleX = _fullviewPort.size.width / _fullRect.size.width;
    const float scaleY = _fullviewPort.size.height / _fullRect.size.height;
    const float originX = (_fullRect.origin.x - _rtTextureRect.origin.x) * scaleX;
    const float originY = (_fullRect.origin.y - _rtTextureRect.origin.y) * scaleY;
    glViewport(static_cast<GLint>(originX), static_cast<GLint>(originY),
               static_cast<GLsizei>(_fullviewPort.size.width), static_cast<GLsizei>(_fullviewPort.size.height));

    found.framebuffer = currentFramebuffer();
    drawTargets().push_back(found);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy) clearTextureCopy();
}

void RenderTexture::clearTextureCopy() {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getGLName(), 0);
    clearWithDepthWrites(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getGLName(), 0);
}

void RenderTexture::onEnd() {
    std::vector<DrawTarget>& targets = drawTargets();
    if (targets.empty()) return;  // not reached: a pass's begin runs before its end
    const DrawTarget found = targets.back();
    targets.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(found.framebuffer));
    if (targets.empty()) {
        _director->setViewport();
    } else {
        // Back inside the pass this one was drawn in: that texture's viewport.
        glViewport(found.viewport[0], found.viewport[1], found.viewport[2], found.viewport[3]);
    }
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, found.projection);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, found.modelView);
}

void RenderTexture::onClear() { clearWithValues(_clearFlags, _clearColor, _clearDepth, _clearStencil); }

void RenderTexture::onClearStep(const ClearStep& step) {
    clearWithValues(step.flags, step.color, step.depth, step.stencil);
}

// ---------------------------------------------------------------------------
// Reading back and saving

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
    if (s_failingSaves) {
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
    retain();  // given back once the save has ended
    if (_waitingSaves++ == 0) withWaitingSaves().push_back(this);
    registerResetNotice(&RenderTexture::failWaitingSaves);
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
    if (!save.waiting) return;  // told already that the director ended
    // Asked for during the frame's draw: read here, in its place.
    if (!save.pixelsRead) readSavePixels(save);
    // Taken out: the callback may ask for saves, which may reuse records.
    const std::string fullPath = std::move(save.fullPath);
    const SaveCallback callback = std::move(save.callback);
    save.callback = nullptr;
    Image* image = imageFromPixels(save.pixels, save.width, save.height);
    // A texture-sized buffer is not kept for a save that may never come.
    std::vector<unsigned char>().swap(save.pixels);
    save.pixelsRead = false;
    const bool saved = image && image->saveToFile(fullPath, !save.keepAlpha);
    if (!saved) log("RenderTexture: \"%s\" could not be saved", fullPath.c_str());
    if (image) image->release();
    // The save's hold keeps this render texture through the callback, which
    // may drop every other reference to it.
    if (callback) callback(this, saved ? fullPath : std::string());
    endSave(save);
    // The renderer may still reach this render texture's commands (and its
    // sprite's) in this frame: the hold goes when the frame ends.
    autorelease();
}

void RenderTexture::endSave(PendingSave& save) {
    save.waiting = false;
    if (save.atPassEnd) {
        // Ended before its pass did (the pass was left open over a render).
        save.atPassEnd = false;
        _savesAtPassEnd.erase(std::remove(_savesAtPassEnd.begin(), _savesAtPassEnd.end(), &save),
                              _savesAtPassEnd.end());
    }
    if (--_waitingSaves == 0) {
        std::vector<RenderTexture*>& list = withWaitingSaves();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void RenderTexture::failWaitingSaves() {
    // No render follows: every save still waiting is told so, first asked
    // first told, and callbacks asking for more are refused rather than left
    // waiting.
    s_failingSaves = true;
    const std::vector<RenderTexture*>& list = withWaitingSaves();
    while (!list.empty()) {
        RenderTexture* target = nullptr;
        PendingSave* first = nullptr;
        for (RenderTexture* candidate : list) {
            for (const std::unique_ptr<PendingSave>& save : candidate->_saves) {
                if (save->waiting && (!first || save->sequence < first->sequence)) {
                    target = candidate;
                    first = save.get();
                }
            }
        }
        if (!first) break;  // not reached: a listed render texture has a waiting save
        target->failSave(*first);
    }
    s_failingSaves = false;
}

void RenderTexture::failSave(PendingSave& save) {
    const std::string fullPath = std::move(save.fullPath);
    const SaveCallback callback = std::move(save.callback);
    save.callback = nullptr;
    std::vector<unsigned char>().swap(save.pixels);
    save.pixelsRead = false;
    endSave(save);
    log("RenderTexture: \"%s\" was not saved: the director ended before its render", fullPath.c_str());
    if (callback) callback(this, std::string());
    // Nothing draws any more: the hold goes now, and this render texture
    // with it when nothing else holds it.
    release();
}

bool RenderTexture::readPixels(std::vector<unsigned char>& pixels, bool flipImage, int* width, int* height) {
    if (!_texture) return false;
    const Size& size = _texture->getContentSizeInPixels();
    const int wide = static_cast<int>(size.width);
    const int high = static_cast<int>(size.height);
    if (wide <= 0 || high <= 0) return false;

    const size_t stride = static_cast<size_t>(wide) * 4;
    pixels.resize(stride * static_cast<size_t>(high));
    const GLint oldFBO = currentFramebuffer();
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
