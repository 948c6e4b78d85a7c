#pragma once

#include <functional>
#include <string>

#include "tessel/math/vec2.h"
#include "tessel/ui/layout.h"

namespace tessel {
namespace ui {

// A clipping layout that shows a larger inner container through its own
// rectangle and lets the user drag it vertically, horizontally or both ways.
// A quick drag glides on and slows down (inertia); with bounce on, the
// container may be dragged up to a third of the view past an end and then
// springs back in 0.2 s. Once a finger on a child widget has moved more than
// a few points the view takes the touch over, so the child does not click.
// All motion advances in the per-frame update.
class ScrollView : public Layout {
public:
    enum class Direction : int { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8
    };
    using EventCallback = std::function<void(Ref*, EventType)>;

    // The deceleration of inertia and of the default auto scroll.
    static constexpr float kAutoScrollAcceleration = -1000.0f;
    // Inertia never starts faster than this, in points per second.
    static constexpr float kAutoScrollMaxSpeed = 1000.0f;
    // A drag must last longer than this for its release to glide on.
    static constexpr float kInertiaMinDragTime = 0.016f;
    // A bounce back to the edge takes this long.
    static constexpr float kBounceDuration = 0.2f;
    // A child's touch may travel this far before the view takes it over.
    static constexpr float kChildFocusCancelOffset = 5.0f;

    static ScrollView* create();

    ~ScrollView() override;

    std::string getDescription() const override { return "ScrollView"; }

    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    virtual void addEventListener(const EventCallback& callback) { _eventCallback = callback; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view; keeps the content at the top left.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // Glides to `percent` of the horizontal scroll range in `time` seconds,
    // slowing down to a stop there when attenuated, else at constant speed.
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);

    // Moves the container by the offset along the view's axes, clamped to
    // the limits; false when a clamp happened.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);

    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }

    // Children live in the inner container.
    using Layout::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    std::size_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void interceptChildTouch(int eventType, Widget* sender, Touch* touch) override;

    // Vertical and horizontal containers take the search themselves.
    Widget* findNextFocus(FocusDirection direction, Widget* current) override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool init() override;

protected:
    ScrollView();

    void createRenderers() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // A touch cancelled, or let go of (touch turned off, the view leaving
    // the scene), ends the drag as a release does.
    void dropTouch(Touch* touch) override;

    virtual void endDrag();
    virtual void beginDrag(Touch* touch);
    virtual void dragMove(Touch* touch);
    virtual void dragRelease(Touch* touch);

    void startAutoScroll(const Vec2& destination, float time, bool attenuated);
    void startInertia(const Vec2& direction, float speed);
    void autoScrollStep(float dt);
    void stopAutoScroll();
    bool checkCustomScrollDestination(float* offsetX, float* offsetY);
    void checkBounceBoundary();
    bool startBounceIfNeeded();
    void bounceStep(float dt);
    void stopBounce();
    bool bounceScrollChildren(float offsetX, float offsetY);
    bool scrollChildrenVertical(float offsetY, float* realOffsetY);
    bool scrollChildrenHorizontal(float offsetX, float* realOffsetX);
    bool scrollChildrenBoth(float offsetX, float offsetY, float* realOffsetX, float* realOffsetY);
    void moveChildren(float offsetX, float offsetY);
    // Reports the event. False when its callbacks took the view out of the
    // scene: the view has stopped, and the step that fired the event is to
    // move and report nothing more.
    bool fireEvent(EventType type);
    // Ends a glide or a bounce under way without a word.
    void halt();

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;
    float _autoScrollOriginalSpeed = 0.0f;
    float _autoScrollAcceleration = kAutoScrollAcceleration;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    bool _bePressed = false;
    float _slidTime = 0.0f;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = kChildFocusCancelOffset;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0.0f;
    bool _inertiaScrollEnabled = true;
    // Counts the view's exits from the scene, so that a step can tell that
    // an event it fired took the view out.
    unsigned _exits = 0;
    HeldCallback<void(Ref*, EventType)> _eventCallback;
};

}  // namespace ui
}  // namespace tessel
