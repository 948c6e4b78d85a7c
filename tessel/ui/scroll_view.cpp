/*
 * Shows a larger inner container through a clipped rectangle and moves it by dragging, by timed or
 * inertial glides and by bounce-backs to the edges. Every movement goes through scrollChildren or
 * bounceScrollChildren, which clamp the offset to the current limits and end in moveChildren.
 * Glides and bounces are only armed by setting state; update advances them each frame, so nothing
 * moves until the view is in the scene and updating. Each event goes through fireEvent, which
 * compares the _exits counter before and after the callbacks; when a callback took the view out,
 * the calling step stops moving and firing.
 */
#include "tessel/ui/scroll_view.h"

#include <cmath>
#include <new>

#include "tessel/core/touch.h"

namespace tessel {
namespace ui {

namespace {
// Z order and tag used when the inner container is added as a protected child in createRenderers.
constexpr int kInnerContainerZ = 1;
constexpr int kInnerContainerTag = 1;

// Unit directions that endDrag uses for single-axis inertia.
const Vec2 kUp(0.0f, 1.0f);
const Vec2 kDown(0.0f, -1.0f);
const Vec2 kLeft(-1.0f, 0.0f);
const Vec2 kRight(1.0f, 0.0f);
}  // namespace

// Returns null when allocation or init fails; init failure deletes the half-built view (deleting
// null does nothing), success hands it to autorelease.
ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// The view itself takes touches; drags are read from them.
ScrollView::ScrollView() { setTouchEnabled(true); }

ScrollView::~ScrollView() { _eventCallback = nullptr; }

// The container itself takes no touches, so a touch reaches the view or the children inside it.
bool ScrollView::init() {
    if (!Layout::init()) return false;
    // Clipping hides the parts of the container outside the view's rectangle.
    setClippingEnabled(true);
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Drives update(dt) every frame, the only place glides, bounces and drag timing advance.
    scheduleUpdate();
}

void ScrollView::onExit() {
    // Bumped before the base exit runs, so a callback that removes the view changes the count that
    // fireEvent and the steps compare against.
    ++_exits;
    Layout::onExit();
}

void ScrollView::createRenderers() {
    Layout::createRenderers();
    // White, fully opaque and cascading, so the view's color and opacity reach every scrolled
    // child through the container.
    _innerContainer = Layout::create();
    _innerContainer->setColor(ColorRGB::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, kInnerContainerZ, kInnerContainerTag);
}

// Size

void ScrollView::onSizeChanged() {
    // With a 300-tall, 400-wide view: top limit 300, right limit 400, bounce top 200, bounce
    // bottom 100, bounce left about 133.3, bounce right about 266.7; the plain bottom and left
    // limits keep their zero default.
    Layout::onSizeChanged();
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    _topBoundary = h;
    _rightBoundary = w;
    _bounceTopBoundary = h - h / 3.0f;
    _bounceBottomBoundary = h / 3.0f;
    _bounceLeftBoundary = w / 3.0f;
    _bounceRightBoundary = w - w / 3.0f;
    const Size inner = _innerContainer->getContentSize();
    // The container never ends up smaller than the view on either axis.
    _innerContainer->setContentSize(Size(std::fmax(inner.width, w), std::fmax(inner.height, h)));
    // y = view height minus container height; for a 300 view and an 800 container y = -500, which
    // puts the container's top on the view's top when its anchor is at the bottom left.
    _innerContainer->setPosition(Vec2(0.0f, h - _innerContainer->getContentSize().height));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const Size old = _innerContainer->getContentSize();
    // A request smaller than the view grows to it: 100x100 in a 400x300 view becomes 400x300.
    _innerContainer->setContentSize(Size(std::fmax(size.width, w), std::fmax(size.height, h)));
    const Size now = _innerContainer->getContentSize();

    // Keep the content anchored at the top and the left.
    const bool rightInside = _innerContainer->getRightBoundary() <= w;
    // Growing from 800 to 1000 tall gives scrollChildren(0, -200). That moves the container down
    // by the growth and keeps its top edge in place. The shift goes through scrollChildren, so it
    // fires SCROLLING and may be clamped at a limit.
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, old.height - now.height);
        break;
    case Direction::HORIZONTAL:
        // Horizontally the container is shifted only when its right edge already sits inside the
        // view.
        if (rightInside) scrollChildren(old.width - now.width, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(rightInside ? old.width - now.width : 0.0f, old.height - now.height);
        break;
    default:
        break;
    }

