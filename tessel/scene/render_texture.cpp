#include "tessel/scene/render_texture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/frame_drawn_notices.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/render_texture_pending_save.h"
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

// Releases its object once the scope it guards is done: what ran in it may
// have let go of every other hold on that object.
class ReleaseWhenDone {
public:
    explicit ReleaseWhenDone(Ref* object) : _object(object) {}
    ~ReleaseWhenDone() {
        if (_object) _object->release();
    }
    ReleaseWhenDone(const ReleaseWhenDone&) = delete;
    ReleaseWhenDone& operator=(const ReleaseWhenDone&) = delete;

private:
    Ref* _object;
};

// Gives back what the pass drawn at this depth found (its framebuffer, its
// viewport, the director's matrices) and forgets it with the passes drawn
// inside it.
void restoreDrawTarget(size_t depth) {
    std::vector<DrawTarget>& targets = drawTargets();
    if (depth >= targets.size()) return;
    const DrawTarget found = targets[depth];
    targets.resize(depth);
    Director* director = Director::getInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(found.framebuffer));
    if (targets.empty()) {
        director->setViewport();
    } else {
        // Back inside the pass this one was drawn in: that texture's viewport.
        glViewport(found.viewport[0], found.viewport[1], found.viewport[2], found.viewport[3]);
    }
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, found.projection);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, found.modelView);
}

