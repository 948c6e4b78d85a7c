/*
 * Layout holds child widgets, background renderers and clipping state, and arranges its children
 * lazily. Adding, removing, resizing or changing the layout type only sets _doLayoutDirty, and the
 * next visit calls doLayout, which sorts the children and runs a layout manager created for the
 * current type. The background image and the solid or gradient colour layers are protected
 * children at negative z. Each background setter stores its value before touching a renderer, so a
 * renderer created later still picks the value up. Clipping uses either a retained DrawNode
 * stencil filled with a content-size rectangle or a scissor rectangle, and visit chooses the path.
 */
#include "tessel/ui/layout.h"

#include <new>

#include "tessel/scene/draw_node.h"
#include "tessel/scene/layer_color.h"
#include "tessel/ui/layout_manager.h"
#include "tessel/ui/scale9_sprite.h"

namespace tessel {
namespace ui {

namespace {
// Negative z keeps both backgrounds under the children, with the colour layer (-2) below the image
// (-1).
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundColorZ = -2;
constexpr int kRendererTag = -1;
}  // namespace

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Layout::Layout() = default;

// The stencil node is retained by setClippingEnabled rather than added as a child, so it is
// released here.
Layout::~Layout() { safeRelease(_clippingStencil); }

bool Layout::init() {
    if (!Widget::init()) return false;
    // A layout keeps an explicit size: ignore-size off, zero size and a bottom-left anchor until
    // the caller sets them.
    setIgnoreSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // By default focus entering the layout goes to the child nearest the focused widget; the
    // lambda captures this, so it must not run after the layout is gone.
    onPassFocusToChild = [this](FocusDirection d, Widget* w) { return indexOfNearestChild(d, w); };
    return true;
}

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil node is not a child, so enter and exit are forwarded to it by hand.
    if (_clippingStencil) _clippingStencil->onEnter();
    // Layout and clipping rectangle are recomputed on re-entry, because the clipping rectangle
    // depends on the enclosing layouts.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) _clippingStencil->onExit();
}

// Children

void Layout::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) return;
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // A widget child gets the parameter kind this layout type needs before the base class adds it;
    // other nodes are added unchanged.
    if (auto* widget = dynamic_cast<Widget*>(child)) ensureChildLayoutParameter(widget);
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) ensureChildLayoutParameter(widget);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Arranging

void Layout::ensureChildLayoutParameter(Widget* child) {
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        // A parameter of the wrong kind is replaced by a fresh one, so its settings are lost;
        // absolute layouts leave any parameter alone.
        if (!dynamic_cast<LinearLayoutParameter*>(parameter)) child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(parameter)) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Existing children are re-checked, since the parameter kind they need depends on the new
    // type.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) ensureChildLayoutParameter(widget);
    }
    _doLayoutDirty = true;
}

void Layout::relayoutNow() {
    _doLayoutDirty = true;
    doLayout();
}

// Created anew on each call; an absolute layout gets null, so doLayout leaves its children where
// they are.
LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // Sorting first lets the manager walk the children in their sorted order.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) manager->doLayout(this);
    _doLayoutDirty = false;
}

// Size

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil rectangle is redrawn to the new size.
    updateStencilShape();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
        // Only a nine-slice image stretches to the new size; a plain image keeps its texture size
        // and is just re-centred.
        if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender) _colorRender->setContentSize(_contentSize);
    if (_gradientRender) _gradientRender->setContentSize(_contentSize);
}

// Background image

void Layout::addBackGroundImageRenderer() {
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setScale9Enabled(false);
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kRendererTag);
    _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    // An empty name is ignored, which also covers the call from setBackGroundImageScale9Enabled
    // before any image was set.
    if (fileName.empty()) return;
    if (!_backGroundImage) {
        addBackGroundImageRenderer();
        // A renderer made here starts in the current nine-slice mode.
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    default:
        logUnknownTextureType("Layout::setBackGroundImage", texType, fileName);
        break;
    }
    if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
    // The image's natural size is recorded after loading.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    // The stored tint and opacity are applied again after the sprite is loaded.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) return;
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImageRenderer();
        // Loads the last stored image into the new renderer; with no name stored it returns at
        // once and the renderer stays empty.
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    // Insets are kept even without a renderer or nine-slice mode, so they apply once both exist.
    if (_backGroundScale9Enabled && _backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const ColorRGB& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) _backGroundImage->setOpacity(opacity);
}

// Background colour

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) return;
    // Each check skips only the renderer that cannot belong to the old type, so the one in use is
    // removed before the new type's layer is made.
    if (_colorRender && _colorType != BackGroundColorType::GRADIENT) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (_gradientRender && _colorType != BackGroundColorType::SOLID) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        // If creation fails, the layout is left with no colour layer while _colorType still reads
        // SOLID.
        if (!_colorRender) break;
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        addProtectedChild(_colorRender, kBackGroundColorZ, kRendererTag);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (!_gradientRender) break;
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, kBackGroundColorZ, kRendererTag);
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const ColorRGB& color) {
    _cColor = color;
    if (_colorRender) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const ColorRGB& startColor, const ColorRGB& endColor) {
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    // The opacity is stored for either type but pushed only to the layer of the current type.
    if (_colorType == BackGroundColorType::SOLID && _colorRender) _colorRender->setOpacity(opacity);
    if (_colorType == BackGroundColorType::GRADIENT && _gradientRender) _gradientRender->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setVector(vector);
}

// Clipping switches

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no node, only the flag.
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil) return;
        // The node is outside the child list, so it is entered by hand when the layout is already
        // running, and retained to keep it alive.
        if (_running) _clippingStencil->onEnter();
        _clippingStencil->retain();
        updateStencilShape();
    } else if (_clippingStencil) {
        if (_running) _clippingStencil->onExit();
        // Exit comes before release, and the pointer is nulled so later checks see no stencil.
        safeReleaseNull(_clippingStencil);
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) return;
    // Clipping is turned off under the old type and back on under the new one, so a stencil node
    // is made or dropped to match; STENCIL to SCISSOR while enabled releases the DrawNode and
    // creates none.
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::updateStencilShape() {
    if (!_clippingStencil) return;
    // The stencil test keeps this green off the colour buffer.
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // Corners of the content rectangle in local points, e.g. a 200x100 layout gives (0,0),
    // (200,0), (200,100) and (0,100).
    const Vec2 rectangle[] = {Vec2(0, 0), Vec2(w, 0), Vec2(w, h), Vec2(0, h)};
    _clippingStencil->clear();
    // Zero border width with a transparent border colour leaves only the filled rectangle.
    _clippingStencil->drawPolygon(rectangle, 4, ColorRGBAFloat(0, 1, 0, 1), 0, ColorRGBAFloat(0, 0, 0, 0));
}

// Drawing

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Renderers are adapted and children arranged before drawing, so a change made since the last
    // frame already shows in this one.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        visitWithStencil(renderer, parentTransform, parentFlags);
    } else {
        visitWithScissor(renderer, parentTransform, parentFlags);
    }
}

// Cloning

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) return;
    // Nine-slice mode comes before the image so the renderer is created in that mode; the colour
    // type comes before the colours so the new layer exists to take them.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_cColor);
    setBackGroundColor(model->_gStartColor, model->_gEndColor);
    setBackGroundColorOpacity(model->_cOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    // Clipping is enabled under the clone's current type, then setClippingType switches to the
    // model's type, rebuilding the stencil if needed.
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    // Focus and touch flags have no side effects, so they are copied directly.
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
    _isInterceptTouch = model->_isInterceptTouch;
}

}  // namespace ui
}  // namespace tessel
