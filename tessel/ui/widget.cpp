#include "tessel/ui/widget.h"

#include <algorithm>
#include <new>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/touch.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/shaders.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/layout_component.h"

namespace tessel {
namespace ui {

namespace {

// The widgets that hold touches. A widget whose listener someone else took
// out of the dispatcher (perhaps adding it back, without its claims) hears
// no later phase of what it holds; the start of each frame finds it, before
// it is drawn pressed.
std::vector<Widget*>& touchHolders() {
    static std::vector<Widget*> holders;
    return holders;
}

// The address names the per-frame check in the scheduler.
char touchHolderCheckKey;

}  // namespace

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::Widget() = default;

Widget::~Widget() {
    forgetFocus(this);
    if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        safeReleaseNull(_touchListener);
    }
    for (Touch* touch : _heldTouches) touch->release();
    _heldTouches.clear();
    noteHeldTouchesChanged();
    for (auto& entry : _layoutParameterDictionary) entry.second->release();
    _layoutParameterDictionary.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    createRenderers();
    _bright = true;
    _brightStyle = BrightStyle::NORMAL;
    onStateNormal();
    _focusChangedHandler = [this](Widget* lose, Widget* get) { onFocusChanged(lose, get); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setIgnoreSize(true);
    return true;
}

// Lifecycle and drawing

void Widget::onEnter() {
    if (!_usingLayoutComponent && _parent) updateSizeAndPosition(_parent->getContentSize());
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    holdTouchBeingClaimed();
    if (!_heldTouches.empty()) {
        // A widget leaving the scene is pressed no more: the views above
        // hear the cancel now, while they are still above it (the widget
        // hears its own when the touch ends). A view may take the widget
        // out on hearing it, so it is kept until the frame ends.
        retain();
        autorelease();
        letGoOfHeldTouches(false);
        // Taken out meanwhile, it has exited already.
        if (!_running) return;
    }
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

GLProgramState* Widget::getNormalProgramState() {
    return GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::getGrayProgramState() { return GLProgramState::getForProgramKey(SHADER_NAME_UI_GRAY_SCALE); }

// States

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onStateDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onStateNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onStatePressed();
        break;
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onStateDisabled();
    }
}

// Touch

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        registerTouchListener(true);
    } else {
        // The touches the listener holds get no further phases; the widget
        // lets go of them, so that it does not stay pressed and the views
        // above it do not wait for their ends.
        // The listener answers for the swallowing until they are gone.
        EventListenerTouchOneByOne* listener = _touchListener;
        holdTouchBeingClaimed();
        if (_eventDispatcher) _eventDispatcher->removeEventListener(listener);
        // A view above may free the widget on hearing of a drop: it stays
        // alive to the end of this call.
        const bool keepAlive = !_heldTouches.empty();
        if (keepAlive) retain();
        letGoOfHeldTouches(false);
        // A callback above may have turned the touch on again meanwhile.
        if (_touchListener == listener) _touchListener = nullptr;
        listener->release();
        if (keepAlive) release();
    }
}

