/*
 * Builds the result dialog from its scene file, looks up its status sprite, two number labels and
 * buttons once in init, and lets setResult fill them for each result. Leaving buttons detach the
 * dialog and then dispatch their game event. The help and share buttons take a screenshot of the
 * dialog root on the next scheduler tick and pass it to the share bridge, together with the
 * current level number and result. The _sharing flag blocks a second share until the picture
 * callback runs, and onExit clears it along with the pending scheduled work.
 */
#include "result_layer.h"

#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "node_lookup.h"
#include "platform_bridge.h"
#include "screen_loader.h"
#include "share_util.h"
#include "sound_manager.h"

#include "tessel/core/director.h"
#include "tessel/core/scheduler.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"

#include <string>

namespace {

constexpr const char* kSaveImageKey = "saveImage";

// Null buttons, missing from the scene file, are skipped; every click plays the click sound before
// running its action.
void onClick(tessel::ui::Button* button, const std::function<void()>& action) {
    if (!button) return;
    button->addClickEventListener([action](tessel::Ref*) {
        SoundManager::getInstance()->playClickEffect();
        action();
    });
}

}  // namespace

ResultLayer* ResultLayer::create() {
    auto* layer = new ResultLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool ResultLayer::init() {
    if (!tessel::Layer::init()) return false;
    _root = ScreenLoader::load("ResutlLayer.csb");
    addChild(_root);
    tessel::Node* bg = _root->getChildByName("bg");
    _status = childAs<tessel::Sprite>(bg, "status");
    _minimumLabel = childAs<tessel::Node>(bg, "pass");
    _stepLabel = childAs<tessel::Node>(bg, "step");
    _next = childAs<tessel::ui::Button>(bg, "btn_next");
    _help = childAs<tessel::ui::Button>(bg, "btn_help");
    _share = childAs<tessel::ui::Button>(bg, "btn_strut");
    _again = childAs<tessel::ui::Button>(bg, "btn_again");

    // Each leaving button removes the dialog before its event, so the board
    // is free of it when the next level or the restart begins.
    auto leaveWith = [this](int event) {
        return [this, event]() {
            removeFromParent();
            dispatchGameEvent(event);
        };
    };
    onClick(childAs<tessel::ui::Button>(bg, "btn_close"), leaveWith(GameEvent::OVER));
    onClick(_next, leaveWith(GameEvent::LEVEL_NEXT));
    onClick(_again, leaveWith(GameEvent::RESTART));
    // Help shares as type 1 without the last result; share uses type 2 and includes it.
    onClick(_help, [this]() { share(1, false); });
    onClick(_share, [this]() { share(2, true); });

    if (isTallPhoneScreen()) moveNodeBy(this, 70, 80);
    return true;
}

void ResultLayer::onExit() {
    tessel::Layer::onExit();
    // A share still waiting for its screenshot is dropped with the dialog;
    // the reused dialog must take its share buttons again next time.
    if (_sharing) {
        tessel::Scheduler* scheduler = tessel::Director::getInstance()->getScheduler();
        scheduler->unschedule(kSaveImageKey, this);
        scheduler->unschedule("screenshot", _root);
        _sharing = false;
    }
}

void ResultLayer::setResult(int minimumSteps, int steps, int result) {
    setNodeText(_stepLabel, std::to_string(steps));
    setNodeText(_minimumLabel, std::to_string(minimumSteps));
    // All four buttons are hidden first, so a reused dialog shows only the pair for this result.
    for (tessel::ui::Button* button : {_next, _help, _share, _again})
        if (button) button->setVisible(false);

    const char* image = nullptr;
    tessel::ui::Button* first = nullptr;
    tessel::ui::Button* second = nullptr;
    switch (result) {
    case 2: image = "per.png"; first = _share; second = _next; break;
    case 1: image = "pass.png"; first = _share; second = _next; break;
    case 0: image = "fail.png"; first = _help; second = _again; break;
    default: return;
    }
    // For example, language "zh" and result 1 give the frame "zh/pass.png"; a null language falls
    // back to "en".
    const char* language = GameSettings::getInstance()->getLanguage();
    setNodeFrame(_status, std::string(language ? language : "en") + "/" + image);
    if (first) first->setVisible(true);
    if (second) second->setVisible(true);
}

void ResultLayer::share(int shareType, bool withLastResult) {
    if (_sharing) return;
    tessel::Scene* scene = tessel::Director::getInstance()->getRunningScene();
    if (!scene) return;
    _sharing = true;
    // Runs once, with no delay, on the running scene's scheduler, keyed by kSaveImageKey on this,
    // which is the key onExit unschedules.
    scene->getScheduler()->schedule(
        [this, shareType, withLastResult](float) {
            ShareUtil::saveShareImage(_root, [this, shareType, withLastResult](const std::string& path) {
                // Level and result as they are when the picture is ready.
                const LevelVo* level = GameState::getInstance()->getCurrentLevel();
                const int number = level ? shareLevelNumber(level->getArea(), level->getOrder()) : 0;
                // A help share, with withLastResult false, always sends result 0.
                const int result = withLastResult ? GameState::getInstance()->getLastResult() : 0;
                showShareWithResult(number, shareType, result, path);
                _sharing = false;
            });
        },
        this, 0.0f, 0, 0.0f, false, kSaveImageKey);
    // The saving tip is shown right away, while the screenshot waits for the scheduled tick.
    showShareTip();
}
