/*
 * Sets up the GL context and the director at launch and shows a blank HelloWorld layer. After
 * kStartUpDelay the layer runs the deferred start: search paths, singletons, sounds, data, player
 * data, the random seed and the sprite sheets. It then replaces itself with MainScene. The free
 * helper functions are called from startUp in that order, with search paths first because the
 * later loads name their files without folders.
 */
#include "app_delegate.h"

#include "data_util.h"
#include "game_state.h"
#include "main_scene.h"
#include "sound_manager.h"
#include "start_up_preload.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/timer.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite_frame_cache.h"

#include <sys/time.h>

#include <cstdlib>

void AppDelegate::initGLContextAttrs() {
    tessel::GLContextAttributes attrs;
    // Each colour channel gets 8 bits, with a 24-bit depth buffer and an 8-bit stencil buffer.
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    tessel::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    tessel::Director* director = tessel::Director::getInstance();
    // A view supplied by the platform is kept. Only when there is none is a 768 by 1024 off-screen
    // view made, the same size as the design resolution.
    if (!director->getOpenGLView()) {
        // Started without a window: draw off screen at the pad's size.
        tessel::GLViewImpl* view = tessel::GLViewImpl::createHeadless("My Game", 768, 1024);
        if (!view) {
            tessel::log("AppDelegate: no OpenGL ES 2.0 view");
            return false;
        }
        director->setGLView(view);
    }
    director->getOpenGLView()->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                       tessel::ResolutionPolicy::FIXED_WIDTH);
    director->setShowStats(false);
    // An interval of 1.0 / 60 is about 16.7 ms per frame, or 60 frames per second.
    director->setAnimationInterval(1.0 / 60);
    director->setProjection(tessel::Director::Projection::_2D);
    director->runWithScene(HelloWorld::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { tessel::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { tessel::Director::getInstance()->startAnimation(); }

tessel::Scene* HelloWorld::createScene() {
    tessel::Scene* scene = tessel::Scene::create();
    // If the layer fails to initialise, the scene is still returned, only empty.
    if (HelloWorld* layer = create()) scene->addChild(layer);
    return scene;
}

HelloWorld* HelloWorld::create() {
    auto* layer = new HelloWorld();
    // On success the layer is handed to autorelease. On failure it is deleted here and null is
    // returned; the other create functions follow the same pattern.
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool HelloWorld::init() {
    if (!tessel::LayerColor::init()) return false;
    clearToWaitingColour();
    preloadStartUpImages();
    // The timer has an interval of kStartUpDelay and repeats without bound, so startUp must always
    // end in replaceScene or it would run again each interval.
    getScheduler()->schedule(static_cast<tessel::ScheduleSelector>(&HelloWorld::startUp), this, kStartUpDelay,
                             tessel::kRepeatForever, 0.0f, !isRunning());
    return true;
}

void HelloWorld::startUp(float) {
    setupSearchPaths();
    // These getInstance calls only force the singletons into existence in this order; DataUtil's
    // first call reads the level and parameter files.
    GameState::getInstance();
    SoundManager::getInstance()->preloadSounds();
    DataUtil::getInstance();
    GameSettings::getInstance()->initUserData();
    seedRandom();
    loadSpriteSheets();
    // The texture is only looked up in the cache, not loaded. If nothing earlier cached
    // "tiledPng.png", the filtering stays as it was.
    if (tessel::Texture2D* cells =
            tessel::Director::getInstance()->getTextureCache()->findTexture("tiledPng.png"))
        cells->setNearestFiltering();
    reportPlayerAccount();
    tessel::Director::getInstance()->replaceScene(MainScene::createScene());
}

std::vector<std::string> gameSearchPaths(bool chinese) {
    // Only the second entry depends on the language; the order of the others is fixed.
    return {"res", chinese ? "res/cn" : "res/en", "res/sound", "res/Layer", "res/particle", "res/tiled"};
}

void setupSearchPaths() {
    tessel::Application* app = tessel::Application::getInstance();
    // Without an Application instance the language falls back to English for both the paths and
    // the game settings.
    const bool chinese = app && app->getCurrentLanguage() == tessel::LanguageType::CHINESE;
    tessel::FileUtils::getInstance()->setSearchPaths(gameSearchPaths(chinese));
    GameSettings::getInstance()->setLanguage(chinese ? "cn" : "en");
}

void loadSpriteSheets() {
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist("allPng.plist");
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist("viewPng.plist");
}

unsigned int randomSeedOf(long seconds, long microseconds) {
    // For example, 10 seconds and 250000 microseconds give 10,250,000. A large second count wraps
    // modulo 2^32 in the unsigned multiply.
    return static_cast<uint32_t>(seconds) * 1000000u + static_cast<uint32_t>(microseconds);
}

void seedRandom() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::srand(randomSeedOf(now.tv_sec, now.tv_usec));
}

// The analytics account is anonymous and Linux has no analytics client:
// nothing leaves the machine.
void reportPlayerAccount() {}
