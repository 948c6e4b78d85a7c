// The game's application object and its start: a first, empty scene, and
// about one second later the deferred start (search paths, the game's state,
// sounds, data, player data, random seed, sprite sheets) that replaces it
// with the main scene.
#pragma once

#include <string>
#include <vector>

#include "tessel/platform/linux/application.h"
#include "tessel/scene/layer_color.h"

namespace tessel {
class Scene;
}

class AppDelegate : public tessel::Application {
public:
    static constexpr float kDesignWidth = 768.0f;
    static constexpr float kDesignHeight = 1024.0f;

    AppDelegate() = default;
    ~AppDelegate() override = default;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// The first scene: draws nothing while the deferred start waits.
class HelloWorld : public tessel::LayerColor {
public:
    static constexpr float kStartUpDelay = 1.0f;

    static tessel::Scene* createScene();
    static HelloWorld* create();
    bool init() override;
    // The deferred start; the scene's replacement stops its timer.
    void startUp(float elapsed);

protected:
    HelloWorld() = default;
};

// The resource folders, the language's first: "res", "res/cn" or "res/en",
// "res/sound", "res/Layer", "res/particle", "res/tiled". Also sets the
// game's language folder.
std::vector<std::string> gameSearchPaths(bool chinese);
void setupSearchPaths();
void loadSpriteSheets();
// Seeds the C random generator from the time of day (seconds x 1000000 +
// microseconds, wrapping in 32 bits).
unsigned int randomSeedOf(long seconds, long microseconds);
void seedRandom();
void reportPlayerAccount();