    // Then bring any edge that came inside the view back to the view's edge.
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    Vec2 position = _innerContainer->getPosition();
    // Left edge = x - anchor.x * width; an edge right of 0 is put back on 0.
    if (position.x - anchor.x * now.width > 0.0f) position.x = anchor.x * now.width;
    // A right edge left of the view's width is put back on it.
    if (position.x - anchor.x * now.width + now.width < w) position.x = w - (1.0f - anchor.x) * now.width;
    if (position.y > 0.0f) position.y = anchor.y * now.height;
    // A top edge below the view's height is put back on it.
    if (position.y - anchor.y * now.height + now.height < h) position.y = h - (1.0f - anchor.y) * now.height;
    _innerContainer->setPosition(position);
}

// Returns a reference into the container, so it follows later size changes.
const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

// Children

void ScrollView::addChild(Node* child) {
    // A null child is ignored; otherwise the child's own z order and tag are used.
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

// Children go into the container, so they move with it when it scrolls.
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

// Lists the scrolled children held by the container.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }

const Vector<Node*>& ScrollView::getChildren() const { return _innerContainer->getChildren(); }

std::size_t ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }

Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }

Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }

// The container arranges the scrolled children by this type.
void ScrollView::setLayoutType(Type type) { _innerContainer->setLayoutType(type); }

Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }

// The inner container lays its own children out.
void ScrollView::doLayout() { _doLayoutDirty = false; }

// Moving the container

// A callback may take the view out and let go of it: the step that fired
// the event, and whatever called that step, go on with the view, which the
// hold keeps to the end of the frame if need be. Taken out, the view stops
// scrolling there.
bool ScrollView::fireEvent(EventType type) {
    // The hold keeps the view alive across the callbacks below.
    const Hold hold(this);
    const unsigned exits = _exits;
    if (_eventCallback) _eventCallback(this, type);
    // The editor callback gets the event as its integer value, e.g. SCROLLING as 4.
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
    // An unchanged exit count means the view is still in the scene.
    if (_exits == exits) return true;
    halt();
    return false;
}

// Unlike stopAutoScroll it starts no bounce, whose boundary check would fire more events for a
// view already out.
void ScrollView::halt() {
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollOriginalSpeed = 0.0f;
    stopBounce();
}

