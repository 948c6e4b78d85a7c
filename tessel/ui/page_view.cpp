/*
 * Shows a clipped row of pages, one at a time. Pages are laid side by side at multiples of the
 * view's width, offset so the current page sits at x 0. A drag shifts every page by the touch's
 * horizontal motion, clamped at the first page's left and the last page's right boundary. On
 * release, handleReleaseLogic picks the next, previous or same page, and scrollToPage starts a
 * slide that update advances each frame until the remaining distance is zero, then reports
 * TURNING. Touches intercepted from child widgets take the same drag and release path, and layout
 * work waits behind _doLayoutDirty.
 */
#include "tessel/ui/page_view.h"

#include <cmath>
#include <new>

#include "tessel/core/touch.h"

namespace tessel {
namespace ui {

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

PageView::PageView() { setTouchEnabled(true); }

PageView::~PageView() {
    _eventCallback = nullptr;
    _pages.clear();
}

bool PageView::init() {
    if (!Layout::init()) return false;
    // Clipping hides the neighbouring pages that lie outside the view.
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter() {
    Layout::onEnter();
    // Per-frame updates are what drive the slides started by scrollToPage.
    scheduleUpdate();
}

// Pages

void PageView::addPage(Widget* page) {
    // Null or already added pages are ignored.
    if (!page || _pages.contains(page)) return;
    addChild(page);
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

Widget* PageView::getPage(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(_pages.size())) return nullptr;
    return _pages.at(static_cast<std::size_t>(index));
}

void PageView::setCustomScrollThreshold(float threshold) {
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

// Layout

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    // Only the right boundary follows the width; _leftBoundary is not set here.
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

void PageView::updateAllPagesPosition() {
    const int64_t count = static_cast<int64_t>(_pages.size());
    if (count == 0) {
        _curPageIdx = 0;
        return;
    }
    // A current index past the end is pulled back to the last page. With a width of 320 and index
    // 1, three pages land at -320, 0 and 320.
    if (_curPageIdx >= count) _curPageIdx = count - 1;
    const float w = _contentSize.width;
    for (int64_t i = 0; i < count; ++i) {
        _pages.at(static_cast<std::size_t>(i))->setPosition(Vec2(w * static_cast<float>(i - _curPageIdx), 0.0f));
    }
    // The pages now rest where a slide under way was taking them (a view
    // that left the scene mid-slide, or was released while away, is laid
    // out again on its return): the slide has nothing left to travel, and
    // still ends, and reports the turn, at its next step.
    _autoScrollDistance = 0.0f;
}

void PageView::resizeAllPages() {
    for (Widget* page : _pages) page->setContentSize(_contentSize);
}

void PageView::doLayout() {
    if (!_doLayoutDirty) return;
    updateAllPagesPosition();
    resizeAllPages();
    // The first and last pages are the ones scrollPages clamps against.
    _leftBoundaryChild = _pages.empty() ? nullptr : _pages.front();
    _rightBoundaryChild = _pages.empty() ? nullptr : _pages.back();
    _doLayoutDirty = false;
}

// Sliding

void PageView::scrollToPage(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(_pages.size())) return;
    _curPageIdx = index;
    const float x = _pages.at(static_cast<std::size_t>(index))->getPosition().x;
    // The slide moves the target page from its current x back to 0 in kAutoScrollDuration. A page
    // at x -320 gives a distance of 320 and direction 1, so the pages move right. A page already
    // at 0 gives speed 0, and the slide ends and reports a turn at its first step.
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kAutoScrollDuration;
    _autoScrollDirection = x < 0.0f ? 1 : 0;
    _isAutoScrolling = true;
}

void PageView::update(float dt) {
    if (_isAutoScrolling) autoScrollPages(dt);
}

void PageView::autoScrollPages(float dt) {
    const float step = _autoScrollSpeed * dt;
    float move = 0.0f;
    if (_autoScrollDirection == 1) {
        // The last step moves only the remainder, so the pages land exactly where they should; the
        // turn is reported after that move.
        if (_autoScrollDistance - step <= 0.0f) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            move = step;
        }
    } else {
        if (_autoScrollDistance + step >= 0.0f) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
            move = -step;
        }
    }
    scrollPages(move);
    if (!_isAutoScrolling) pageTurningEvent();
}

bool PageView::scrollPages(float touchOffset) {
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild) return false;
    // _touchMoveDirection is set by the last drag. Direction 1 moves freely unless the first
    // page's left edge would reach _leftBoundary, and then moves only enough to stop there and
    // returns false; direction 0 does the same against the last page's right edge. Any other value
    // always moves.
    switch (_touchMoveDirection) {
    case 1: {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + touchOffset < _leftBoundary) {
            movePages(touchOffset);
            return true;
        }
        movePages(_leftBoundary - left);
        return false;
    }
    case 0: {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + touchOffset > _rightBoundary) {
            movePages(touchOffset);
            return true;
        }
        movePages(_rightBoundary - right);
        return false;
    }
    default:
        movePages(touchOffset);
        return true;
    }
}

