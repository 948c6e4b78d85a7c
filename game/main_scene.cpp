/*
 * Keeps one of three screens in the scene at a time and swaps them in answer to game events, with
 * each of the seven events mapped to one handler through a table. The screens are created once at
 * init and retained, so removing them from the tree does not free them; the destructor releases
 * them, and _currentScreen only points at whichever one is attached. After a next-level step the
 * level list is briefly attached under the board, with a tagged timed removal that showScreen
 * cancels. Interstitials go through a clock and a presenter that tests may replace, and are
 * rate-limited from the moment the scene is built.
 */
#include "main_scene.h"

#include "game_event.h"
#include "level_layer.h"
#include "main_layer.h"
#include "platform_bridge.h"
#include "screen_loader.h"
#include "sound_manager.h"
#include "tiled_layer.h"

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/core/action.h"
#include "tessel/core/log.h"
#include "tessel/scene/scene.h"

#include <sys/time.h>

namespace {

// Tags the level list's stay under the board, so showing the list stops it.
constexpr int kListUnderBoardTag = 0x4c53;

MainScene::Clock& installedClock() {
    static MainScene::Clock clock;
    return clock;
}

MainScene::Presenter& installedPresenter() {
    static MainScene::Presenter presenter;
    return presenter;
}

int64_t timeOfDaySeconds() {
    if (installedClock()) return installedClock()();
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec);
}

bool presentInterstitial() { return installedPresenter() ? installedPresenter()() : showInterstitialAd(); }

}  // namespace

void MainScene::setClock(const Clock& clock) { installedClock() = clock; }
void MainScene::setInterstitialPresenter(const Presenter& presenter) { installedPresenter() = presenter; }

tessel::Scene* MainScene::createScene() {
    tessel::Scene* scene = tessel::Scene::create();
    if (MainScene* layer = create()) scene->addChild(layer);
    return scene;
}