void Widget::registerTouchListener(bool swallow) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->retain();
    _touchListener = listener;
    listener->setSwallowTouches(swallow);
    // The listener outlives the widget within a dispatch, and a widget that
    // is destroyed or turns its touch off unregisters it: while registered,
    // the widget is there. Each callback first lets go of what the listener
    // no longer claims (its claims were dropped behind the widget's back).
    // The callbacks this sets off, and the touch callbacks, may free the
    // widget: it is kept to the end.
    listener->onTouchBegan = [this](Touch* t, Event* e) {
        retain();
        // Taken out of the scene by what it let go of, it answers no.
        const bool claimed = (!letGoOfUnclaimedTouches(nullptr) || _running) && handleTouchBegan(t, e);
        if (claimed) holdTouch(t);
        release();
        return claimed;
    };
    listener->onTouchMoved = [this](Touch* t, Event* e) {
        retain();
        letGoOfUnclaimedTouches(nullptr);
        if (isHeld(t)) handleTouchMoved(t, e);
        // Its listener taken out (and perhaps added back) while it moved.
        letGoOfUnclaimedTouches(nullptr);
        release();
    };
    // The claim of an ended touch is over before its callback; the last
    // reference to the touch is let go after the widget's callbacks.
    listener->onTouchEnded = [this](Touch* t, Event* e) {
        retain();
        letGoOfUnclaimedTouches(t);
        if (takeHeldTouch(t)) {
            handleTouchEnded(t, e);
            t->release();
        } else {
            fireTouchCancelled();
        }
        release();
    };
    listener->onTouchCancelled = [this](Touch* t, Event* e) {
        retain();
        letGoOfUnclaimedTouches(t);
        if (takeHeldTouch(t)) {
            handleTouchCancelled(t, e);
            t->release();
        } else {
            fireTouchCancelled();
        }
        release();
    };
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Widget::holdTouchBeingClaimed() {
    if (!_touchBeingClaimed) return;
    holdTouch(_touchBeingClaimed);
    _touchBeingClaimed = nullptr;
}

void Widget::holdTouch(Touch* touch) {
    if (isHeld(touch)) return;
    touch->retain();
    _heldTouches.push_back(touch);
    noteHeldTouchesChanged();
}

bool Widget::takeHeldTouch(Touch* touch) {
    auto it = std::find(_heldTouches.begin(), _heldTouches.end(), touch);
    if (it == _heldTouches.end()) return false;
    _heldTouches.erase(it);
    noteHeldTouchesChanged();
    return true;
}

bool Widget::isHeld(Touch* touch) const {
    return std::find(_heldTouches.begin(), _heldTouches.end(), touch) != _heldTouches.end();
}

void Widget::letGoOfHeldTouches(bool asCancel) {
    if (_heldTouches.empty()) return;
    // Taken out first: what the drops set off finds nothing held.
    std::vector<Touch*> held;
    held.swap(_heldTouches);
    noteHeldTouchesChanged();
    for (Touch* touch : held) {
        if (asCancel) {
            handleTouchCancelled(touch, nullptr);
        } else {
            dropTouch(touch);
        }
    }
    for (Touch* touch : held) touch->release();
}

bool Widget::isClaimedByListener(Touch* touch) const {
    if (!_touchListener || !_touchListener->isRegistered()) return false;
    const std::vector<Touch*>& claimed = _touchListener->getClaimedTouches();
    return std::find(claimed.begin(), claimed.end(), touch) != claimed.end();
}

bool Widget::letGoOfUnclaimedTouches(Touch* except) {
    auto unclaimed = [this, except](Touch* touch) { return touch != except && !isClaimedByListener(touch); };
    if (std::none_of(_heldTouches.begin(), _heldTouches.end(), unclaimed)) return false;
    // Taken out first, as in letGoOfHeldTouches; they end as cancelled,
    // with no click, and the views above hear it.
    std::vector<Touch*> gone;
    auto kept = std::stable_partition(_heldTouches.begin(), _heldTouches.end(),
                                      [&unclaimed](Touch* touch) { return !unclaimed(touch); });
    gone.assign(kept, _heldTouches.end());
    _heldTouches.erase(kept, _heldTouches.end());
    noteHeldTouchesChanged();
    retain();
    for (Touch* touch : gone) handleTouchCancelled(touch, nullptr);
    for (Touch* touch : gone) touch->release();
    release();
    return true;
}

void Widget::noteHeldTouchesChanged() {
    const bool holds = !_heldTouches.empty();
    if (holds == _isTouchHolder) return;
    _isTouchHolder = holds;
    std::vector<Widget*>& holders = touchHolders();
    if (!holds) {
        holders.erase(std::find(holders.begin(), holders.end(), this));
        return;
    }
    holders.push_back(this);
    // Scheduled once; after the scheduler was cleared, again.
    if (holders.size() == 1 && _scheduler) {
        _scheduler->schedulePerFrame(&Widget::letGoOfUnclaimedTouchesOfEveryWidget, &touchHolderCheckKey,
                                     Scheduler::kPrioritySystem, false);
    }
}

