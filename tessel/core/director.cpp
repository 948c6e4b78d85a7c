#include "tessel/core/director.h"

#include <sys/time.h>

#include <new>
#include <string>

#include "tessel/core/action_manager.h"
#include "tessel/core/application_protocol.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/console.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/frame_drawn_notices.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/graphics_services.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/core/scene_graph_access.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/stats_display.h"
#include "tessel/core/value.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"

namespace tessel {

const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";

namespace {

DisplayLinkDirector* s_sharedDirector = nullptr;

constexpr size_t kSceneStackReserve = 15;
// Room for nested pushes, so that pushing in a frame does not allocate.
constexpr size_t kMatrixStackReserve = 16;
constexpr double kPausedAnimationInterval = 1.0 / 4;
constexpr float kZEyeDivisor = 1.1566f;

// The settings the director starts from, with the defaults that apply while
// nothing stores them.
constexpr const char* kFramesPerSecondKey = "tessel.fps";
constexpr double kDefaultFramesPerSecond = 60.0;
constexpr const char* kDisplayStatsKey = "tessel.display_fps";
constexpr const char* kProjectionKey = "tessel.gl.projection";
constexpr const char* kDefaultProjection = "3d";

Director::Projection projectionNamed(const std::string& name) {
    if (name == "2d") return Director::Projection::_2D;
    if (name == "custom") return Director::Projection::CUSTOM;
    // "3d", and anything unknown: the engine's usual projection.
    return Director::Projection::_3D;
}

bool readWallClock(ClockTime& now) {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return false;
    now.seconds = tv.tv_sec;
    now.microseconds = tv.tv_usec;
    return true;
}

Node* sceneNode(SceneGraphAccess* access, Scene* scene) { return access->sceneAsNode(scene); }

void retainScene(SceneGraphAccess* access, Scene* scene) {
    access->nodeAsRef(sceneNode(access, scene))->retain();
}

void releaseScene(SceneGraphAccess* access, Scene* scene) {
    access->nodeAsRef(sceneNode(access, scene))->release();
}

// Clears the current pool until it stays empty: an object freed by a clear
// may autorelease others. Bounded, since a destructor could keep feeding it.
constexpr int kMostTeardownPoolClears = 64;

void drainAutoreleasePool() {
    AutoreleasePool* pool = AutoreleasePoolStack::getInstance()->getCurrentPool();
    for (int clears = 0; clears < kMostTeardownPoolClears && pool->size() > 0; ++clears) pool->clear();
    if (pool->size() > 0) {
        log("Director: %zu objects are still autoreleased after %d clears at the end", pool->size(),
            kMostTeardownPoolClears);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and teardown

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) DisplayLinkDirector();
        s_sharedDirector->_invalid = false;
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

bool Director::init() {
    const Configuration* conf = Configuration::getInstance();
    const double framesPerSecond = conf->getValue(kFramesPerSecondKey, Value(kDefaultFramesPerSecond)).asDouble();
    // A rate of zero or below would make the interval meaningless.
    _animationInterval = 1.0 / (framesPerSecond > 0 ? framesPerSecond : kDefaultFramesPerSecond);
    _oldAnimationInterval = _animationInterval;
    _displayStats = conf->getValue(kDisplayStatsKey, Value(false)).asBool();
    _projection = projectionNamed(conf->getValue(kProjectionKey, Value(kDefaultProjection)).asString());
    GraphicsServices* graphics = GraphicsServices::get();
    if (graphics) graphics->applyConfiguration(*conf);

    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackReserve);
    _totalFrames = 0;
    _isStatusLabelUpdated = true;
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _console = new Console();
    _console->attachToLog();

    _scheduler = new Scheduler();
    // Actions advance before every other per-frame update.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);

    // Stays disabled until the GL view is set.
    _eventDispatcher = new EventDispatcher();

    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    if (graphics) _textureCache = graphics->createTextureCache();
    initMatrixStack();
    if (graphics) _renderer = graphics->createRenderer();
    return true;
}

Director::~Director() {
    if (StatsDisplay* stats = StatsDisplay::get()) stats->release(this);
    if (_runningScene) {
        if (SceneGraphAccess* access = SceneGraphAccess::get()) releaseScene(access, _runningScene);
        _runningScene = nullptr;
    }
    safeReleaseNull(_scheduler);
    safeReleaseNull(_actionManager);

    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    if (_renderer) {
        if (GraphicsServices* graphics = GraphicsServices::get()) graphics->destroyRenderer(_renderer);
        _renderer = nullptr;
    }
    safeReleaseNull(_console);
    safeReleaseNull(_eventDispatcher);
    // GPU facts and settings are gathered afresh by the next director.
    Configuration::destroyInstance();

    if (s_sharedDirector == this) s_sharedDirector = nullptr;

    if (SceneGraphAccess* access = SceneGraphAccess::get()) {
        for (Scene* scene : _scenesStack) releaseScene(access, scene);
    }
    _scenesStack.clear();
    // Normally gone with the reset; a director destroyed without one still
    // stops the loader thread before the cache goes.
    destroyTextureCache();
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // Closing releases the view: the director's reference goes with it.
        GLView* view = _openGLView;
        _openGLView = nullptr;
        view->closeView();
    }
    release();
}

void Director::stopScenes() {
    SceneGraphAccess* access = SceneGraphAccess::get();
    if (_runningScene && access) {
        Node* node = sceneNode(access, _runningScene);
        access->onExit(node);
        access->cleanup(node);
        // What the scene's exit asked for and the end owes (a save never to
        // be written) is told while the scene and its nodes, which the
        // callback may have captured, still exist.
        runResetNotices();
        releaseScene(access, _runningScene);
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    _scheduler->unscheduleAll();
    // Nodes retain the action manager and its entries retain the nodes:
    // actions still held by nodes outside the running scene would keep both
    // alive past the director otherwise.
    if (_actionManager) _actionManager->removeAllActions();
    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();

    if (access) {
        for (Scene* scene : _scenesStack) releaseScene(access, scene);
    }
    _scenesStack.clear();

    stopAnimation();
}

void Director::reset() {
    // What the end owes the program (saves that will never be written, or
    // written and not yet told) is told first, as a frame would tell it:
    // the scene, the nodes a callback may have captured and every cache
    // still exist, and the callback may change the scene as in a frame.
    // What it starts (an action, a timer, a listener, a scene) is stopped
    // with the scenes' own work.
    runResetNotices();
    stopScenes();
    if (StatsDisplay* stats = StatsDisplay::get()) stats->release(this);

    // No frame follows to empty the pool: what the scenes' exits and
    // cleanups and the callbacks put there (a widget holding touches keeps
    // itself so) goes now, while the caches its objects give things back to
    // still exist. Left to the application's teardown, it would meet them
    // destroyed: a label made in a callback gives its font atlas back to
    // the atlases' cache.
    drainAutoreleasePool();

    // Saves asked for by what went with the pool are told too, and what
    // their callbacks start and make goes the same way.
    runResetNotices();
    stopScenes();
    drainAutoreleasePool();

    // Worker threads stop before anything they use is destroyed: the texture
    // loader reads files through the file utilities purged below.
    GraphicsServices* graphics = GraphicsServices::get();
    if (_textureCache && graphics) graphics->stopTextureLoading(_textureCache);

    // The caches of the modules above (sprite frames, animations, fonts,
    // the settings store) registered their purges when they were created.
    if (graphics) graphics->purgeCaches();
    runResetPurges();
    FileUtils::destroyInstance();
    // Invalidating the GL state cache goes with fresh matrix stacks.
    resetMatrixStack();
    if (graphics) graphics->invalidateGLState();
    destroyTextureCache();
}

void Director::destroyTextureCache() {
    if (!_textureCache) return;
    // A cache exists only when the graphics services made it.
    GraphicsServices* graphics = GraphicsServices::get();
    graphics->stopTextureLoading(_textureCache);
    graphics->releaseTextureCache(_textureCache);
    _textureCache = nullptr;
}

// ---------------------------------------------------------------------------
// The GL view and the projection

void Director::setGLView(GLView* glView) {
    if (glView == _openGLView) return;
    // The view's context is current: what the GPU can do is known from here on.
    GraphicsServices* graphics = GraphicsServices::get();
    if (glView && graphics) graphics->gatherGPUInfo(Configuration::getInstance());
    setRetained(_openGLView, glView);
    if (!_openGLView) return;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _isStatusLabelUpdated = true;
    setGLDefaultValues();
    if (graphics && _renderer) graphics->setupGLBuffers(_renderer);
    _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues() {
    GraphicsServices* graphics = GraphicsServices::get();
    if (graphics && _renderer) graphics->setGLDefaults(_renderer);
    setProjection(_projection);
}

void Director::setViewport() {
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

float Director::getZEye() const { return _winSizeInPoints.height / kZEyeDivisor; }

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();

    switch (projection) {
        case Projection::_2D: {
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
            Mat4 orthoMatrix;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthoMatrix);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::_3D: {
            const float zeye = getZEye();
            Mat4 matrixPerspective;
            Mat4 matrixLookup;
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, matrixPerspective);
            const Vec3 eye(size.width / 2, size.height / 2, zeye);
            const Vec3 center(size.width / 2, size.height / 2, 0.0f);
            const Vec3 up(0.0f, 1.0f, 0.0f);
            Mat4::createLookAt(eye, center, up, &matrixLookup);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, matrixLookup);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
            break;
    }

    _projection = projection;
    if (GraphicsServices* graphics = GraphicsServices::get()) graphics->markProjectionChanged();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

Vec2 Director::convertToGL(const Vec2& uiPoint) {
    // Without a view there is no design resolution to convert against.
    if (!_openGLView) return uiPoint;
    Mat4 transform;
    getClipTransform(&transform);
    const Mat4 transformInv = transform.getInversed();

    // The clip depth of the origin.
    const float zClip = transform.m[14] / transform.m[15];
    const Size glSize = _openGLView->getDesignResolutionSize();
    const Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip,
                         1);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

// ---------------------------------------------------------------------------
// Matrix stacks

void Director::initMatrixStack() {
    for (std::vector<Mat4>* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->reserve(kMatrixStackReserve);
        stack->push_back(Mat4::IDENTITY);
    }
}

void Director::resetMatrixStack() { initMatrixStack(); }

std::vector<Mat4>* Director::matrixStack(MatrixStackType type) {
    switch (type) {
        case MatrixStackType::MATRIX_STACK_MODELVIEW: return &_modelViewMatrixStack;
        case MatrixStackType::MATRIX_STACK_PROJECTION: return &_projectionMatrixStack;
        case MatrixStackType::MATRIX_STACK_TEXTURE: return &_textureMatrixStack;
    }
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        const Mat4 top = stack->back();  // copied: the push may move the storage
        stack->push_back(top);
    }
}

void Director::pushOtherMatrix(MatrixStackType type, const Mat4& mat) {
    // push_back copes with an argument inside the vector it grows.
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->push_back(mat);
}

void Director::popOtherMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = matrixStack(type);
    if (!stack) return;
    // The last matrix stays: every reader expects a top.
    if (stack->size() <= 1) {
        log("Director: popMatrix on a stack with one matrix ignored");
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = stack->back() * mat;
}

const Mat4& Director::getMatrix(MatrixStackType type) const {
    switch (type) {
        case MatrixStackType::MATRIX_STACK_PROJECTION: return _projectionMatrixStack.back();
        case MatrixStackType::MATRIX_STACK_TEXTURE: return _textureMatrixStack.back();
        case MatrixStackType::MATRIX_STACK_MODELVIEW: break;
    }
    return _modelViewMatrixStack.back();
}

void Director::getClipTransform(Mat4* clipTransform) const {
    if (!clipTransform) return;
    *clipTransform = getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                     getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    if (!scene || !access) {
        log("Director: runWithScene needs a scene and the scene graph");
        return;
    }
    _sendCleanupToScene = false;
    retainScene(access, scene);
    _scenesStack.push_back(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    if (!scene || !access) return;
    if (!_runningScene || _scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    if (_nextScene) {
        // A pending scene that never ran is dropped with its callbacks.
        Node* pending = sceneNode(access, _nextScene);
        if (access->isRunning(pending)) access->onExit(pending);
        access->cleanup(pending);
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    retainScene(access, scene);
    Scene* leaving = _scenesStack.back();
    _scenesStack.back() = scene;
    releaseScene(access, leaving);
    _nextScene = scene;
}

void Director::setNextScene() {
    SceneGraphAccess* access = SceneGraphAccess::get();
    if (!access) return;
    if (_runningScene) {
        Node* node = sceneNode(access, _runningScene);
        access->onExitTransitionStarted(node);
        access->onExit(node);
        if (_sendCleanupToScene) access->cleanup(node);
        releaseScene(access, _runningScene);
    }
    _runningScene = _nextScene;
    if (_runningScene) retainScene(access, _runningScene);
    _nextScene = nullptr;
    if (_runningScene) {
        Node* node = sceneNode(access, _runningScene);
        access->onEnter(node);
        access->onEnterTransitionFinished(node);
    }
}

// ---------------------------------------------------------------------------
// The frame

void Director::setClock(ClockReader clock) { _clock = std::move(clock); }

bool Director::readClock(ClockTime& now) const { return _clock ? _clock(now) : readWallClock(now); }

void Director::calculateDeltaTime() {
    ClockTime now;
    if (!readClock(now)) {
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                     static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
        if (_deltaTime < 0) _deltaTime = 0;
    }
    _lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();

    if (_openGLView) _openGLView->pollEvents();

    if (!_paused) {
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    // The renderer exists exactly when the graphics services do.
    GraphicsServices* graphics = _renderer ? GraphicsServices::get() : nullptr;
    if (graphics) graphics->clear(_renderer);

    if (_nextScene) setNextScene();

    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    _drawingScene = true;

    if (_runningScene) {
        if (graphics) graphics->clearDrawStats(_renderer);
        if (SceneGraphAccess* access = SceneGraphAccess::get()) access->render(_runningScene, _renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    if (_displayStats) {
        if (StatsDisplay* stats = StatsDisplay::get()) stats->show(this);
    }

    if (graphics) graphics->render(_renderer);
    _drawingScene = false;
    // Everything queued is drawn: what waited for that (a save's callback)
    // may change the scene now, as a handler may.
    runFrameDrawnNotices();
    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;

    if (_openGLView) _openGLView->swapBuffers();

    if (_displayStats) calculateSecondsPerFrame();
}

void Director::calculateSecondsPerFrame() {
    ClockTime now;
    if (!readClock(now)) return;
    const float spent = static_cast<float>(now.seconds - _lastUpdate.seconds) +
                        static_cast<float>(now.microseconds - _lastUpdate.microseconds) / 1000000.0f;
    _secondsPerFrame = 0.1f * spent + 0.9f * _prevSecondsPerFrame;
    _prevSecondsPerFrame = _secondsPerFrame;
}

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    // Rendering goes on at four frames per second; the scheduler stops.
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    // The time spent paused is not fed to the scheduler.
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

// ---------------------------------------------------------------------------
// DisplayLinkDirector

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!_invalid) {
        drawScene();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::startAnimation() {
    ClockTime now;
    if (readClock(now)) _lastUpdate = now;
    _invalid = false;
    if (ApplicationProtocol* application = ApplicationProtocol::getRunning()) {
        application->setAnimationInterval(_animationInterval);
    }
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

}  // namespace tessel