void ScrollView::moveChildren(float offsetX, float offsetY) {
    // _moveChildPoint keeps the position just given to the container.
    _moveChildPoint = _innerContainer->getPosition() + Vec2(offsetX, offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY) {
    // SCROLLING is reported before any clamp. If the view is taken out, nothing moves and the
    // result is false.
    const unsigned exits = _exits;
    if (!fireEvent(EventType::SCROLLING)) return false;
    float realOffsetX = touchOffsetX;
    float realOffsetY = touchOffsetY;
    bool scrollEnabled = true;
    // Only the view's axes move; the other offset is zeroed. Direction NONE moves nothing and
    // returns true.
    switch (_direction) {
    case Direction::VERTICAL:
        realOffsetX = 0.0f;
        scrollEnabled = scrollChildrenVertical(touchOffsetY, &realOffsetY);
        break;
    case Direction::HORIZONTAL:
        realOffsetY = 0.0f;
        scrollEnabled = scrollChildrenHorizontal(touchOffsetX, &realOffsetX);
        break;
    case Direction::BOTH:
        scrollEnabled = scrollChildrenBoth(touchOffsetX, touchOffsetY, &realOffsetX, &realOffsetY);
        break;
    default:
        return true;
    }
    // A limit event may have taken the view out; then the clamped offset is not applied.
    if (_exits != exits) return false;
    moveChildren(realOffsetX, realOffsetY);
    return scrollEnabled;
}

bool ScrollView::scrollChildrenVertical(float offsetY, float* realOffsetY) {
    // With bounce on, the looser limits let the container go a third of the view past an end.
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    bool free = true;
    const float bottom = _innerContainer->getBottomBoundary();
    // View 300 tall, bounce off, bottom at -50, offset +80: -50 + 80 = 30 reaches 0, so the real
    // offset becomes 50 and SCROLL_TO_BOTTOM fires.
    if (bottom + offsetY >= bottomLimit) {
        *realOffsetY = bottomLimit - bottom;
        free = false;
        if (!fireEvent(EventType::SCROLL_TO_BOTTOM)) return false;
    }
    const float top = _innerContainer->getTopBoundary();
    // Both ends are tested regardless of the sign of the offset; when the top also clamps, its
    // offset replaces the bottom one.
    if (top + offsetY <= topLimit) {
        *realOffsetY = topLimit - top;
        free = false;
        if (!fireEvent(EventType::SCROLL_TO_TOP)) return false;
    }
    return free;
}

bool ScrollView::scrollChildrenHorizontal(float offsetX, float* realOffsetX) {
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    bool free = true;
    const float right = _innerContainer->getRightBoundary();
    // View 400 wide, bounce off, right edge at 450, offset -80: 370 is past 400, so the real
    // offset becomes -50.
    if (right + offsetX <= rightLimit) {
        *realOffsetX = rightLimit - right;
        free = false;
        if (!fireEvent(EventType::SCROLL_TO_RIGHT)) return false;
    }
    const float left = _innerContainer->getLeftBoundary();
    // A left clamp runs last and overrides a right clamp made above.
    if (left + offsetX >= leftLimit) {
        *realOffsetX = leftLimit - left;
        free = false;
        if (!fireEvent(EventType::SCROLL_TO_LEFT)) return false;
    }
    return free;
}

// Each axis tests the side that moves towards its limit: moving right
// (positive x) the left side, moving left the right side, moving up the
// bottom side, moving down the top side.
bool ScrollView::scrollChildrenBoth(float offsetX, float offsetY, float* realOffsetX, float* realOffsetY) {
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    // An axis with a zero offset is not tested, so its real offset stays as the caller set it.
    bool free = true;
    if (offsetX > 0.0f) {
        const float left = _innerContainer->getLeftBoundary();
        if (left + offsetX >= leftLimit) {
            *realOffsetX = leftLimit - left;
            free = false;
            if (!fireEvent(EventType::SCROLL_TO_LEFT)) return false;
        }
    } else if (offsetX < 0.0f) {
        const float right = _innerContainer->getRightBoundary();
        if (right + offsetX <= rightLimit) {
            *realOffsetX = rightLimit - right;
            free = false;
            if (!fireEvent(EventType::SCROLL_TO_RIGHT)) return false;
        }
    }
    if (offsetY > 0.0f) {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + offsetY >= bottomLimit) {
            *realOffsetY = bottomLimit - bottom;
            free = false;
            if (!fireEvent(EventType::SCROLL_TO_BOTTOM)) return false;
        }
    } else if (offsetY < 0.0f) {
        const float top = _innerContainer->getTopBoundary();
        if (top + offsetY <= topLimit) {
            *realOffsetY = topLimit - top;
            free = false;
            if (!fireEvent(EventType::SCROLL_TO_TOP)) return false;
        }
    }
    return free;
}

