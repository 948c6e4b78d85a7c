/*
 * Builds a horizontal slider from a bar, a progress bar anchored at its left edge, and a ball node
 * holding normal, pressed and disabled sprites. Texture loaders, size changes and nine-slice
 * toggles only set dirty flags. adaptRenderers then refits the bar, which fixes _barLength, and
 * then the progress bar; each fit ends in setPercent. setPercent maps the percentage onto
 * _barLength to place the ball and to crop or stretch the progress bar. Touches hit only the ball,
 * and the start point and every move are turned back into a percentage and reported to the
 * callbacks.
 */
#include "tessel/ui/slider.h"

#include <new>

#include "tessel/core/touch.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

namespace {
// Both bars share kBarZ, below the ball at kBallZ, so the ball is drawn over them.
constexpr int kBarZ = -2;
constexpr int kBallZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

Slider* Slider::create() {
    // The nothrow new yields null instead of throwing; the delete below covers both a null result
    // and a failed init.
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

// Touch is on from construction, so a new slider answers touches without further setup.
Slider::Slider() { setTouchEnabled(true); }

Slider::~Slider() = default;

bool Slider::init() { return Widget::init(); }

void Slider::createRenderers() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    // Both bars start as plain sprites; setScale9Enabled later switches them to nine-slice
    // together.
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // The left anchor lets setPercent grow the progress bar rightward from x = 0 by changing only
    // its width.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kBarZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kBarZ, kRendererTag);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    // Only the normal ball shows at first; the onState methods swap which sprite is visible.
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // Cascading lets a color or opacity set on the ball node reach all three ball sprites.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, kBallZ, kRendererTag);
}

// Images

void Slider::loadImage(Scale9Sprite* renderer, const std::string& fileName, TextureResType texType,
                       const char* call) {
    // An unknown texture type is logged, and the renderer keeps its previous image.
    switch (texType) {
    case TextureResType::LOCAL:
        renderer->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        renderer->initWithSpriteFrameName(fileName);
        break;
    default:
        logUnknownTextureType(call, texType, fileName);
        break;
    }
}

void Slider::loadBarTexture(const std::string& fileName, TextureResType texType) {
    // An empty name leaves the current image and the stored name and type untouched, so
    // copySpecialProperties skips images the model never loaded.
    if (fileName.empty()) return;
    _textureFile = fileName;
    _barTexType = texType;
    loadImage(_barRenderer, fileName, texType, "Slider::loadBarTexture");
    refreshColorAndOpacity();
    // Both renderers are marked for the next adaptRenderers pass rather than refitted here.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    applyRendererSize(_barRenderer->getContentSize());
    // This is read after applyRendererSize; fitBar divides the widget size by it to get the bar's
    // scale when nine-slice is off.
    _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    loadImage(_progressBarRenderer, fileName, texType, "Slider::loadProgressBarTexture");
    refreshColorAndOpacity();
    // The anchor is set again after loading so the left edge stays at x = 0 for fitProgressBar and
    // setPercent.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // This is the full image width; setPercent crops the texture rect to a fraction of it. For
    // example, an image 300 wide at 40 percent keeps 120.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadBallImage(Sprite* renderer, const std::string& fileName, TextureResType texType,
                           const char* call) {
    switch (texType) {
    case TextureResType::LOCAL:
        renderer->setTextureFile(fileName);
        break;
    case TextureResType::PLIST:
        // A frame the cache does not hold leaves the sprite as it was.
        renderer->setFrameByName(fileName);
        break;
    default:
        logUnknownTextureType(call, texType, fileName);
        break;
    }
    refreshColorAndOpacity();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType) {
    // Each loader skips its own empty name, so an empty argument keeps that state's current image.
    loadBallNormalTexture(normal, texType);
    loadBallPressedTexture(pressed, texType);
    loadBallDisabledTexture(disabled, texType);
}

void Slider::loadBallNormalTexture(const std::string& normal, TextureResType texType) {
    if (normal.empty()) return;
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    loadBallImage(_slidBallNormalRenderer, normal, texType, "Slider::loadBallNormalTexture");
}

void Slider::loadBallPressedTexture(const std::string& pressed, TextureResType texType) {
    if (pressed.empty()) return;
    // A non-empty name here makes onStatePressed show this sprite instead of zooming the normal
    // ball.
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    loadBallImage(_slidBallPressedRenderer, pressed, texType, "Slider::loadBallPressedTexture");
}

void Slider::loadBallDisabledTexture(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) return;
    // A non-empty name here makes onStateDisabled show this sprite instead of graying the normal
    // ball.
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    loadBallImage(_slidBallDisabledRenderer, disabled, texType, "Slider::loadBallDisabledTexture");
}

