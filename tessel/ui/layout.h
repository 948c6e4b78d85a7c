#pragma once

#include <functional>
#include <string>

#include "tessel/math/color.h"
#include "tessel/math/rect.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/group_command.h"
#include "tessel/ui/widget.h"

namespace tessel {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// What a layout manager reads of its container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// The container widget: holds child widgets, draws an optional background
// image behind them, can clip them to its own rectangle (stencil or
// scissor, nested layouts clipping to the overlap), and places them with a
// layout manager at the next visit after a change.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType : int { NONE = 0, SOLID = 1, GRADIENT = 2 };

    static Layout* create();

    ~Layout() override;

    std::string getDescription() const override { return "Layout"; }

    // Background image.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    const std::string& getBackGroundImageFile() const { return _backGroundImageFileName; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const ColorRGB& color);
    const ColorRGB& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }

    // Background colour: none, one solid colour, or a two-colour gradient.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const ColorRGB& color);
    const ColorRGB& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const ColorRGB& startColor, const ColorRGB& endColor);
    const ColorRGB& getBackGroundStartColor() const { return _gStartColor; }
    const ColorRGB& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // Clipping.
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world points: the layout's bounds, inside
    // those of every enclosing clipping layout.
    const Rect& getClippingRect();

    // Arranging children.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void relayoutNow();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    using Widget::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    bool init() override;

    bool isInterceptingTouch() const { return _isInterceptTouch; }

    // Focus: a vertical or horizontal layout steps through its children
    // along its axis; a search that enters the layout hands focus to the
    // child that `onPassFocusToChild` picks.
    Widget* findNextFocus(FocusDirection direction, Widget* current) override;
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;
    bool isLoopFocus() const { return _loopFocus; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    bool isFocusPassing() const { return _isFocusPassing; }
    Widget* handFocusToChild(FocusDirection direction, Widget* current);
    void chooseChildSearch(FocusDirection direction, Widget* focused);
    int indexOfNearestChild(FocusDirection direction, Widget* focused);
    int indexOfFarthestChild(FocusDirection direction, Widget* focused);
    int indexOfFirstFocusableChild();
    float nearestFocusDistance(Widget* focused);
    float farthestFocusDistance(Widget* focused);
    static Vec2 worldCenterOf(Widget* widget);
    Size summedChildSize();
    Widget* childWidgetFrom(int index);
    Widget* firstLeafWidget();
    bool hasFocusableChild();
    static bool isAtEdgeOfContainers(Widget* widget, FocusDirection direction);
    static bool hasLoopingAncestor(Widget* widget, FocusDirection direction);
    Widget* focusForward(FocusDirection direction, Widget* current);
    Widget* focusBackward(FocusDirection direction, Widget* current);

    // The number of stencil-clipped visits now being drawn, minus one.
    static int getStencilLayer();

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void addBackGroundImageRenderer();
    void ensureChildLayoutParameter(Widget* child);
    void updateStencilShape();
    void visitWithStencil(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void visitWithScissor(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void beginStencilClipping();
    void endStencilDrawing();
    void endStencilClipping();
    void beginScissorClipping();
    void endScissorClipping();
    void drawFullScreenQuadClearStencil();
    static float distanceBetween(Widget* a, Widget* b);
    // Enters a layout or gives a leaf widget focus.
    Widget* enterOrFocus(FocusDirection direction, Widget* current, Widget* next);
    // What moving on past the last (or before the first) child gives; sets
    // `passOver` when the wrapped-to child takes no focus.
    Widget* afterLastChild(FocusDirection direction, Widget* current, bool* passOver, Widget** next, int wrapIndex);

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    ColorRGB _backGroundImageColor = ColorRGB::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    ColorRGB _cColor = ColorRGB::WHITE;
    ColorRGB _gStartColor = ColorRGB::WHITE;
    ColorRGB _gEndColor = ColorRGB::WHITE;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;

    // GL state found before a stencil-clipped visit, put back after it.
    bool _currentStencilEnabled = false;
    unsigned int _currentStencilWriteMask = ~0u;
    unsigned int _currentStencilFunc = 0x0207;  // ALWAYS
    int _currentStencilRef = 0;
    unsigned int _currentStencilValueMask = ~0u;
    unsigned int _currentStencilFail = 0x1E00;  // KEEP
    unsigned int _currentStencilPassDepthFail = 0x1E00;
    unsigned int _currentStencilPassDepthPass = 0x1E00;
    bool _currentDepthWriteMask = true;
    unsigned int _mask_layer_le = 0;
    // Scissor state found before a scissor-clipped visit, put back after it.
    bool _scissorOldState = false;
    Rect _clippingOldRect;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

}  // namespace ui
}  // namespace tessel
