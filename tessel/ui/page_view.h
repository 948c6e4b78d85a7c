#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tessel/ui/layout.h"

namespace tessel {
namespace ui {

// A clipping layout showing one of a row of pages as large as itself. The
// row follows a horizontal drag; on release it turns to the next or the
// previous page when the current one has travelled far enough (half the
// view unless a threshold is set), else it slides back, in 0.2 s, ending
// with a page-turned event. Takes a child's touch over after five points
// of sideways movement.
class PageView : public Layout {
public:
    enum class EventType : int { TURNING = 0 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    // A slide to a page takes this long, whatever its length.
    static constexpr float kAutoScrollDuration = 0.2f;
    static constexpr float kChildFocusCancelOffset = 5.0f;

    static PageView* create();

    ~PageView() override;

    std::string getDescription() const override { return "PageView"; }

    // Null and pages already added are ignored.
    void addPage(Widget* page);
    Widget* getPage(int64_t index) const;
    const Vector<Widget*>& getPages() const { return _pages; }
    int64_t getCurrentPageIndex() const { return _curPageIdx; }
    // Indices outside the pages are ignored.
    void scrollToPage(int64_t index);
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }
    void addEventListener(const EventCallback& callback) { _eventCallback = callback; }
    bool isAutoScrolling() const { return _isAutoScrolling; }

    virtual bool scrollPages(float touchOffset);

    // Pages are placed by the view itself.
    void setLayoutType(Type /*type*/) override {}
    Type getLayoutType() const override { return Type::ABSOLUTE; }
    void doLayout() override;

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void interceptChildTouch(int eventType, Widget* sender, Touch* touch) override;

    void update(float dt) override;
    void onEnter() override;
    bool init() override;

protected:
    PageView();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void cloneChildren(Widget* model) override;
    void dropTouch(Touch* touch) override;

    virtual void dragPages(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    void updateAllPagesPosition();
    void resizeAllPages();
    void autoScrollPages(float dt);
    void movePages(float offset);
    void pageTurningEvent();

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    int _autoScrollDirection = 0;
    int64_t _curPageIdx = 0;
    Vector<Widget*> _pages;
    int _touchMoveDirection = 0;
    Widget* _leftBoundaryChild = nullptr;
    Widget* _rightBoundaryChild = nullptr;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _customScrollThreshold = 0.0f;
    bool _usingCustomScrollThreshold = false;
    float _childFocusCancelOffset = kChildFocusCancelOffset;
    HeldCallback<void(Ref*, EventType)> _eventCallback;
};

}  // namespace ui
}  // namespace tessel
