// The application as the program starts it, on the screen fixture's view:
// what the tests that play through the real game share.
#pragma once

#include "game_screen_fixture.h"

#include "app_delegate.h"
#include "main_scene.h"
#include "screen_loader.h"

#include <memory>

class LevelLayer;
class TiledLayer;

class LaunchedGameTest : public GameScreenTest {
protected:
    // English texts, the profile's view and the main scene's clock.
    void setUpGame(Profile profile, const MainScene::Clock& clock);
    void TearDown() override;

    // Launches the application with its screens from `builder` (the game's
    // scene files when empty) and waits for the main scene.
    void launch(const ScreenLoader::Builder& builder = {});
    // Launched, then the start button tapped: the level list is up.
    void launchToLevelList();

    TiledLayer* board() const { return scene->getBoard(); }
    LevelLayer* levels() const { return scene->getLevelList(); }

    std::unique_ptr<AppDelegate> app;
    MainScene* scene = nullptr;
};