// Auto scrolling

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    // Scroll range = container width minus view width; container 1000 and view 400 give 600, so
    // 50% means destination x = -300, with y kept.
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScroll(Vec2(-(percent * w / 100.0f), _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& destination, float time, bool attenuated) {
    _autoScrollDestination = destination;
    _needCheckAutoScrollDestination = false;
    // The destination is a container position, so the distance is taken from the container's
    // current position.
    const Vec2 distance = destination - _innerContainer->getPosition();
    if (time <= 0.0f) {
        // No time to glide in: go there at once, within the limits.
        const unsigned exits = _exits;
        // With no time the move is made in one clamped step; the glide state is cleared (and a
        // bounce may start) only if the view is still in the scene.
        scrollChildren(distance.x, distance.y);
        if (_exits == exits) stopAutoScroll();
        return;
    }
    Vec2 dir = distance;
    dir.normalize();
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = attenuated;
    const float length = distance.length();
    if (attenuated) {
        // Speed 2L/T with deceleration 2L/T² reaches zero exactly at T after covering L. Example:
        // L = 300, T = 0.5 gives 1200 points/s and -2400 points/s².
        _autoScrollOriginalSpeed = 2.0f * length / time;
        _autoScrollAcceleration = -(2.0f * length) / (time * time);
    } else {
        // At constant speed L/T, the destination check trims the last step so the glide ends on
        // the destination.
        _needCheckAutoScrollDestination = true;
        _autoScrollOriginalSpeed = length / time;
        _autoScrollAcceleration = kAutoScrollAcceleration;
    }
    _autoScrollAddUpTime = 0.0f;
    _autoScroll = true;
}

// Decelerates at kAutoScrollAcceleration with no destination. Starting at 1000 points/s it stops
// after 1 s, having covered 1000² / 2000 = 500 points, unless a limit clamps it first.
void ScrollView::startInertia(const Vec2& direction, float speed) {
    _autoScrollDir = direction;
    _isAutoScrollSpeedAttenuated = true;
    _autoScrollOriginalSpeed = speed;
    _autoScrollAcceleration = kAutoScrollAcceleration;
    _needCheckAutoScrollDestination = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScroll = true;
}

void ScrollView::stopAutoScroll() {
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollOriginalSpeed = 0.0f;
    // A glide that ends past an edge hands over to a bounce when bounce is on.
    startBounceIfNeeded();
}

void ScrollView::autoScrollStep(float dt) {
    const unsigned exits = _exits;
    // Time at the start of this frame, used for both the frame distance and the stopping distance.
    const float previous = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    if (_isAutoScrollSpeedAttenuated) {
        // Speed at the end of this frame.
        const float speed = _autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime;
        if (speed <= 0.0f) {
            // The speed runs out within this frame: cover the rest of the
            // way to the stop, so that a glide ends where its formula says.
            const float left = _autoScrollOriginalSpeed + _autoScrollAcceleration * previous;
            if (left > 0.0f && _autoScrollAcceleration < 0.0f) {
                // Distance left until the speed reaches zero, v²/2|a|. With v0 1200, a -2400,
                // previous 0.49 and dt 0.02: speed at the start of the frame is 24, so the rest is
                // 576 / 4800 = 0.12.
                const float rest = left * left / (-2.0f * _autoScrollAcceleration);
                scrollChildren(_autoScrollDir.x * rest, _autoScrollDir.y * rest);
                // A view taken out during the move is left as halt set it.
                if (_exits != exits) return;
            }
            stopAutoScroll();
            return;
        }
        // The distance covered under uniform deceleration in this frame.
        const float distance =
            (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * previous + dt) / 2.0f) * dt;
        // A clamp at a limit ends the glide, unless the view was taken out, which has already
        // stopped it.
        if (!scrollChildren(_autoScrollDir.x * distance, _autoScrollDir.y * distance) && _exits == exits) {
            stopAutoScroll();
        }
        return;
    }
    // Constant speed along the glide direction.
    float offsetX = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
    float offsetY = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
    bool carryOn = true;
    if (_needCheckAutoScrollDestination) carryOn = checkCustomScrollDestination(&offsetX, &offsetY);
    const bool free = scrollChildren(offsetX, offsetY);
    if (_exits != exits) return;
    // The glide ends on reaching the destination or on a clamp at a limit.
    if (!carryOn || !free) stopAutoScroll();
}

