/*
 * Launches the real application for play-through tests and tears it down again. setUpGame fixes
 * the texts to English, starts the profile's view and installs the main scene's clock; launch
 * points the file utilities at the source tree, installs a screen builder, runs the delegate's
 * launch and plays 1.2 seconds before it looks for the MainScene among the running scene's
 * children. launchToLevelList builds on launch by tapping the start button. TearDown runs in
 * reverse: the clock, the application, then the screen fixture.
 */
#include "launched_game_fixture.h"

#include "level_layer.h"
#include "main_layer.h"
#include "node_lookup.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/scene/scene.h"

#include <cstdlib>
#include <string>

namespace {

// Resources come from $TESSEL_SOURCE_DIR when it is set, otherwise from the working directory; the
// trailing slash lets file names be appended directly.
std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

tessel::Node* gameSceneFile(const std::string& fileName) { return tessel::CSLoader::createNodeFromFile(fileName); }

}  // namespace

void LaunchedGameTest::setUpGame(Profile profile, const MainScene::Clock& clock) {
    ::setenv("LANGUAGE", "en", 1);
    setUpProfile(profile);
    MainScene::setClock(clock);
}

void LaunchedGameTest::TearDown() {
    MainScene::setClock(nullptr);
    app.reset();
    GameScreenTest::TearDown();
    ::unsetenv("LANGUAGE");
}

void LaunchedGameTest::launch(const ScreenLoader::Builder& builder) {
    auto* files = dynamic_cast<tessel::FileUtilsLinux*>(tessel::FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    files->setResourceRoot(sourceDir());
    // An empty builder falls back to loading the game's own scene files.
    ScreenLoader::setBuilder(builder ? builder : ScreenLoader::Builder(&gameSceneFile));
    app = std::make_unique<AppDelegate>();
    app->initGLContextAttrs();
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    // 24 frames of 0.05 s let the launch's first screens come up before the scene is searched.
    advance(1.2, 0.05);
    scene = nullptr;
    for (tessel::Node* child : tessel::Director::getInstance()->getRunningScene()->getChildren())
        if (auto* main = dynamic_cast<MainScene*>(child)) scene = main;
    ASSERT_NE(scene, nullptr);
}

void LaunchedGameTest::launchToLevelList() {
    ASSERT_NO_FATAL_FAILURE(launch());
    tapNode(childAs<tessel::Node>(scene->getStartScreen()->getStartNode()->getChildByName("bg"), "btn_start"));
    advance(0.5, 0.05);
    ASSERT_EQ(scene->getCurrentScreen(), levels());
}