// Nine-slice mode

void Slider::setScale9Enabled(bool enabled) {
    // A repeated call with the same value returns here, so _prevIgnoreSize is not overwritten.
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // Ignore-size is forced off while nine-slice is on. The overridden setIgnoreSize stores
        // false in _prevIgnoreSize, so the value saved before that call is written back
        // afterwards, ready for turning nine-slice off.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // This restores the ignore-size setting held before nine-slice was turned on.
        setIgnoreSize(_prevIgnoreSize);
    }
    // Insets are reapplied because the setters pass them to the renderers only while nine-slice is
    // on.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetsProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetsProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    // The insets go through restrictCapInsets with the bar's current image size and are stored
    // even while nine-slice is off.
    _capInsetsBarRenderer = restrictCapInsets(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetsProgressBarRenderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = restrictCapInsets(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

void Slider::setIgnoreSize(bool ignore) {
    // While nine-slice is on, a request to ignore size is dropped and _prevIgnoreSize keeps its
    // value.
    if (_scale9Enabled && ignore) return;
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

// Percent

void Slider::setPercent(int percent) {
    // For example, 150 becomes 100 and -5 becomes 0.
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    _percent = percent;
    const float f = static_cast<float>(percent) / 100.0f;
    // For example, 40 percent on a bar 200 long puts the ball at x = 80, halfway up the widget.
    const float d = f * _barLength;
    _slidBallRenderer->setPosition(d, _contentSize.height / 2);
    if (_scale9Enabled) {
        // With nine-slice, the progress bar is resized to d wide (80 in the example) at full
        // height.
        _progressBarRenderer->setPreferredSize(Size(d, _contentSize.height));
        return;
    }
    Sprite* image = _progressBarRenderer->getSprite();
    if (!image) return;
    Rect rect = image->getTextureRect();
    // Without nine-slice, the texture rect is cut to the same fraction of the image width, and the
    // scale from fitProgressBar turns that into on-screen length.
    rect.size.width = _progressBarTextureSize.width * f;
    image->setTextureRect(rect, image->isTextureRectRotated(), rect.size);
}

// The result is not clamped here; setPercent clamps it. For example, on a bar 200 long, local x
// 150 gives 75, and local x 250 gives 125, which setPercent makes 100.
int Slider::percentFromWorldPoint(const Vec2& worldPoint) const {
    // A bar without length has no percentages to point at.
    if (_barLength <= 0.0f) return _percent;
    const Vec2 local = convertToNodeSpace(worldPoint);
    return static_cast<int>(local.x / _barLength * 100.0f);
}

void Slider::percentChangedEvent() {
    // The extra reference keeps the slider alive if a callback removes it, so the second callback
    // and the release run on a live object.
    retain();
    if (_sliderEventCallback) _sliderEventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    release();
}

// Touch

bool Slider::hitTest(const Vec2& worldPoint) {
    // The test uses the normal ball sprite's own space and content rect, so the sizes of the
    // pressed and disabled images play no part.
    const Vec2 local = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size& size = _slidBallNormalRenderer->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

bool Slider::handleTouchBegan(Touch* touch, Event* event) {
    const bool pass = Widget::handleTouchBegan(touch, event);
    // A slider that let go of the touch while answering it (taken out, touch
    // turned off) neither moves nor reports a change for it.
    if (pass) {
        // The percentage comes from _touchBeganPosition rather than from the touch object.
        setPercent(percentFromWorldPoint(_touchBeganPosition));
        percentChangedEvent();
    }
    return pass;
}

void Slider::handleTouchMoved(Touch* touch, Event* /*event*/) {
    // Each move sets and reports the percentage, even when it equals the previous one.
    _touchMovePosition = touch->getLocation();
    setPercent(percentFromWorldPoint(_touchMovePosition));
    percentChangedEvent();
}

void Slider::handleTouchEnded(Touch* touch, Event* event) { Widget::handleTouchEnded(touch, event); }

void Slider::handleTouchCancelled(Touch* touch, Event* event) { Widget::handleTouchCancelled(touch, event); }

// Sizes

Node* Slider::getRenderer() { return _barRenderer; }

Size Slider::getRendererSize() const { return _barRenderer->getContentSize(); }

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    // Both renderers refit on the next adaptRenderers.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first because fitBar sets _barLength, which setPercent reads when
    // fitProgressBar calls it.
    if (_barRendererAdaptDirty) {
        fitBar();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        fitProgressBar();
        _progressBarRendererDirty = false;
    }
}

void Slider::fitBar() {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // Every branch takes _barLength from the widget width; only the branch without a bar image
    // returns before positioning and setPercent.
    if (_unifySize) {
        _barLength = w;
        _barRenderer->setPreferredSize(Size(w, h));
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
        _barLength = w;
    } else {
        _barLength = w;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(Size(w, h));
            _barRenderer->setScale(1.0f);
        } else if (_barTextureSize.width > 0.0f && _barTextureSize.height > 0.0f) {
            // For example, a widget 400×20 with a 200×10 image gives scale 2 on both axes.
            _barRenderer->setScaleX(w / _barTextureSize.width);
            _barRenderer->setScaleY(h / _barTextureSize.height);
        } else {
            _barRenderer->setScale(1.0f);
            return;
        }
    }
    // The bar is centred in the widget, and the ball and progress bar are then placed from
    // _barLength.
    _barRenderer->setPosition(w / 2, h / 2);
    setPercent(_percent);
}

void Slider::fitProgressBar() {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // A zero-sized image would make the scale divisions below invalid, so it is treated as no
    // image.
    const bool hasTexture = _progressBarTextureSize.width > 0.0f && _progressBarTextureSize.height > 0.0f;
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(Size(w, h));
    } else if (_ignoreSize) {
        // In ignore-size mode with nine-slice on, nothing is resized here, but position and
        // percentage are still applied.
        if (!_scale9Enabled) {
            // Without an image there is nothing to scale.
            if (hasTexture) {
                _progressBarRenderer->setScaleX(w / _progressBarTextureSize.width);
                _progressBarRenderer->setScaleY(h / _progressBarTextureSize.height);
            } else {
                _progressBarRenderer->setScale(1.0f);
            }
        }
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(w, h));
        _progressBarRenderer->setScale(1.0f);
    } else if (hasTexture) {
        _progressBarRenderer->setScaleX(w / _progressBarTextureSize.width);
        _progressBarRenderer->setScaleY(h / _progressBarTextureSize.height);
    } else {
        _progressBarRenderer->setScale(1.0f);
        return;
    }
    // With the left anchor, x = 0 lines up the start of the progress bar with the start of the
    // bar.
    _progressBarRenderer->setPosition(0.0f, h / 2);
    setPercent(_percent);
}