// Compares the edge facing the direction of travel, plus the offset, with the destination. On
// reaching or passing it, the offset is trimmed to land exactly and false is returned. For BOTH, a
// zero direction component takes the else branch and tests the right or top edge.
bool ScrollView::checkCustomScrollDestination(float* offsetX, float* offsetY) {
    bool carryOn = true;
    switch (_direction) {
    case Direction::VERTICAL: {
        const float bottom = _innerContainer->getBottomBoundary();
        if (_autoScrollDir.y > 0.0f ? bottom + *offsetY >= _autoScrollDestination.y
                                    : bottom + *offsetY <= _autoScrollDestination.y) {
            *offsetY = _autoScrollDestination.y - bottom;
            carryOn = false;
        }
        break;
    }
    case Direction::HORIZONTAL: {
        const float left = _innerContainer->getLeftBoundary();
        if (_autoScrollDir.x > 0.0f ? left + *offsetX >= _autoScrollDestination.x
                                    : left + *offsetX <= _autoScrollDestination.x) {
            *offsetX = _autoScrollDestination.x - left;
            carryOn = false;
        }
        break;
    }
    case Direction::BOTH: {
        if (_autoScrollDir.x > 0.0f) {
            const float left = _innerContainer->getLeftBoundary();
            if (left + *offsetX >= _autoScrollDestination.x) {
                *offsetX = _autoScrollDestination.x - left;
                carryOn = false;
            }
        } else {
            const float right = _innerContainer->getRightBoundary();
            if (right + *offsetX <= _autoScrollDestination.x) {
                *offsetX = _autoScrollDestination.x - right;
                carryOn = false;
            }
        }
        if (_autoScrollDir.y > 0.0f) {
            const float bottom = _innerContainer->getBottomBoundary();
            if (bottom + *offsetY >= _autoScrollDestination.y) {
                *offsetY = _autoScrollDestination.y - bottom;
                carryOn = false;
            }
        } else {
            const float top = _innerContainer->getTopBoundary();
            if (top + *offsetY <= _autoScrollDestination.y) {
                *offsetY = _autoScrollDestination.y - top;
                carryOn = false;
            }
        }
        break;
    }
    default:
        break;
    }
    return carryOn;
}

// Bouncing

void ScrollView::checkBounceBoundary() {
    // Flags each edge the container has pulled inside the view: bottom above 0, top below the
    // height, right short of the width, left right of 0.
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    _bottomBounceNeeded = _innerContainer->getBottomBoundary() > 0.0f;
    // Each flagged edge reports SCROLL_TO_*, in order bottom, top, right, left. A callback that
    // takes the view out leaves the later flags unset by this call.
    if (_bottomBounceNeeded && !fireEvent(EventType::SCROLL_TO_BOTTOM)) return;
    _topBounceNeeded = _innerContainer->getTopBoundary() < h;
    if (_topBounceNeeded && !fireEvent(EventType::SCROLL_TO_TOP)) return;
    _rightBounceNeeded = _innerContainer->getRightBoundary() < w;
    if (_rightBounceNeeded && !fireEvent(EventType::SCROLL_TO_RIGHT)) return;
    _leftBounceNeeded = _innerContainer->getLeftBoundary() > 0.0f;
    if (_leftBounceNeeded) fireEvent(EventType::SCROLL_TO_LEFT);
}

bool ScrollView::startBounceIfNeeded() {
    // Returns true only when a bounce was started.
    if (!_bounceEnabled) return false;
    const unsigned exits = _exits;
    checkBounceBoundary();
    // A view taken out while reporting edges starts no bounce.
    if (_exits != exits) return false;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float top = _innerContainer->getTopBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    Vec2 back;
    // A top gap wins over a bottom gap, and each can combine with a left or right gap into a
    // diagonal return.
    if (_topBounceNeeded && _leftBounceNeeded) {
        back = Vec2(-left, h - top);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        back = Vec2(w - right, h - top);
    } else if (_topBounceNeeded) {
        back = Vec2(0.0f, h - top);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        back = Vec2(-left, -bottom);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        back = Vec2(w - right, -bottom);
    } else if (_bottomBounceNeeded) {
        back = Vec2(0.0f, -bottom);
    } else if (_leftBounceNeeded) {
        back = Vec2(-left, 0.0f);
    } else if (_rightBounceNeeded) {
        back = Vec2(w - right, 0.0f);
    } else {
        return false;
    }
    // Speed is set so the whole way back takes kBounceDuration. View 300 tall, top at 250, left at
    // 20: back = (-20, 50), length about 53.85, speed about 269 points/s.
    _bounceOriginalSpeed = back.length() / kBounceDuration;
    back.normalize();
    _bounceDir = back;
    _bouncing = true;
    return true;
}