void Widget::letGoOfUnclaimedTouchesOfEveryWidget(float /*dt*/) {
    std::vector<Widget*>& holders = touchHolders();
    if (holders.empty()) return;
    // A widget's cancel may free or change others: each is kept alive, and
    // asked over a copy.
    static std::vector<Widget*> spare;
    std::vector<Widget*> asked;
    asked.swap(spare);
    asked.assign(holders.begin(), holders.end());
    for (Widget* widget : asked) widget->retain();
    for (Widget* widget : asked) widget->letGoOfUnclaimedTouches(nullptr);
    for (Widget* widget : asked) widget->release();
    asked.clear();
    spare.swap(asked);
}

void Widget::setSwallowTouches(bool swallow) {
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

Widget* Widget::findAncestorWidget(Node* node) {
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
    }
    return nullptr;
}

bool Widget::isAncestorsEnabled() {
    for (Widget* ancestor = findAncestorWidget(this); ancestor; ancestor = findAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled()) return false;
    }
    return true;
}

bool Widget::isAncestorsVisible(Node* node) {
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

bool Widget::hitTest(const Vec2& worldPoint) {
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

bool Widget::isInsideClippingAncestors(const Vec2& worldPoint) {
    _affectByClipping = false;
    for (auto* parent = dynamic_cast<Widget*>(_parent); parent; parent = dynamic_cast<Widget*>(parent->_parent)) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            _affectByClipping = true;
            if (!layout->hitTest(worldPoint)) return false;
            return layout->isInsideClippingAncestors(worldPoint);
        }
    }
    return true;
}

bool Widget::handleTouchBegan(Touch* touch, Event* /*event*/) {
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this)) {
        _touchBeganPosition = touch->getLocation();
        // Until a move, the finger was last where it began.
        _touchMovePosition = _touchBeganPosition;
        if (hitTest(_touchBeganPosition) && isInsideClippingAncestors(_touchBeganPosition)) _hitted = true;
    }
    if (!_hitted) return false;

    // The callbacks below may drop the last other reference to the widget.
    retain();
    Touch* outerTouch = _touchBeingClaimed;  // a nested dispatch may begin another
    _touchBeingClaimed = touch;
    setHighlighted(true);
    auto* parent = dynamic_cast<Widget*>(_parent);
    if (_propagateTouchEvents && parent) parent->interceptChildTouch(0, this, touch);
    fireTouchBegan();
    // Its listener taken out by someone else meanwhile: no later phase of
    // this touch or of any other reaches the widget, which lets go of them
    // all now.
    if (_touchBeingClaimed == touch && _touchListener && !_touchListener->isRegisteredInPlace()) {
        holdTouchBeingClaimed();
        letGoOfHeldTouches(true);
    }
    // Let go of while answering (touch turned off, taken out of the scene,
    // listener lost): the touch is not claimed, so it neither ends nor
    // clicks here.
    const bool claimed = _touchBeingClaimed == touch;
    _touchBeingClaimed = outerTouch;
    release();
    return claimed;
}

void Widget::handleTouchMoved(Touch* touch, Event* /*event*/) {
    retain();
    _touchMovePosition = touch->getLocation();
    setHighlighted(hitTest(_touchMovePosition));
    auto* parent = dynamic_cast<Widget*>(_parent);
    if (_propagateTouchEvents && parent) parent->interceptChildTouch(1, this, touch);
    fireTouchMoved();
    release();
}

void Widget::handleTouchEnded(Touch* touch, Event* /*event*/) {
    retain();
    _touchEndPosition = touch->getLocation();
    auto* parent = dynamic_cast<Widget*>(_parent);
    if (_propagateTouchEvents && parent) parent->interceptChildTouch(2, this, touch);
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        fireTouchEnded();
    } else {
        fireTouchCancelled();
    }
    release();
}

void Widget::handleTouchCancelled(Touch* touch, Event* /*event*/) {
    retain();
    dropTouch(touch);
    fireTouchCancelled();
    release();
}

