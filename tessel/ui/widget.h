#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/held_callback.h"
#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"
#include "tessel/scene/protected_node.h"
#include "tessel/ui/layout_parameter.h"
#include "tessel/ui/texture_res_type.h"

namespace tessel {

class Event;
class EventListenerTouchOneByOne;
class GLProgramState;
class Touch;

namespace ui {

class FocusNavigationController;
class LayoutComponent;

// The base of every user-interface widget: enabled, bright and highlighted
// states shown through three look hooks; a touch protocol (hit test inside
// the widget and every clipping ancestor, interception by ancestor widgets,
// touch and click callbacks); sizes and positions absolute or in percent of
// the parent, optionally through the layout component; layout parameters
// for the layout managers; flipping; cloning of widget trees. Widgets keep
// their renderers among the protected children.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class SizeType : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class BrightStyle : int { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class FocusDirection : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    // Every widget that loads images names their kind the same way.
    using TextureResType = ui::TextureResType;

    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    using EditorEventCallback = std::function<void(Ref*, int)>;

    static Widget* create();

    ~Widget() override;

    std::string getDescription() const override { return "Widget"; }

    // State.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }
    BrightStyle getBrightStyle() const { return _brightStyle; }

    // Touch.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setTouchPropagation(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void addTouchEventListener(const TouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ClickCallback& callback) { _clickEventListener = callback; }
    virtual void addEditorEventListener(const EditorEventCallback& callback) { _editorEventCallback = callback; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    bool isAffectByClipping() const { return _affectByClipping; }

    virtual bool hitTest(const Vec2& worldPoint);
    // True when the point lies inside every clipping layout above the widget.
    bool isInsideClippingAncestors(const Vec2& worldPoint);
    virtual bool handleTouchBegan(Touch* touch, Event* event);
    virtual void handleTouchMoved(Touch* touch, Event* event);
    virtual void handleTouchEnded(Touch* touch, Event* event);
    virtual void handleTouchCancelled(Touch* touch, Event* event);
    // Offered every touch phase of a descendant whose propagation is on.
    virtual void interceptChildTouch(int eventType, Widget* sender, Touch* touch);

    // Flipping (by the sign of the node's scale) and scale.
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;

    // Size and position.
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual Size getSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    using ProtectedNode::setPosition;
    void setPosition(const Vec2& position) override;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    virtual void setIgnoreSize(bool ignore);
    bool isIgnoreSize() const { return _ignoreSize; }
    void setUnifiedSize(bool unified) { _unifySize = unified; }
    bool isUnifiedSize() const { return _unifySize; }
    void setLayoutComponentEnabled(bool enabled) { _usingLayoutComponent = enabled; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
    void updateSizeAndPosition(const Size& parentSize);
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    virtual Node* getRenderer() { return this; }
    virtual Size getRendererSize() const { return getContentSize(); }

    // Layout parameters: one per type; the one set last is current.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // Editor bindings.
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // Focus: one widget at a time holds it, moved by direction with
    // findNextFocus or directly with dispatchFocusEvent.
    bool isFocused() const { return _focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    // The widget that last gained focus, until it is destroyed.
    static Widget* getFocusedWidget();
    // The widget that holds focus after a move from `current`; when focus
    // moved, its event has been dispatched.
    virtual Widget* findNextFocus(FocusDirection direction, Widget* current);
    // Moves focus and dispatches a focus event; the same widget twice does
    // nothing.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChanged(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // When set, decides this widget's next focus (null: search as usual).
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // A new autoreleased copy of the widget and its widget children.
    Widget* clone();

    // Re-applies the widget's colour and opacity so that new renderers take
    // them.
    void refreshColorAndOpacity();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;

    // The looks of leaf widgets: the normal and the grey-scale program.
    static GLProgramState* getNormalProgramState();
    static GLProgramState* getGrayProgramState();

    // The nearest ancestor that is a widget, skipping other nodes.
    static Widget* findAncestorWidget(Node* node);

protected:
    Widget();

    virtual void onSizeChanged();
    virtual void createRenderers() {}
    virtual void onStateNormal() {}
    virtual void onStatePressed() {}
    virtual void onStateDisabled() {}
    virtual void fireTouchBegan();
    virtual void fireTouchMoved();
    virtual void fireTouchEnded();
    virtual void fireTouchCancelled();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model);
    virtual void cloneChildren(Widget* model);
    void copyProperties(Widget* widget);

    // Sets the custom size without the percentage bookkeeping.
    void applyRendererSize(const Size& rendererSize);
    // The layout component, attached on first use.
    LayoutComponent* getOrCreateLayoutComponent();
    // The widget parent's content size, else the plain parent's.
    Size parentContentSize() const;
    bool isAncestorsEnabled();
    bool isAncestorsVisible(Node* node);
    // A touch over without a release on the widget: back to normal, ended
    // where it was last heard of, and the views above that took its began
    // hear that it is over. Views that drag run their release here.
    virtual void dropTouch(Touch* touch);
    void setBrightStyle(BrightStyle style);

    // The touches the widget is pressed by, as its listener's callbacks see
    // them: a claimed began holds its touch, its end or cancel lets it go.
    void registerTouchListener(bool swallow);
    void holdTouch(Touch* touch);
    void holdTouchBeingClaimed();
    // Takes the touch out of the held ones; false when the widget had let
    // go of it already (or never held it).
    bool takeHeldTouch(Touch* touch);
    bool isHeld(Touch* touch) const;
    // Lets go of every held touch: each is dropped, or cancelled (dropped
    // and the touch callback told) when `asCancel`.
    void letGoOfHeldTouches(bool asCancel);
    // Whether the widget's listener is registered and claims the touch: no
    // later phase of a touch it does not claim reaches the widget.
    bool isClaimedByListener(Touch* touch) const;
    // Cancels the held touches that the listener no longer claims (someone
    // else removed it, perhaps adding it back without its claims), all but
    // `except`, whose claim the dispatch under way settles. True when it
    // let go of any: the callbacks this set off may have taken the widget
    // out of the scene, or freed it.
    bool letGoOfUnclaimedTouches(Touch* except);
    // Keeps the widget among those checked at the start of every frame
    // while it holds touches.
    void noteHeldTouchesChanged();
    static void letGoOfUnclaimedTouchesOfEveryWidget(float dt);
    // Holds a widget through callbacks that may take it out of the scene and
    // let go of it. Whoever fired them goes on with the widget, and so may
    // the callers above (a layout, a visit): when the hold is the last
    // reference, the widget goes with the autorelease pool.
    class Hold {
    public:
        explicit Hold(Widget* widget) : _widget(widget && keepThroughRemoval(widget) ? widget : nullptr) {}
        ~Hold() {
            if (_widget) releaseKeptThroughRemoval(_widget);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Widget* _widget;
    };

    // The search of a plain widget: its parent layout decides.
    Widget* findNextFocusAsWidget(FocusDirection direction, Widget* current);
    // A destroyed focused widget takes focus tracking with it.
    static void forgetFocus(Widget* widget);

    std::function<void(Widget*, Widget*)> _focusChangedHandler;

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    // Retained while held. A touch the widget let go of while its listener
    // still claims it (the widget left the scene pressed) is not among them:
    // its end reaches the widget only as the cancel it is owed.
    std::vector<Touch*> _heldTouches;
    // Listed among the widgets that hold touches.
    bool _isTouchHolder = false;
    // The touch whose began the widget is answering, until it answers: a
    // widget turned off or taken out meanwhile lets go of it too.
    Touch* _touchBeingClaimed = nullptr;
    // Counts the touches let go of, so that a view can tell that a callback
    // it just fired let go of its drag (its release has run then).
    unsigned _touchDrops = 0;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::unordered_map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    HeldCallback<void(Ref*, TouchEventType)> _touchEventCallback;
    HeldCallback<void(Ref*)> _clickEventListener;
    HeldCallback<void(Ref*, int)> _editorEventCallback;
    std::string _callbackType;
    std::string _callbackName;
};

}  // namespace ui
}  // namespace tessel