void ScrollView::stopBounce() {
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = _rightBounceNeeded = _topBounceNeeded = _bottomBounceNeeded = false;
}

void ScrollView::bounceStep(float dt) {
    // Zero speed means no bounce is under way.
    if (_bounceOriginalSpeed <= 0.0f) {
        stopBounce();
        return;
    }
    // Constant speed along one direction, so both axes reach their edges together.
    const Vec2 offset = _bounceDir * (dt * _bounceOriginalSpeed);
    // The bounce ends when it lands on an edge or when the view was taken out.
    if (!bounceScrollChildren(offset.x, offset.y)) stopBounce();
}

// Moves towards the edges, landing exactly on an edge it would pass.
bool ScrollView::bounceScrollChildren(float offsetX, float offsetY) {
    // A zero offset moves nothing and reports no landing.
    if (offsetX == 0.0f && offsetY == 0.0f) return true;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    float realX = offsetX;
    float realY = offsetY;
    bool free = true;
    if (offsetX > 0.0f) {
        const float right = _innerContainer->getRightBoundary();
        // Moving right brings a right edge that sits short of the view back towards the width.
        // Going past it lands on it and fires BOUNCE_RIGHT.
        if (right + offsetX >= w) {
            realX = w - right;
            free = false;
            if (!fireEvent(EventType::BOUNCE_RIGHT)) return false;
        }
    } else if (offsetX < 0.0f) {
        const float left = _innerContainer->getLeftBoundary();
        if (left + offsetX <= 0.0f) {
            realX = -left;
            free = false;
            if (!fireEvent(EventType::BOUNCE_LEFT)) return false;
        }
    }
    if (offsetY > 0.0f) {
        const float top = _innerContainer->getTopBoundary();
        if (top + offsetY >= h) {
            realY = h - top;
            free = false;
            if (!fireEvent(EventType::BOUNCE_TOP)) return false;
        }
    } else if (offsetY < 0.0f) {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + offsetY <= 0.0f) {
            realY = -bottom;
            free = false;
            if (!fireEvent(EventType::BOUNCE_BOTTOM)) return false;
        }
    }
    // The clamped move is still applied, so the landing step ends exactly on the edge.
    moveChildren(realX, realY);
    return free;
}

void ScrollView::update(float dt) {
    // A glide that ends this frame may start a bounce, which then takes its first step in the same
    // frame.
    if (_autoScroll) autoScrollStep(dt);
    if (_bouncing) bounceStep(dt);
    // _slidTime measures how long the finger has been down; endDrag reads it for inertia.
    if (_bePressed) _slidTime += dt;
}

// Dragging