// Looks

void Slider::onStateNormal() {
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // The normal program state undoes any gray left by onStateDisabled, and scale 1 undoes the
    // press zoom.
    _slidBallNormalRenderer->setGLProgramState(getNormalProgramState());
    _slidBallNormalRenderer->setScale(1.0f);
}

void Slider::onStatePressed() {
    _slidBallNormalRenderer->setGLProgramState(getNormalProgramState());
    // With no pressed image, the normal ball grows instead; with _zoomScale at 0.1 it draws at 1.1
    // times its size.
    if (!_slidBallPressedTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        _slidBallNormalRenderer->setScale(1.0f + _zoomScale);
    }
}

void Slider::onStateDisabled() {
    // With no disabled image, the normal ball stays visible and is grayed through its program
    // state.
    if (!_slidBallDisabledTextureFile.empty()) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    } else {
        _slidBallNormalRenderer->setGLProgramState(getGrayProgramState());
    }
    _slidBallNormalRenderer->setScale(1.0f);
    // In both cases the pressed image is hidden and any press zoom is reset.
    _slidBallPressedRenderer->setVisible(false);
}

// Cloning

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model) return;
    // This is copied ahead of setScale9Enabled, which reads and writes it.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // The loaders skip empty names, so images the model never loaded are not loaded here.
    loadBarTexture(model->_textureFile, model->_barTexType);
    loadProgressBarTexture(model->_progressBarTextureFile, model->_progressBarTexType);
    loadBallNormalTexture(model->_slidBallNormalTextureFile, model->_ballNTexType);
    loadBallPressedTexture(model->_slidBallPressedTextureFile, model->_ballPTexType);
    loadBallDisabledTexture(model->_slidBallDisabledTextureFile, model->_ballDTexType);
    // This is set after the progress texture so the crop uses the copied texture size.
    setPercent(model->getPercent());
    // Both callbacks are shared with the clone, so its changes report to the same handlers.
    _sliderEventCallback = model->_sliderEventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

}  // namespace ui
}  // namespace tessel
