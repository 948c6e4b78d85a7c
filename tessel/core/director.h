#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/mat4.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// One reading of the wall clock, to the microsecond.
struct ClockTime {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};
// Reads a clock into its argument; false when the clock cannot be read.
using ClockReader = std::function<bool(ClockTime&)>;

// The frame driver and the owner of the engine's per-process services: the
// scheduler, the event dispatcher, the renderer, the texture cache and the
// console. It holds the GL view, the running scene and the scene stack, the
// matrix stacks and the projection. The platform's frame driver calls
// `mainLoop` once per display refresh, on the main thread.
class Director : public Ref {
public:
    static const char* const EVENT_PROJECTION_CHANGED;
    static const char* const EVENT_AFTER_UPDATE;
    static const char* const EVENT_AFTER_VISIT;
    static const char* const EVENT_AFTER_DRAW;

    enum class Projection : int {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
    };

    enum class MatrixStackType : int {
        MATRIX_STACK_MODELVIEW = 0,
        MATRIX_STACK_PROJECTION = 1,
        MATRIX_STACK_TEXTURE = 2,
    };

    // The singleton, created and initialised on first use; never null.
    static Director* getInstance();

    ~Director() override;

    virtual bool init();
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One display-link tick.
    virtual void mainLoop() = 0;

    // Draws one frame: scheduler step, clear, scene switch, render, swap.
    void drawScene();

    Scene* getRunningScene() const { return _runningScene; }
    double getAnimationInterval() const { return _animationInterval; }
    bool isDisplayStats() const { return _displayStats; }
    void setShowStats(bool displayStats) { _displayStats = displayStats; }
    // The smoothed frame rate and seconds per frame the statistics show.
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The three statistics lines (null until first shown).
    LabelAtlas* getFrameRateLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }
    bool isPaused() const { return _paused; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    // Whether the frame's draw is under way: from the running scene's visit
    // (after a scene switch) until the frame's render has ended. What is
    // queued then is drawn before anything can let its nodes go; an
    // off-screen pass made at any other time is drawn when it ends.
    bool isDrawingScene() const { return _drawingScene; }

    GLView* getOpenGLView() const { return _openGLView; }
    void setGLView(GLView* glView);
    // Blend function, depth test and projection as the engine draws with them.
    void setGLDefaultValues();

    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);
    // The whole window, in points, through the GL view.
    void setViewport();

    // The window size in points: the GL view's design resolution size.
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const { return _winSizeInPoints * _contentScaleFactor; }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // The eye distance of the 3D projection.
    float getZEye() const;

    // A point in view coordinates (origin top left) in GL coordinates.
    Vec2 convertToGL(const Vec2& point);

    // The first scene: pushed on the scene stack; starts the animation.
    void runWithScene(Scene* scene);
    // Replaces the top of the scene stack; the switch happens in the next frame.
    void replaceScene(Scene* scene);
    // The next main-loop pass tears the director down instead of drawing.
    void end() { _purgeDirectorInNextLoop = true; }
    // Draws at four frames per second with the scheduler stopped.
    void pause();
    void resume();
    // Resets the director, closes the GL view and releases the director.
    void purgeDirector();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

    // The three matrix stacks. Any other kind: nothing, and getMatrix gives
    // the model-view top.
    void pushMatrix(MatrixStackType type);
    // pushMatrix, then loadMatrix with `mat`, in one step (a node's visit
    // does this for every node).
    // Inline for the model-view stack, which every node's visit pushes and pops.
    void pushMatrix(MatrixStackType type, const Mat4& mat) {
        if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
            _modelViewMatrixStack.push_back(mat);
        } else {
            pushOtherMatrix(type, mat);
        }
    }
    void popMatrix(MatrixStackType type) {
        if (type == MatrixStackType::MATRIX_STACK_MODELVIEW && _modelViewMatrixStack.size() > 1) {
            _modelViewMatrixStack.pop_back();
        } else {
            popOtherMatrix(type);
        }
    }
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const;
    void resetMatrixStack();
    // Projection top x model-view top.
    void getClipTransform(Mat4* clipTransform) const;

    // The clock behind the frame's delta time: the wall clock by default.
    // Tests install their own; an empty function restores the wall clock.
    void setClock(ClockReader clock);

protected:
    friend class GLView;
    // The scene module's statistics display draws the statistics lines.
    friend class DirectorStatsDisplay;

    Director() = default;

    void reset();
    // Ends the scenes and the work they started: the running scene exits
    // and is cleaned up, every timer, action and listener goes, the scene
    // stack is emptied and the animation stopped.
    void stopScenes();
    void setNextScene();
    void calculateDeltaTime();
    bool readClock(ClockTime& now) const;
    void initMatrixStack();
    void destroyTextureCache();
    std::vector<Mat4>* matrixStack(MatrixStackType type);
    // pushMatrix and popMatrix for the stacks, and the cases, the inline
    // parts leave.
    void pushOtherMatrix(MatrixStackType type, const Mat4& mat);
    void popOtherMatrix(MatrixStackType type);

    // The statistics display: (re)creates the three lines, updates and
    // visits them after the scene, and smooths the time a frame took.
    void createStatsLabel();
    void showStats();
    void calculateSecondsPerFrame();
    void releaseStatsLabels();

    bool _purgeDirectorInNextLoop = false;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    double _animationInterval = 0.0;
    double _oldAnimationInterval = 0.0;

    bool _displayStats = false;
    // The statistics labels need re-creation (the view or its size changed).
    bool _isStatusLabelUpdated = true;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    float _secondsPerFrame = 1.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    // Smoothing state and the counts last shown. Kept with the director, so
    // that a new director starts afresh instead of showing stale counts.
    float _prevFilteredDelta = 0.016f;
    float _prevSecondsPerFrame = 0.0f;
    unsigned long _prevDrawnBatches = 0;
    unsigned long _prevDrawnVertices = 0;

    bool _paused = false;
    unsigned int _totalFrames = 0;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    bool _drawingScene = false;
    std::vector<Scene*> _scenesStack;

    ClockReader _clock;
    ClockTime _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::_3D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
};

// The director the display link drives. While the animation is stopped the
// main loop does nothing.
class DisplayLinkDirector : public Director {
public:
    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isAnimating() const { return !_invalid; }

protected:
    friend class Director;
    DisplayLinkDirector() = default;

    bool _invalid = false;
};

}  // namespace tessel