void ScrollView::beginDrag(Touch* /*touch*/) {
    // The glide stops without stopAutoScroll, so no bounce starts under the finger.
    if (_autoScroll) {
        _autoScroll = false;
        _autoScrollAddUpTime = 0.0f;
        _autoScrollOriginalSpeed = 0.0f;
    }
    if (_bouncing) stopBounce();
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::dragMove(Touch* touch) {
    // Both locations are converted to the view's space, so the delta is in the same units as the
    // container's position.
    const Vec2 now = convertToNodeSpace(touch->getLocation());
    const Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 delta = now - before;
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::dragRelease(Touch* /*touch*/) {
    // endDrag runs before the press flag is cleared.
    endDrag();
    _bePressed = false;
}

void ScrollView::endDrag() {
    const unsigned exits = _exits;
    // A needed bounce takes priority over inertia, and a view taken out does nothing more.
    if (startBounceIfNeeded() || _exits != exits) return;
    // No inertia when it is off or when the drag lasted 0.016 s or less.
    if (!_inertiaScrollEnabled || _slidTime <= kInertiaMinDragTime) return;
    // Inertia uses the whole drag from where the touch began to where it ended, not its last
    // movement.
    const Vec2 begin = convertToNodeSpace(_touchBeganPosition);
    const Vec2 end = convertToNodeSpace(_touchEndPosition);
    Vec2 dir;
    float distance = 0.0f;
    switch (_direction) {
    case Direction::VERTICAL:
        distance = end.y - begin.y;
        // A zero distance counts as upwards.
        dir = distance >= 0.0f ? kUp : kDown;
        break;
    case Direction::HORIZONTAL:
        distance = end.x - begin.x;
        dir = distance >= 0.0f ? kRight : kLeft;
        break;
    case Direction::BOTH:
        dir = end - begin;
        distance = dir.length();
        dir.normalize();
        break;
    default:
        break;
    }
    // Average speed of the drag, capped: 300 points in 0.5 s gives 600 points/s; 900 points in 0.5
    // s gives 1800, capped to 1000.
    const float speed = std::fmin(std::fabs(distance) / _slidTime, kAutoScrollMaxSpeed);
    startInertia(dir, speed);
    _slidTime = 0.0f;
}

// Touch

bool ScrollView::handleTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::handleTouchBegan(touch, event);
    // A view let go of the touch while answering it never drags with it.
    if (pass && !_isInterceptTouch && _hitted) beginDrag(touch);
    return pass;
}

// The view's own callbacks may free it: it is kept to the end of each.

void ScrollView::handleTouchMoved(Touch* touch, Event* event) {
    retain();
    const unsigned drops = _touchDrops;
    Layout::handleTouchMoved(touch, event);
    // Let go of by its own callback (touch turned off): the drag is over.
    if (!_isInterceptTouch && drops == _touchDrops) dragMove(touch);
    release();
}

void ScrollView::handleTouchEnded(Touch* touch, Event* event) {
    retain();
    Layout::handleTouchEnded(touch, event);
    // While a child's touch is being taken over, interceptChildTouch has already released the
    // drag.
    if (!_isInterceptTouch) dragRelease(touch);
    // Cleared so the next touch starts without intercept state.
    _isInterceptTouch = false;
    release();
}

void ScrollView::dropTouch(Touch* touch) {
    // Ends a drag as a release does, but without retaining the view around the base call.
    Layout::dropTouch(touch);
    if (!_isInterceptTouch) dragRelease(touch);
    _isInterceptTouch = false;
}

void ScrollView::interceptChildTouch(int eventType, Widget* sender, Touch* touch) {
    // 0 starts a drag from the child's touch, 1 moves it, and 2 and 3 end it.
    const Vec2 location = touch->getLocation();
    switch (eventType) {
    case 0:
        _isInterceptTouch = true;
        // Both positions start at the touch, so a cancel right after the start ends the drag where
        // it began.
        _touchBeganPosition = location;
        _touchMovePosition = location;
        beginDrag(touch);
        break;
    case 1:
        _touchMovePosition = location;
        // Until the touch is more than _childFocusCancelOffset (5 by default) from where the
        // child's touch began, the child keeps its highlight and the movement is not scrolled. At
        // 3 points nothing scrolls; at 6 points the child loses its highlight and the view drags.
        if (sender->getTouchBeganPosition().distance(location) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            dragMove(touch);
        }
        break;
    case 2:
    case 3:
        // A cancel ends the drag where the touch was last heard of: it may
        // come after the finger lifted elsewhere, unseen.
        _touchEndPosition = eventType == 2 ? location : _touchMovePosition;
        dragRelease(touch);
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    default:
        break;
    }
}

// Cloning

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copySpecialProperties(Widget* widget) {
    // A model that is not a ScrollView copies nothing, not even the Layout properties.
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model) return;
    Layout::copySpecialProperties(widget);
    // Goes through setInnerContainerSize, so the size is clamped to this view and the container is
    // shifted to keep its top left.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    setBounceEnabled(model->_bounceEnabled);
    setInertiaScrollEnabled(model->_inertiaScrollEnabled);
    // The clone reports to the same callbacks as the model.
    _eventCallback = model->_eventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

}  // namespace ui
}  // namespace tessel
