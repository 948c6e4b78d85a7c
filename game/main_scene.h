// The game's one scene after start-up: a background and one of three
// screens at a time (start screen, level list, board). Screens never call
// each other; they dispatch game events and this scene swaps them. It also
// decides when an interstitial advertisement may appear.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "tessel/scene/layer.h"

class LevelLayer;
class MainLayer;
class TiledLayer;

namespace tessel {
class EventCustom;
class EventListenerCustom;
class Scene;
}  // namespace tessel

class MainScene : public tessel::Layer {
public:
    // No interstitial within this many seconds of the last one (or of start).
    static constexpr int64_t kInterstitialSeconds = 180;
    static constexpr int kBoardZOrder = 6;
    static constexpr int kLevelListZOrder = 8;
    static constexpr int kStartScreenZOrder = 10;
    // How long the level list stays under the board after a next-level step.
    static constexpr float kListUnderBoardSeconds = 0.8f;

    // The time of day in whole seconds, and the interstitial presenter
    // (true when one was shown); tests replace them, empty restores the
    // system clock and the advertising bridge.
    using Clock = std::function<int64_t()>;
    using Presenter = std::function<bool()>;
    static void setClock(const Clock& clock);
    static void setInterstitialPresenter(const Presenter& presenter);

    static tessel::Scene* createScene();
    static MainScene* create();
    ~MainScene() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    void onGameHome(tessel::EventCustom* event);
    void onGameStart(tessel::EventCustom* event);
    void onLevelDone(tessel::EventCustom* event);
    void onGameOver(tessel::EventCustom* event);
    void onGameNext(tessel::EventCustom* event);
    void onGameCoin(tessel::EventCustom* event);
    void onGameRestart(tessel::EventCustom* event);

    MainLayer* getStartScreen() const { return _startScreen; }
    TiledLayer* getBoard() const { return _board; }
    LevelLayer* getLevelList() const { return _levelList; }
    tessel::Node* getCurrentScreen() const { return _currentScreen; }
    int64_t getLastInterstitialTime() const { return _lastInterstitialTime; }

protected:
    MainScene() = default;

private:
    void initLayers();
    void addEventListeners();
    void removeEventListeners();
    void showScreen(tessel::Node* screen, int zOrder);
    void applyInterstitialRule();

    TiledLayer* _board = nullptr;
    MainLayer* _startScreen = nullptr;
    LevelLayer* _levelList = nullptr;
    tessel::Node* _currentScreen = nullptr;  // not retained
    std::array<tessel::EventListenerCustom*, 7> _listeners{};
    int64_t _lastInterstitialTime = 0;
};