// The render textures whose begins are open, one entry a begin (a begin
// joining its own open pass too), the innermost last: the renderer's group
// stack and the director's matrix stacks hold them in this order.
std::vector<RenderTexture*>& openBegins() {
    static std::vector<RenderTexture*> begins;
    return begins;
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

RenderTexture::RenderTexture() {
    // The commands run what the caller left in the members; binding only
    // `this` keeps their functions free of per-frame allocations.
    _passNow.begin.func = [this] { onBegin(_passNow); };
    _passNow.end.func = [this] { onEnd(_passNow); };
    _clearCommand.func = [this] { onClear(); };
}

RenderTexture::~RenderTexture() {
    // Each waiting save holds this render texture: none is left here.
    if (_waitingSaves > 0) forgetWaitingSaves();
    endPassesOnDestruction();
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
    // Passes left open and saves not yet told when the director ends are
    // ended there, while the renderer and the scenes still exist.
    registerResetNotice(&RenderTexture::onDirectorEnd);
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

    openBegins().push_back(this);
    registerFrameDrawnNotice(&RenderTexture::onFrameDrawn);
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
    PassCommands& pass = drawnAtEnd ? _passNow : takeFramePass();
    _openPass = &pass;
    pass.projection = projection;
    pass.transform = transform;
    pass.group.init(_globalZOrder);
    pass.beginDrawn = false;
    pass.drawing = false;
    // Nothing queued holds the clears any more once the group's queue is
    // empty.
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

RenderTexture::PassCommands& RenderTexture::takeFramePass() {
    // Each pass of the frame's draw has a group of its own, drawn once in
    // its place: two passes sharing one group would each draw both.
    Renderer* renderer = _director->getRenderer();
    for (const std::unique_ptr<PassCommands>& pass : _framePasses) {
        // An empty queue: drawn (or dropped) and no longer queued anywhere.
        if (renderer->isRenderQueueEmpty(pass->group.getRenderQueueId())) return *pass;
    }
    _framePasses.push_back(std::make_unique<PassCommands>());
    PassCommands* pass = _framePasses.back().get();
    // Bound once: the record is used again by later frames' passes.
    pass->begin.func = [this, pass] { onBegin(*pass); };
    pass->end.func = [this, pass] { onEnd(*pass); };
    return *pass;
}

void RenderTexture::end() {
    // Ending a pass draws what it holds when it is drawn at its end, and
    // ending an inner pass first may too: a command drawn then may let this
    // render texture go, which waits until this end is done.
    const bool held = getReferenceCount() > 0;
    if (held) retain();
    const ReleaseWhenDone release(held ? this : nullptr);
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
    std::vector<RenderTexture*>& begins = openBegins();
    if (!begins.empty() && begins.back() != this) {
        // Passes of other render textures begun inside this one are still
        // open: ending this one alone would pop their groups and matrices
        // and leave their framebuffers bound. They end first, and their own
        // ends, when they come, end nothing.
        log("RenderTexture: end out of order: a pass begun inside this render texture's pass is still open; "
            "it is ended first");
        while (!begins.empty() && begins.back() != this) begins.back()->endOpenPass();
    }
    endOpenPass();
}

void RenderTexture::onFrameDrawn() {
    endPassesLeftOpen(PassesLeftOpen::FrameDrawn);
    tellWrittenSaves();
}

void RenderTexture::onDirectorEnd() {
    endPassesLeftOpen(PassesLeftOpen::DirectorEnded);
    endWaitingSaves();
    // A save's callback told just now may begin a pass and forget its end:
    // nothing later ends it.
    endPassesLeftOpen(PassesLeftOpen::DirectorEnded);
}

void RenderTexture::endPassesLeftOpen(PassesLeftOpen when) {
    std::vector<RenderTexture*>& begins = openBegins();
    std::vector<DrawTarget>& targets = drawTargets();
    if (begins.empty() && targets.empty()) return;
    if (!begins.empty()) {
        log("RenderTexture: %zu begin(s) still open %s (an end forgotten) are ended now", begins.size(),
            when == PassesLeftOpen::FrameDrawn ? "once the frame was drawn" : "when the director ended");
        if (when == PassesLeftOpen::DirectorEnded) {
            // No render follows, and what the passes visited may have gone
            // since (a pass left open from a handler is never drawn by a
            // frame either): their queues are emptied undrawn, so ending them
            // binds nothing and reads nothing.
            for (RenderTexture* texture : begins) {
                if (texture->_openPass) {
                    texture->_director->getRenderer()->emptyRenderQueue(
                        texture->_openPass->group.getRenderQueueId());
                }
            }
        }
        while (!begins.empty()) begins.back()->endOpenPass();
    }
    if (!targets.empty()) {
        // A pass's begin was drawn without its end: the framebuffer it bound
        // and its viewport go back to what the outermost pass found.
        const GLint framebuffer = targets.front().framebuffer;
        targets.clear();
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        Director::getInstance()->setViewport();
    }
}

void RenderTexture::endPassesOnDestruction() {
    // A pass whose begin has run and whose end has not (a command drawn in
    // it, or after it, let the render texture go during the render): what
    // its begin found is bound again below, so the rest of the render draws
    // where it was going to. Taken before the open pass is ended, which
    // leaves it to the frame's repair.
    size_t foundDepth = SIZE_MAX;
    auto beganNotEnded = [&foundDepth](PassCommands& pass) {
        if (pass.drawing) foundDepth = std::min(foundDepth, pass.drawDepth);
        pass.drawing = false;
    };
    beganNotEnded(_passNow);
    for (const std::unique_ptr<PassCommands>& pass : _framePasses) beganNotEnded(*pass);
    if (_openPasses > 0) {
        std::vector<RenderTexture*>& begins = openBegins();
        // While its end draws the pass (a command of it lets the render
        // texture go), the draw under way ends it.
        if (!_drawingPassNow) {
            log("RenderTexture: let go with its pass open (an end missing): the pass is ended first");
            while (_openPasses > 0 && std::find(begins.begin(), begins.end(), this) != begins.end()) {
                // Passes of other render textures begun inside this one are
                // above it on the stacks: they end first.
                while (begins.back() != this) begins.back()->endOpenPass();
                endOpenPass();
            }
        }
        begins.erase(std::remove(begins.begin(), begins.end(), this), begins.end());
    }
    if (foundDepth != SIZE_MAX) restoreDrawTarget(foundDepth);
    // The frame's passes still queued: their groups sit in queues the render
    // will walk. Each is drawn now, while this render texture exists, and
    // its place in the queue draws nothing.
    for (const std::unique_ptr<PassCommands>& pass : _framePasses) {
        Renderer* renderer = pass->group.getRenderer();
        const int queue = pass->group.getRenderQueueId();
        if (!renderer || renderer->isRenderQueueEmpty(queue)) continue;
        if (!pass->beginDrawn) renderer->renderQueueNow(queue);
        renderer->dropCommand(&pass->group);
    }
}

void RenderTexture::endOpenPass() {
    std::vector<RenderTexture*>& begins = openBegins();
    if (!begins.empty()) begins.pop_back();
    Renderer* renderer = _director->getRenderer();
    PassCommands& pass = *_openPass;
    const bool outermost = _openPasses == 1;
    // The end joins the pass only while its begin waits to be drawn. A pass
    // whose group a render has walked (or emptied) since, as when its end
    // was forgotten, gets its framebuffer back from the repair instead: an
    // end queued now would wait in a queue no group draws.
    if (outermost) {
        if (!pass.beginDrawn && !renderer->isRenderQueueEmpty(pass.group.getRenderQueueId())) {
            pass.end.init(_globalZOrder);
            renderer->addCommand(&pass.end);
        } else {
            pass.drawing = false;  // what its begin found is the repair's now
        }
    }
    renderer->popGroup();
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    if (!outermost) {
        --_openPasses;
        return;
    }
    // The pass stays open while its end draws it: a save a command of it
    // asks for reads the texture as the pass leaves it. A command of it may
    // let this render texture go: it stays until its end is done (unless
    // the pass is ended by its destructor).
    const bool drawnNow = &pass == &_passNow;
    const bool held = drawnNow && getReferenceCount() > 0;
    if (held) retain();
    const ReleaseWhenDone release(held ? this : nullptr);
    if (drawnNow) {
        _drawingPassNow = true;
        renderer->renderQueueNow(pass.group.getRenderQueueId());
        _drawingPassNow = false;
    }
    _openPasses = 0;
    _openPass = nullptr;
    if (_savesAtPassEnd.empty()) return;
    // Saves asked for during the pass: drawn now, it is read at once (the
    // saves wait in the next render's queue, in the order asked); queued
    // with the frame, the saves follow it there.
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
    pass.beginDrawn = true;
    pass.drawing = true;
    pass.drawDepth = drawTargets().size();
    drawTargets().push_back(found);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy) clearTextureCopy();
}

void RenderTexture::clearTextureCopy() {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getGLName(), 0);
    clearWithDepthWrites(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getGLName(), 0);
}

void RenderTexture::onEnd(PassCommands& pass) {
    pass.drawing = false;
    std::vector<DrawTarget>& targets = drawTargets();
    // Empty is not reached: a pass's begin runs before its end.
    if (!targets.empty()) restoreDrawTarget(targets.size() - 1);
}

void RenderTexture::onClear() { clearWithValues(_clearFlags, _clearColor, _clearDepth, _clearStencil); }

void RenderTexture::onClearStep(const ClearStep& step) {
    clearWithValues(step.flags, step.color, step.depth, step.stencil);
}

}  // namespace tessel