MainScene* MainScene::create() {
    auto* layer = new MainScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MainScene::~MainScene() {
    for (tessel::Node* screen : {static_cast<tessel::Node*>(_startScreen), static_cast<tessel::Node*>(_levelList),
                                 static_cast<tessel::Node*>(_board)})
        if (screen) screen->release();
    removeEventListeners();
}

bool MainScene::init() {
    if (!tessel::Layer::init()) return false;
    addChild(ScreenLoader::load("BgLayer.csb"), -1);
    initLayers();
    addEventListeners();
    // Starting the interval here means no interstitial appears within the first
    // kInterstitialSeconds, 180, of the scene's life.
    _lastInterstitialTime = timeOfDaySeconds();
    return true;
}

void MainScene::initLayers() {
    SoundManager::getInstance()->playHomeMusic();
    SoundManager::getInstance()->stopBackgroundMusic();
    _startScreen = MainLayer::create();
    _board = TiledLayer::create();
    _levelList = LevelLayer::create();
    for (tessel::Node* screen : {static_cast<tessel::Node*>(_startScreen), static_cast<tessel::Node*>(_board),
                                 static_cast<tessel::Node*>(_levelList)})
        if (screen) screen->retain();
}

void MainScene::addEventListeners() {
    using Handler = void (MainScene::*)(tessel::EventCustom*);
    static const struct {
        int event;
        Handler handler;
    } kHandlers[] = {
        {GameEvent::HOME, &MainScene::onGameHome},       {GameEvent::START, &MainScene::onGameStart},
        {GameEvent::LEVEL_DONE, &MainScene::onLevelDone}, {GameEvent::OVER, &MainScene::onGameOver},
        {GameEvent::LEVEL_NEXT, &MainScene::onGameNext}, {GameEvent::COIN, &MainScene::onGameCoin},
        {GameEvent::RESTART, &MainScene::onGameRestart},
    };
    // The loop runs over _listeners' size, 7, and indexes the table with it, so the table must
    // hold at least that many entries; each lambda captures this, so removeEventListeners must run
    // before the scene is gone, as the destructor does.
    for (size_t i = 0; i < _listeners.size(); ++i) {
        const Handler handler = kHandlers[i].handler;
        _listeners[i] =
            addGameEventListener(kHandlers[i].event, [this, handler](tessel::EventCustom* e) { (this->*handler)(e); });
    }
}

void MainScene::removeEventListeners() {
    for (tessel::EventListenerCustom*& listener : _listeners) {
        if (listener) removeGameEventListener(listener);
        listener = nullptr;
    }
}

void MainScene::onEnter() {
    tessel::Layer::onEnter();
    showScreen(_startScreen, kStartScreenZOrder);
    // Drawn in this frame. The line marks the end of the start-up for those
    // who time it (bench/start_up_bench.cpp).
    tessel::log("flood: the start screen is shown");
}

void MainScene::onExit() { tessel::Layer::onExit(); }

void MainScene::showScreen(tessel::Node* screen, int zOrder) {
    if (!screen) return;
    // Removing a screen only detaches it; the retain taken in initLayers keeps it alive for the
    // next swap.
    if (_currentScreen) _currentScreen->removeFromParent();
    // The level list may still be lying under the board after a next-level
    // step; it is shown for good now, so its timed removal must not run.
    if (tessel::Action* stay = screen->getActionByTag(kListUnderBoardTag)) screen->stopAction(stay);
    // Covers a screen still attached elsewhere, such as the list lying under the board; without it
    // addChild would be handed a node that already has a parent.
    if (screen->getParent()) screen->removeFromParent();
    addChild(screen, zOrder);
    _currentScreen = screen;
}

void MainScene::onGameHome(tessel::EventCustom*) { showScreen(_startScreen, kStartScreenZOrder); }

void MainScene::onGameStart(tessel::EventCustom*) {
    if (!_board) return;
    // The old screen is taken off and forgotten before loadLevel runs, so the following showScreen
    // finds no current screen to remove.
    if (_currentScreen) _currentScreen->removeFromParent();
    _currentScreen = nullptr;
    _board->loadLevel();
    showScreen(_board, kBoardZOrder);
}

void MainScene::onLevelDone(tessel::EventCustom*) {
    showScreen(_levelList, kLevelListZOrder);
    applyInterstitialRule();
}

void MainScene::onGameOver(tessel::EventCustom* event) {
    onLevelDone(event);
    if (_levelList) _levelList->showResult();
    applyInterstitialRule();
}

void MainScene::onGameNext(tessel::EventCustom*) {
    if (!_levelList) return;
    _levelList->markLevelResult();
    _levelList->gotoNextLevel();
    // When the list is already attached, for example by a second next step within 0.8 seconds, no
    // new stay is started and the running one still removes it.
    if (!_levelList->getParent()) {
        // Under the board for a moment, so the list turns to the new page
        // while it is in the scene.
        addChild(_levelList, 0);
        tessel::Action* stay =
            tessel::Sequence::create(tessel::DelayTime::create(kListUnderBoardSeconds),
                                     tessel::CallFuncN::create([](tessel::Node* node) { node->removeFromParent(); }));
        stay->setTag(kListUnderBoardTag);
        _levelList->runAction(stay);
    }
}

void MainScene::onGameCoin(tessel::EventCustom*) {
    if (_board) _board->refreshCoinLabel();
}

void MainScene::onGameRestart(tessel::EventCustom*) {
    if (_board) _board->resetLevel();
}

void MainScene::applyInterstitialRule() {
    const int64_t now = timeOfDaySeconds();
    // For example, last 1000 and now 1179 give 179, below 180, so nothing is shown; at 1180 the
    // presenter runs, and only a true answer moves the mark, so a failed attempt is retried on the
    // next event.
    if (now - _lastInterstitialTime < kInterstitialSeconds) return;
    if (presentInterstitial()) _lastInterstitialTime = now;
}
