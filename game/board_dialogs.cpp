#include "board_dialogs.h"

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
#include "tessel/ui/button.h"

#include <functional>

namespace {

constexpr const char* kSaveImageKey = "saveImage";

void onClick(tessel::ui::Button* button, const std::function<void()>& action) {
    if (!button) return;
    button->addClickEventListener([action](tessel::Ref*) {
        SoundManager::getInstance()->playClickEffect();
        action();
    });
}

}  // namespace

// Hint dialog

HintTipsLayer* HintTipsLayer::create() {
    auto* layer = new HintTipsLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool HintTipsLayer::init() {
    if (!tessel::Layer::init()) return false;
    _root = ScreenLoader::load("TipsLayer.csb");
    addChild(_root);
    tessel::Node* bg = _root->getChildByName("bg");
    _video = childAs<tessel::ui::Button>(bg, "btn_video");
    onClick(childAs<tessel::ui::Button>(bg, "btn_close"), [this]() { removeFromParent(); });
    // The coin of a closed video arrives as "EVENT_GAME_coin"; the board
    // then closes this dialog.
    onClick(_video, []() { showRewardedVideoAd(); });
    onClick(childAs<tessel::ui::Button>(bg, "btn_share"), [this]() { share(); });
    if (isTallPhoneScreen()) moveNodeBy(this, 70, 80);
    return true;
}

void HintTipsLayer::onExit() {
    tessel::Layer::onExit();
    // A share still waiting for its screenshot goes with the dialog; the
    // reused dialog must take its share button again next time.
    if (_sharing) {
        tessel::Scheduler* scheduler = tessel::Director::getInstance()->getScheduler();
        scheduler->unschedule(kSaveImageKey, this);
        scheduler->unschedule("screenshot", _root);
        _sharing = false;
    }
}

void HintTipsLayer::refreshVideoButton() {
    if (_video) _video->setVisible(hasRewardedVideoAd());
}

void HintTipsLayer::share() {
    if (_sharing) return;
    tessel::Scene* scene = tessel::Director::getInstance()->getRunningScene();
    if (!scene) return;
    _sharing = true;
    scene->getScheduler()->schedule(
        [this](float) {
            ShareUtil::saveShareImage(_root, [this](const std::string& path) {
                showShareWithImage(GameSettings::getInstance()->getShareKind(), path);
                _sharing = false;
            });
        },
        this, 0.0f, 0, 0.0f, false, kSaveImageKey);
    showShareTip();
}

// Restart dialog

ResetLayer* ResetLayer::create() {
    auto* layer = new ResetLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool ResetLayer::init() {
    if (!tessel::Layer::init()) return false;
    tessel::Node* root = ScreenLoader::load("ResetLayer.csb");
    addChild(root);
    tessel::Node* bg = root->getChildByName("bg");
    onClick(childAs<tessel::ui::Button>(bg, "btn_reset"), [this]() {
        removeFromParent();
        dispatchGameEvent(GameEvent::RESTART);
    });
    onClick(childAs<tessel::ui::Button>(bg, "btn_cancel"), [this]() { removeFromParent(); });
    if (isTallPhoneScreen()) moveNodeBy(this, 70, 80);
    return true;
}

// Guide

GuideLayer* GuideLayer::create() {
    auto* layer = new GuideLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool GuideLayer::init() {
    if (!tessel::Layer::init()) return false;
    _root = ScreenLoader::load("GuideLayer.csb");
    addChild(_root);
    _first = _root->getChildByName("guide_1");
    _second = _root->getChildByName("guide_2");
    hideGuide();
    return true;
}

tessel::Node* GuideLayer::getFirstGuide() const { return _first; }
tessel::Node* GuideLayer::getSecondGuide() const { return _second; }

void GuideLayer::showGuide(int order, float y) {
    hideGuide();
    if (order == 1) {
        if (_first) _first->setVisible(true);
    } else if (order == 2 && _second) {
        _second->setVisible(true);
        if (isTallPhoneScreen()) {
            _second->setPosition(195, 190);
            if (tessel::Node* word = _second->getChildByName("guide_2_word")) word->setPosition(190, 30);
        } else {
            _second->setPositionY(y);
        }
    }
}

void GuideLayer::hideGuide() {
    if (_first) _first->setVisible(false);
    if (_second) _second->setVisible(false);
}