void Widget::dropTouch(Touch* touch) {
    // A cancel may come long after the finger was last heard of (its end
    // missed while the widget was away): the touch ends there, not where it
    // lifted, nor where an earlier touch ended.
    _touchEndPosition = _touchMovePosition;
    ++_touchDrops;
    setHighlighted(false);
    auto* parent = dynamic_cast<Widget*>(_parent);
    if (_propagateTouchEvents && parent) parent->interceptChildTouch(3, this, touch);
}

void Widget::interceptChildTouch(int eventType, Widget* sender, Touch* touch) {
    if (auto* parent = dynamic_cast<Widget*>(_parent)) parent->interceptChildTouch(eventType, sender, touch);
}

// Each firing keeps the widget alive around its callbacks, so that a
// callback may remove the widget from the scene.

void Widget::fireTouchBegan() {
    retain();
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
    release();
}

void Widget::fireTouchMoved() {
    retain();
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
    release();
}

void Widget::fireTouchEnded() {
    retain();
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
    if (_clickEventListener) _clickEventListener(this);
    release();
}

void Widget::fireTouchCancelled() {
    retain();
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::CANCELED);
    release();
}

// Flipping and scale: callers always see the unflipped scale.

void Widget::setFlippedX(bool flippedX) {
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScale() const { return getScaleX(); }

// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    const int type = static_cast<int>(parameter->getLayoutType());
    parameter->retain();
    auto found = _layoutParameterDictionary.find(type);
    if (found != _layoutParameterDictionary.end()) {
        found->second->release();
        found->second = parameter;
    } else {
        _layoutParameterDictionary.emplace(type, parameter);
    }
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    auto found = _layoutParameterDictionary.find(static_cast<int>(_layoutParameterType));
    return found == _layoutParameterDictionary.end() ? nullptr : found->second;
}

// Cloning

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    copy->cloneChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::copySpecialProperties(Widget* /*model*/) {}

void Widget::cloneChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) continue;
        Widget* copy = widget->createCloneInstance();
        if (!copy) continue;
        copy->copyProperties(widget);
        copy->cloneChildren(widget);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* widget) {
    setEnabled(widget->isEnabled());
    setVisible(widget->isVisible());
    setBright(widget->isBright());
    setTouchEnabled(widget->isTouchEnabled());
    setLocalZOrder(widget->getLocalZOrder());
    setTag(widget->getTag());
    setName(widget->getName());
    setActionTag(widget->getActionTag());
    _ignoreSize = widget->_ignoreSize;
    setContentSize(widget->_contentSize);
    _customSize = widget->_customSize;
    _sizeType = widget->_sizeType;
    _sizePercent = widget->_sizePercent;
    _positionType = widget->_positionType;
    _positionPercent = widget->_positionPercent;
    setPosition(widget->getPosition());
    setAnchorPoint(widget->getAnchorPoint());
    setScaleX(widget->getScaleX());
    setScaleY(widget->getScaleY());
    setRotation(widget->getRotation());
    setRotationSkewX(widget->getRotationSkewX());
    setRotationSkewY(widget->getRotationSkewY());
    setFlippedX(widget->isFlippedX());
    setFlippedY(widget->isFlippedY());
    setColor(widget->getColor());
    setOpacity(widget->getOpacity());
    _touchEventCallback = widget->_touchEventCallback;
    _clickEventListener = widget->_clickEventListener;
    _focused = widget->_focused;
    _focusEnabled = widget->_focusEnabled;
    _propagateTouchEvents = widget->_propagateTouchEvents;

    copySpecialProperties(widget);

    for (auto& entry : widget->_layoutParameterDictionary) setLayoutParameter(entry.second->clone());
    // The map has no order: the parameter current in the model stays current.
    _layoutParameterType = widget->_layoutParameterType;
}

void Widget::refreshColorAndOpacity() {
    setColor(getColor());
    setOpacity(getOpacity());
}

}  // namespace ui
}  // namespace tessel
