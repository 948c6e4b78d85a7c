/*
 * Builds a level cell from a scene file, fills it from a level record and its stored result, and
 * turns short touches on its picture area into calls of the tap callback. init must run before
 * setLevel or setPicture, because both place nodes inside the picture area that init looks up.
 * Without that area the cell still builds, but it gets no picture and no touch listener.
 */
#include "level_item.h"

#include "data_util.h"
#include "node_lookup.h"
#include "screen_loader.h"
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/core/event.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"
#include "tessel/ui/layout.h"

LevelItem* LevelItem::create() {
    auto* item = new LevelItem();
    if (item->init()) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

LevelItem::~LevelItem() = default;

bool LevelItem::init() {
    if (!tessel::Sprite::init()) return false;
    _root = ScreenLoader::load("LevelNode.csb");
    addChild(_root);
    _tiled = childAs<tessel::ui::Layout>(_root, "tiled");
    _status = childAs<tessel::Sprite>(_root, "status");
    if (!_tiled) return true;
    _tiled->setSwallowTouches(true);

    _listener = tessel::EventListenerTouchOneByOne::create();
    // The listener leaves touches unswallowed, so the page view holding the cell still receives
    // the drag that scrolls it.
    _listener->setSwallowTouches(false);
    // The finger's travel is measured on the screen: the card moves with a
    // page that is being dragged, so in the card's own coordinates a swipe
    // that began on it would look like a tap and open its level.
    _listener->onTouchBegan = [this](tessel::Touch* touch, tessel::Event*) {
        tessel::Vec2 p;
        if (!touchInPictureArea(touch, p)) return false;
        _touchStart = touch->getLocation();
        return true;
    };
    _listener->onTouchEnded = [this](tessel::Touch* touch, tessel::Event*) {
        tessel::Vec2 p;
        if (!touchInPictureArea(touch, p)) return;
        const tessel::Vec2 d = touch->getLocation() - _touchStart;
        // Both ends must lie inside the picture area. A finger that moved 3 points right and 3 up
        // gives 18, under 20, and counts as a tap; one that moved 4 and 3 gives 25 and does not.
        if (d.x * d.x + d.y * d.y < kTapSquaredDistance && _touchCallback) _touchCallback(this);
    };
    tessel::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, _tiled);
    return true;
}

bool LevelItem::touchInPictureArea(tessel::Touch* touch, tessel::Vec2& point) const {
    point = _tiled->convertToNodeSpace(touch->getLocation());
    const tessel::Size& size = _tiled->getContentSize();
    return point.x >= 0 && point.y >= 0 && point.x <= size.width && point.y <= size.height;
}

void LevelItem::setLevel(LevelVo* level) {
    _level = level;
    if (!level) return;
    setPicture(level->getMapSprite());
    _levelId = level->getLevelId();
    setResult(UserDataUtil::getLevelResult(level->getArea(), level->getOrder()));
}

void LevelItem::setPicture(tessel::Sprite* picture) {
    if (!picture || !_tiled) return;
    // Each level has one picture; a second list takes it over.
    if (picture->getParent()) picture->removeFromParent();
    _tiled->addChild(picture);
    const tessel::Size& area = _tiled->getContentSize();
    const float statusHeight = _status ? _status->getContentSize().height : 0.0f;
    // The picture is centred horizontally and raised by half the status image's height less 5: in
    // a 200 by 220 area with a 40-high status image it sits at 100, 125.
    picture->setPosition(area.width * 0.5f, area.height * 0.5f + statusHeight * 0.5f - 5);
    picture->setScale(kPictureScale);
    // The status image goes half the scaled picture's width to the right of the picture area's x
    // position.
    if (_status)
        _status->setPositionX(picture->getContentSize().width * 0.5f * picture->getScaleX() + _tiled->getPositionX());
}

void LevelItem::setResult(int result) {
    static const char* const frames[] = {"no_start.png", "litt_pass.png", "litt_perfect.png"};
    if (result < 0 || result > 2) return;
    setNodeFrame(_status, frames[result]);
}

tessel::Vec2 LevelItem::getStatusWorldPosition() const {
    // Without a status image the cell's own origin in world space is returned instead.
    if (!_status) return convertToWorldSpace(tessel::Vec2(0, 0));
    return _status->convertAnchorRelativeToWorldSpace(tessel::Vec2(0, 0));
}