void PageView::movePages(float offset) {
    for (Widget* page : _pages) page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
}

void PageView::pageTurningEvent() {
    // The reference keeps the view alive if a callback releases it.
    retain();
    if (_eventCallback) _eventCallback(this, EventType::TURNING);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(EventType::TURNING));
    release();
}

// Dragging

void PageView::dragPages(Touch* touch) {
    // A zero offset keeps the direction set by the previous move.
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    if (offset < 0.0f) {
        _touchMoveDirection = 0;
    } else if (offset > 0.0f) {
        _touchMoveDirection = 1;
    }
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch* /*touch*/) {
    if (_pages.empty()) return;
    Widget* page = getPage(_curPageIdx);
    if (!page) return;
    const float x = page->getPosition().x;
    float threshold = _customScrollThreshold;
    // Without a custom threshold, half the width is used and stored, but the flag stays false, so
    // it is recomputed from the current width on every release. With a width of 320 the threshold
    // is 160: a current page at x -200 turns to the next one, while one at x 100 slides back.
    if (!_usingCustomScrollThreshold) {
        threshold = _contentSize.width / 2.0f;
        _customScrollThreshold = threshold;
    }
    const int64_t count = static_cast<int64_t>(_pages.size());
    if (x <= -threshold) {
        if (_curPageIdx + 1 < count) {
            scrollToPage(_curPageIdx + 1);
        } else {
            // There is no further page, so the pages move back by -x under the drag clamps, with
            // no slide and no turning event.
            scrollPages(-x);
        }
    } else if (x >= threshold) {
        if (_curPageIdx > 0) {
            scrollToPage(_curPageIdx - 1);
        } else {
            scrollPages(-x);
        }
    } else {
        scrollToPage(_curPageIdx);
    }
}

// Touch

bool PageView::handleTouchBegan(Touch* touch, Event* event) { return Layout::handleTouchBegan(touch, event); }

// The view's own callbacks may free it: it is kept to the end of each.

void PageView::handleTouchMoved(Touch* touch, Event* event) {
    retain();
    // Counting drops shows whether the base handler let go of the touch. A touch intercepted from
    // a child is dragged through interceptChildTouch instead.
    const unsigned drops = _touchDrops;
    Layout::handleTouchMoved(touch, event);
    // Let go of by its own callback (touch turned off): the pages are on
    // their way back already.
    if (!_isInterceptTouch && drops == _touchDrops) dragPages(touch);
    release();
}

void PageView::handleTouchEnded(Touch* touch, Event* event) {
    retain();
    Layout::handleTouchEnded(touch, event);
    // Only touches on the view itself run the release here, and the flag is cleared for the next
    // touch.
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    _isInterceptTouch = false;
    release();
}

// A touch cancelled, or let go of (touch turned off, the view leaving the
// scene), turns or slides the pages back as a release does.
void PageView::dropTouch(Touch* touch) {
    Layout::dropTouch(touch);
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void PageView::interceptChildTouch(int eventType, Widget* sender, Touch* touch) {
    const Vec2 location = touch->getLocation();
    switch (eventType) {
    case 0:
        // Marking the touch as intercepted stops the view's own handlers from dragging or
        // releasing it a second time.
        _touchBeganPosition = location;
        _isInterceptTouch = true;
        break;
    case 1:
        _touchMovePosition = location;
        // Dragging starts only once the touch has moved horizontally more than
        // _childFocusCancelOffset from where it began on the child. The child is then
        // unhighlighted so it does not act as a press.
        if (std::fabs(sender->getTouchBeganPosition().x - location.x) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            dragPages(touch);
        }
        break;
    case 2:
    case 3:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // With a sender that does not swallow touches the flag stays set, so the view's own end or
        // drop handler, if it gets the touch too, skips a second release and clears it.
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    default:
        break;
    }
}

// Cloning

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) return;
    Layout::copySpecialProperties(widget);
    // Pages are not copied here; cloneChildren handles them.
    _eventCallback = model->_eventCallback;
    _editorEventCallback = model->_editorEventCallback;
    _customScrollThreshold = model->_customScrollThreshold;
    _usingCustomScrollThreshold = model->_usingCustomScrollThreshold;
}

void PageView::cloneChildren(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) return;
    const Vector<Widget*> pages = model->_pages;  // retained for the walk
    // A clone that fails gives null, which addPage ignores.
    for (Widget* page : pages) addPage(page->clone());
}

}  // namespace ui
}  // namespace tessel
