/*
 * Draws a progress bar with one sprite renderer that can run in plain or nine-slice mode.
 * loadTexture records the texture's size; fitBar then sets the bar's total length and scale from
 * the widget's size, and showPercent shows the percentage, either by cutting the sprite's texture
 * rect (plain) or by setting the preferred width (nine-slice). Size changes and loads only raise
 * _barRendererAdaptDirty, and adaptRenderers then runs fitBar once. Direction 0 anchors the
 * renderer at its left end at x 0, and direction 1 at its right end at the total length, mirroring
 * a plain image.
 */
#include "tessel/ui/loading_bar.h"

#include <new>

#include "tessel/scene/sprite.h"
#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

// Returns null if the bar could not be created; otherwise the texture and percent are applied to
// the autoreleased bar.
LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return bar;
}

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

void LoadingBar::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    // The renderer starts in plain mode, anchored at its left middle to match the default
    // direction 0.
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, kRendererZ, kRendererTag);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::applyDirectionLook() {
    Sprite* image = _barRenderer->getSprite();
    switch (_direction) {
    case 0:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        // The mirror applies only to a plain image with a sprite; in nine-slice mode only the
        // anchor changes.
        if (!_scale9Enabled && image) image->setFlippedX(false);
        break;
    case 1:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        if (!_scale9Enabled && image) image->setFlippedX(true);
        break;
    default:
        break;
    }
}

void LoadingBar::setDirection(int direction) {
    // An unchanged value returns at once. Values other than 0 and 1 are stored but return before
    // any position or look is applied.
    if (_direction == direction) return;
    _direction = direction;
    switch (_direction) {
    case 0:
        _barRenderer->setPosition(0.0f, _contentSize.height / 2);
        break;
    case 1:
        // With its right anchor set, the renderer's right end lands on the bar's right end at the
        // total length.
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2);
        break;
    default:
        return;
    }
    applyDirectionLook();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    // An empty name is ignored and the previous texture stays.
    if (texture.empty()) return;
    _renderBarTexType = texType;
    _textureFile = texture;
    switch (texType) {
    case TextureResType::LOCAL:
        _barRenderer->initWithFile(texture);
        break;
    case TextureResType::PLIST:
        _barRenderer->initWithSpriteFrameName(texture);
        break;
    default:
        logUnknownTextureType("LoadingBar::loadTexture", texType, texture);
        break;
    }
    // The size read after loading is what fitBar scales against and what showPercent cuts from.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirectionLook();
    _barRenderer->setCapInsets(_capInsets);
    refreshColorAndOpacity();
    fitBar();
    applyRendererSize(_barRendererTextureSize);
    showPercent();
    // The next adaptRenderers fits the bar again, in case the widget's size changes after this
    // load.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setPercent(float percent) {
    // 150 becomes 100 and -5 becomes 0. An unchanged value returns early. While the bar has no
    // length yet, fitBar shows the percent later.
    if (percent > 100.0f) percent = 100.0f;
    if (percent < 0.0f) percent = 0.0f;
    if (percent == _percent) return;
    _percent = percent;
    if (_totalLength > 0.0f) showPercent();
}

void LoadingBar::showPercent() {
    // In plain mode at 25 %, a texture 200 wide shows a rect 50 wide from the texture rect's
    // origin. Nine-slice mode instead stretches the image to 25 % of the total length at full
    // height.
    const float f = _percent / 100.0f;
    if (_scale9Enabled) {
        _barRenderer->setPreferredSize(Size(f * _totalLength, _contentSize.height));
        return;
    }
    Sprite* image = _barRenderer->getSprite();
    if (!image) return;
    Rect rect = image->getTextureRect();
    rect.size.width = _barRendererTextureSize.width * f;
    image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // Nine-slice mode cannot ignore size. setIgnoreSize overwrites _prevIgnoreSize, so the
        // earlier value is written back afterwards, to be restored when nine-slice is turned off.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    // The stored insets are pushed again so a renderer just switched to nine-slice receives them.
    setCapInsets(_capInsets);
    showPercent();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    // The insets are restricted to the texture's size before they are stored; the renderer
    // receives them only in nine-slice mode.
    _capInsets = restrictCapInsets(capInsets, _barRendererTextureSize);
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::setIgnoreSize(bool ignore) {
    // Here the request is dropped and _prevIgnoreSize is left untouched.
    if (_scale9Enabled && ignore) return;
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* LoadingBar::getRenderer() { return _barRenderer; }

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty) return;
    fitBar();
    _barRendererAdaptDirty = false;
}

void LoadingBar::fitBar() {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // With unified size the length is the widget's width and the scale is not touched. With
    // ignored size a plain bar uses the texture's width at scale 1, while nine-slice keeps its
    // earlier length. Otherwise the length is the widget's width: nine-slice stretches by
    // preferred size, and a plain bar scales by the size ratio, so a widget of 300x20 over a
    // texture of 150x10 gets a scale of 2 on both axes.
    if (_unifySize) {
        _totalLength = w;
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = w;
        if (_scale9Enabled) {
            showPercent();
            _barRenderer->setScale(1.0f);
        } else if (_barRendererTextureSize.width > 0.0f && _barRendererTextureSize.height > 0.0f) {
            _barRenderer->setScaleX(w / _barRendererTextureSize.width);
            _barRenderer->setScaleY(h / _barRendererTextureSize.height);
        } else {
            // Without a texture size there is nothing to scale against, so positioning and showing
            // are skipped.
            _barRenderer->setScale(1.0f);
            return;
        }
    }
    switch (_direction) {
    case 0:
        _barRenderer->setPosition(0.0f, h / 2);
        break;
    case 1:
        _barRenderer->setPosition(_totalLength, h / 2);
        break;
    default:
        break;
    }
    // A percent set before the bar had a length is shown once it has one.
    if (!_scale9Enabled) showPercent();
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) return;
    // The ignore-size memory is set first because setScale9Enabled reads and rewrites it. The mode
    // is set before the texture loads, the insets after it because they are restricted to its
    // size, and the direction last so it is placed at the fitted length.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_renderBarTexType);
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

}  // namespace ui
}  // namespace tessel
