/*
 * Builds the hint, restart and guide layers from their screen files and wires their buttons
 * through onClick, which plays the click sound before each action. The hint dialog's share defers
 * the screenshot to the running scene's scheduler under kSaveImageKey and tracks it with _sharing.
 * onExit clears _sharing along with the pending timers. The guide layer keeps both banner nodes
 * hidden until showGuide centres one in a given world rectangle and shrinks it if needed.
 */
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

#include <algorithm>
#include <functional>

namespace {

constexpr const char* kSaveImageKey = "saveImage";

// A missing button is ignored. The action is copied into the listener, so it outlives the caller's
// std::function.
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
    // Closing only removes the layer from its parent; its fields stay as they are for the next
    // time it is added.
    onClick(childAs<tessel::ui::Button>(bg, "btn_close"), [this]() { removeFromParent(); });
    // The coin of a closed video arrives as "EVENT_GAME_coin"; the board
    // then closes this dialog.
    onClick(_video, []() { showRewardedVideoAd(); });
    onClick(childAs<tessel::ui::Button>(bg, "btn_share"), [this]() { share(); });
    // On a tall phone screen moveNodeBy is applied to the whole layer with 70 and 80; the restart
    // dialog does the same.
    if (isTallPhoneScreen()) moveNodeBy(this, 70, 80);
    return true;
}

void HintTipsLayer::onExit() {
    tessel::Layer::onExit();
    // A share still waiting for its screenshot goes with the dialog; the
    // reused dialog must take its share button again next time.
    if (_sharing) {
        tessel::Scheduler* scheduler = tessel::Director::getInstance()->getScheduler();
        // Both the pending save on this layer and a "screenshot" timer on the root are cancelled,
        // so neither callback runs after the dialog has left.
        scheduler->unschedule(kSaveImageKey, this);
        scheduler->unschedule("screenshot", _root);
        _sharing = false;
    }
}

void HintTipsLayer::refreshVideoButton() {
    if (_video) _video->setVisible(hasRewardedVideoAd());
}

void HintTipsLayer::share() {
    // A second press while a share is still pending does nothing.
    if (_sharing) return;
    tessel::Scene* scene = tessel::Director::getInstance()->getRunningScene();
    if (!scene) return;
    _sharing = true;
    // The save is keyed by kSaveImageKey on this layer so that onExit can cancel it by the same
    // key.
    scene->getScheduler()->schedule(
        [this](float) {
            ShareUtil::saveShareImage(_root, [this](const std::string& path) {
                showShareWithImage(GameSettings::getInstance()->getShareKind(), path);
                // _sharing is cleared only when the image callback runs; otherwise it stays set
                // until onExit.
                _sharing = false;
            });
        },
        this, 0.0f, 0, 0.0f, false, kSaveImageKey);
    // The tip is shown at once, before the scheduled screenshot is taken.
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
    // The dialog is removed before RESTART is dispatched, so the event's handlers run with it
    // already gone.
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

namespace {

// The smallest world rectangle around the node and its children.
tessel::Rect worldExtent(tessel::Node* node) {
    const tessel::Size size = node->getContentSize();
    const tessel::Vec2 corners[] = {node->convertToWorldSpace(tessel::Vec2(0, 0)),
                                    node->convertToWorldSpace(tessel::Vec2(size.width, 0)),
                                    node->convertToWorldSpace(tessel::Vec2(0, size.height)),
                                    node->convertToWorldSpace(tessel::Vec2(size.width, size.height))};
    // Starts from the first corner and then widens over all four, since rotation or flipping can
    // put any corner at any extreme.
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const tessel::Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // Children are measured recursively, so the rectangle covers the whole subtree even where it
    // spills outside the node's own content size.
    for (tessel::Node* child : node->getChildren()) {
        const tessel::Rect inner = worldExtent(child);
        minX = std::min(minX, inner.getMinX());
        maxX = std::max(maxX, inner.getMaxX());
        minY = std::min(minY, inner.getMinY());
        maxY = std::max(maxY, inner.getMaxY());
    }
    return tessel::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

void GuideLayer::showGuide(int order, const tessel::Rect& area) {
    hideGuide();
    // Any order other than 1 or 2, or a guide node missing from the screen file, leaves both
    // guides hidden.
    tessel::Node* banner = order == 1 ? _first : order == 2 ? _second : nullptr;
    if (!banner || !banner->getParent()) return;
    banner->setVisible(true);
    // The word (with its band) is drawn at the banner's middle: centre the
    // banner in the free area and shrink it when it would not fit there.
    banner->setScale(1.0f);
    banner->setAnchorPoint(tessel::Vec2(0.5f, 0.5f));
    // The target is the area's centre. An origin of (0, 100) with a size of (768, 400) gives (384,
    // 300) in world space, which is converted into the parent's space.
    banner->setPosition(banner->getParent()->convertToNodeSpace(area.origin + tessel::Vec2(area.size.width, area.size.height) * 0.5f));
    // The first child is taken as the word; a banner without children is measured itself.
    tessel::Node* word = banner->getChildren().empty() ? banner : banner->getChildren().front();
    // The word is measured after the banner's scale is reset to 1, so the fit is relative to full
    // size.
    const tessel::Rect box = worldExtent(word);
    float fit = 1.0f;
    // The fit is the smaller of the two ratios and never above 1. A 400-wide area, less twice the
    // 8-point margin, over a 480-wide word gives (400 - 16) / 480 = 0.8.
    if (box.size.width > 0) fit = std::min(fit, (area.size.width - 2 * kBannerMargin) / box.size.width);
    if (box.size.height > 0) fit = std::min(fit, (area.size.height - 2 * kBannerMargin) / box.size.height);
    // The scale is only ever reduced and never goes below 0.1, so a tiny or negative area still
    // leaves the banner drawn.
    if (fit < 1.0f) banner->setScale(std::max(fit, 0.1f));
}

void GuideLayer::hideGuide() {
    if (_first) _first->setVisible(false);
    if (_second) _second->setVisible(false);
}
