#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/gl_fixture.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/application.h"
#include "tessel/platform/linux/device_profile.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {

// An application that launches as the game does (RGBA8 with depth and
// stencil, design width 768 with a fixed width, frames at 60 Hz, the 2D
// projection) into a
// small scene: red everywhere, a blue square of 100 points in the bottom
// left corner. `onLaunch` may add to the scene.
class SceneApplication : public Application {
public:
    std::function<void(Scene*)> onLaunch;
    std::function<void()> onBackground;
    std::function<void()> onForeground;
    std::vector<std::pair<int, int>> screenSizes;
    bool launched = false;
    bool failLaunch = false;
    Platform platformAtLaunch = Platform::OS_IPHONE;

    ~SceneApplication() override {
        GLView::setGLContextAttrs(GLContextAttributes());
        GLViewImpl::resetSurfaceFormats();
        GLStateCache::reset();
        DeviceProfile::setCurrent(DeviceProfile::pad());
    }

    void initGLContextAttrs() override {
        GLContextAttributes attributes;
        attributes.redBits = attributes.greenBits = attributes.blueBits = attributes.alphaBits = 8;
        attributes.depthBits = 24;
        attributes.stencilBits = 8;
        GLView::setGLContextAttrs(attributes);
    }

    bool applicationDidFinishLaunching() override {
        launched = true;
        // The driver's libraries stay loaded, so that the leak check can
        // still name their own leftovers.
        pinGLDriverLibraries();
        platformAtLaunch = getTargetPlatform();
        if (failLaunch) return false;
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(768, 1024, ResolutionPolicy::FIXED_WIDTH);
        director->setAnimationInterval(1.0 / 60);
        director->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(ColorRGBA(255, 0, 0, 255)));
        scene->addChild(LayerColor::create(ColorRGBA(0, 0, 255, 255), 100, 100));
        if (onLaunch) onLaunch(scene);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        if (onBackground) onBackground();
    }
    void applicationWillEnterForeground() override {
        if (onForeground) onForeground();
    }
    void applicationScreenSizeChanged(int width, int height) override { screenSizes.emplace_back(width, height); }

    // Runs with these arguments after the program name.
    int runWith(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "flood");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        return run(static_cast<int>(arguments.size()), argv.data());
    }
};

}  // namespace test
}  // namespace tessel
