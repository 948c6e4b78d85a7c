/*
 * Implements the push button. Three Scale9Sprite renderers hold the normal, pressed and disabled
 * images, and each load runs loadInto and then a setup method. That setup method records the image
 * size, sets the loaded flag and marks the renderer's fit as dirty. adaptRenderers later fits each
 * dirty renderer through fitRenderer and keeps the normal and pressed scales, which the onState
 * handlers use as base scales when they swap visibility and zoom. Content size follows _unifySize,
 * _ignoreSize and _scale9Enabled, drawing on the title, the normal image or the custom size. The
 * title Label is made lazily, and copySpecialProperties replays a model button through these same
 * setters.
 */
#include "tessel/ui/button.h"

#include <algorithm>
#include <new>

#include "tessel/content/action_property_scale.h"
#include "tessel/content/label.h"
#include "tessel/core/file_utils.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

namespace {
// Images sit at a lower local z order than the title, so the title draws on top.
constexpr int kRendererZ = -2;
constexpr int kTitleZ = -1;
// Values for _fontType.
constexpr int kFontSystem = 0;
constexpr int kFontTrueType = 1;
// Length of each ScaleTo zoom on press and release.
constexpr float kZoomDuration = 0.05f;
}  // namespace

Button* Button::create() {
    // Returns null when allocation or init fails, and deletes a button whose init failed.
    auto* button = new (std::nothrow) Button();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* button = new (std::nothrow) Button();
    if (button && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    if (!Widget::init()) return false;
    // Image loads report no failure, so init succeeds even when an image is missing.
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::createRenderers() {
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    // Nine-slice stays off until setScale9Enabled turns it on, matching _scale9Enabled's default.
    _buttonClickedRenderer->setScale9Enabled(false);
    _buttonNormalRenderer->setScale9Enabled(false);
    _buttonDisabledRenderer->setScale9Enabled(false);
    addProtectedChild(_buttonNormalRenderer, kRendererZ, -1);
    addProtectedChild(_buttonClickedRenderer, kRendererZ, -1);
    addProtectedChild(_buttonDisabledRenderer, kRendererZ, -1);
}

// Images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    // Each loader skips an empty name, so "" leaves that image unloaded.
    loadTextureDisabled(disabled, texType);
}

void Button::loadInto(Scale9Sprite* renderer, const std::string& name, TextureResType texType, const char* call) {
    switch (texType) {
    case TextureResType::LOCAL:
        // LOCAL loads an image file.
        renderer->initWithFile(name);
        break;
    case TextureResType::PLIST:
        // PLIST takes the name as a sprite frame name.
        renderer->initWithSpriteFrameName(name);
        break;
    default:
        // An unknown type is logged and the renderer keeps its old image.
        logUnknownTextureType(call, texType, name);
        break;
    }
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    // Returns before touching the renderer, so the previous image and its flag stay.
    if (normal.empty()) return;
    loadInto(_buttonNormalRenderer, normal, texType, "Button::loadTextureNormal");
    setupNormalTexture(true);
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty()) return;
    loadInto(_buttonClickedRenderer, selected, texType, "Button::loadTexturePressed");
    setupPressedTexture(true);
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) return;
    loadInto(_buttonDisabledRenderer, disabled, texType, "Button::loadTextureDisabled");
    setupDisabledTexture(true);
}

void Button::loadTexturePressed(SpriteFrame* frame) {
    _buttonClickedRenderer->initWithSpriteFrame(frame);
    // Only a non-null frame counts as a loaded pressed image.
    setupPressedTexture(frame != nullptr);
}

void Button::loadTextureDisabled(SpriteFrame* frame) {
    _buttonDisabledRenderer->initWithSpriteFrame(frame);
    setupDisabledTexture(frame != nullptr);
}

void Button::setupNormalTexture(bool textureLoaded) {
    // Read after the load, so it is the new image's size.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    refreshColorAndOpacity();
    // Marked loaded before sizing: a button that so far showed only its
    // title must now take the image's size, not the title's.
    _normalTextureLoaded = textureLoaded;
    if (_unifySize) {
        // In unify mode the size is the per-axis larger of title and image: title 80x20 with image
        // 60x30 gives 80x30.
        if (!_scale9Enabled) applyRendererSize(getNormalSize());
    } else {
        applyRendererSize(_normalTextureSize);
    }
    // Refitted at the next adaptRenderers call, not here.
    _normalTextureAdaptDirty = true;
}

void Button::setupPressedTexture(bool textureLoaded) {
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    refreshColorAndOpacity();
    // Pressed and disabled images never change the renderer size; only the normal one does.
    _pressedTextureLoaded = textureLoaded;
    _pressedTextureAdaptDirty = true;
}

void Button::setupDisabledTexture(bool textureLoaded) {
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    refreshColorAndOpacity();
    _disabledTextureLoaded = textureLoaded;
    _disabledTextureAdaptDirty = true;
}

// Nine-slice mode and cap insets

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _buttonNormalRenderer->setScale9Enabled(enabled);
    _buttonClickedRenderer->setScale9Enabled(enabled);
    _buttonDisabledRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // setIgnoreSize(false) also writes false to _prevIgnoreSize, so the old value is saved
        // first and put back after.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // Leaving nine-slice restores the ignore-size setting held before it was turned on.
        setIgnoreSize(_prevIgnoreSize);
    }
    // Insets reach the renderers only while nine-slice is on, so they are applied again now for
    // the new mode.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    _brightStyle = BrightStyle::NONE;
    // Clears the bright style and sets the current brightness again, so the look is rebuilt for
    // the new mode.
    setBright(_bright);
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // The insets are kept even with nine-slice off, clamped to the image's size.
    _capInsetsNormal = restrictCapInsets(capInsets, _normalTextureSize);
    if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = restrictCapInsets(capInsets, _pressedTextureSize);
    if (_scale9Enabled) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = restrictCapInsets(capInsets, _disabledTextureSize);
    if (_scale9Enabled) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

// Sizes

void Button::setIgnoreSize(bool ignore) {
    if (_unifySize) {
        // In unify mode the flag is not stored; the content size is only recomputed.
        updateContentSize();
        return;
    }
    // A nine-slice button keeps a size of its own.
    if (_scale9Enabled && ignore) return;
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

Size Button::getNormalSize() const {
    Size title;
    // Without a title its size counts as zero, so the image size alone decides.
    if (_titleRenderer) title = _titleRenderer->getContentSize();
    const Size& image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Node* Button::getRenderer() {
    // A disabled button always reports the disabled renderer. The NONE style gives null.
    if (!_bright) return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

Size Button::getRendererSize() const {
    if (_unifySize) return getNormalSize();
    // A button of a title alone takes the title's size.
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

void Button::updateContentSize() {
    if (_unifySize) {
        // Goes past Widget's size handling, so onSizeChanged is called directly to recentre the
        // title and mark every renderer dirty.
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    // When not ignoring size, the custom content size is kept as is.
    if (_ignoreSize) setContentSize(getRendererSize());
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (_titleRenderer) _titleRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    // Each renderer must be refitted to the new size.
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
}

void Button::fitRenderer(Scale9Sprite* renderer, const Size& textureSize, float* scaleX, float* scaleY) {
    auto keepScale = [scaleX, scaleY](float x, float y) {
        if (scaleX) *scaleX = x;
        if (scaleY) *scaleY = y;
    };
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    if (_ignoreSize && !_unifySize) {
        // Ignoring size without nine-slice shows the image at its own size. With nine-slice
        // nothing is rescaled and the renderer is only centred.
        if (!_scale9Enabled) {
            renderer->setScale(1.0f);
            keepScale(1.0f, 1.0f);
        }
    } else if (_scale9Enabled) {
        // A nine-slice image is stretched by its preferred size instead of by scale.
        renderer->setPreferredSize(Size(w, h));
        keepScale(1.0f, 1.0f);
        renderer->setScale(1.0f);
    } else if (textureSize.width > 0.0f && textureSize.height > 0.0f) {
        // An image of 50x20 in a 100x30 button gives scales 2 and 1.5.
        const float sx = w / textureSize.width;
        const float sy = h / textureSize.height;
        renderer->setScaleX(sx);
        renderer->setScaleY(sy);
        keepScale(sx, sy);
    } else {
        renderer->setScale(1.0f);
        // A zero-sized image keeps scale 1, is not recentred, and leaves the stored scales as they
        // were.
        return;
    }
    renderer->setPosition(w / 2, h / 2);
}

void Button::adaptRenderers() {
    if (_normalTextureAdaptDirty) {
        fitRenderer(_buttonNormalRenderer, _normalTextureSize, &_normalTextureScaleXInSize,
                    &_normalTextureScaleYInSize);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        fitRenderer(_buttonClickedRenderer, _pressedTextureSize, &_pressedTextureScaleXInSize,
                    &_pressedTextureScaleYInSize);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        // The disabled scale is not kept because no state handler zooms that renderer.
        fitRenderer(_buttonDisabledRenderer, _disabledTextureSize, nullptr, nullptr);
        _disabledTextureAdaptDirty = false;
    }
}

// Looks

void Button::onStateNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

    Node* title = _titleRenderer;
    // With a pressed image and pressed action off, only visibility changes.
    if (_pressedTextureLoaded) {
        if (!_pressedActionEnabled) return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        // Puts back the fitted scales that the press zoom changed.
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
        if (title) {
            title->stopAllActions();
            if (_unifySize) {
                // In unify mode the title zooms back; otherwise it snaps to scale 1.
                title->runAction(ScaleTo::create(kZoomDuration, 1.0f, 1.0f));
            } else {
                title->setScaleX(1.0f);
                title->setScaleY(1.0f);
            }
        }
    } else {
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
        if (title) {
            title->stopAllActions();
            title->setScaleX(1.0f);
            title->setScaleY(1.0f);
        }
    }
}

void Button::onStatePressed() {
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    Node* title = _titleRenderer;
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (!_pressedActionEnabled) return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        // The zoom is added to the fitted scale: fitted 2.0 with zoom 0.1 gives 2.1.
        const float sx = _pressedTextureScaleXInSize + _zoomScale;
        const float sy = _pressedTextureScaleYInSize + _zoomScale;
        _buttonClickedRenderer->runAction(ScaleTo::create(kZoomDuration, sx, sy));
        // Set at once because the normal image is hidden during the press.
        _buttonNormalRenderer->setScale(sx, sy);
        if (title) {
            title->stopAllActions();
            title->runAction(ScaleTo::create(kZoomDuration, 1.0f + _zoomScale, 1.0f + _zoomScale));
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        _buttonNormalRenderer->stopAllActions();
        // Without a pressed image the normal image is enlarged at once, with no animation.
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                        _normalTextureScaleYInSize + _zoomScale);
        if (title) {
            title->stopAllActions();
            title->setScaleX(1.0f + _zoomScale);
            title->setScaleY(1.0f + _zoomScale);
        }
    }
}

void Button::onStateDisabled() {
    // Prefers a disabled image. Failing that, the normal image is greyed, and with neither the
    // normal image shows unchanged.
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    // Any press zoom is undone by going back to the fitted scales.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// Title

void Button::createTitleRendererIfNeeded() {
    if (_titleRenderer) return;
    _titleRenderer = Label::create();
    // Centre anchor so that positioning at half the content size centres the title.
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kTitleZ, -1);
}

void Button::setTitleText(const std::string& text) {
    // getTitleText gives "" without a title, so setting "" on a button with no title makes none.
    if (text == getTitleText()) return;
    createTitleRendererIfNeeded();
    _titleRenderer->setString(text);
    updateContentSize();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleColor(const ColorRGB& color) {
    createTitleRendererIfNeeded();
    _titleRenderer->setTextColor(ColorRGBA(color));
}

void Button::setTitleFontSize(float size) {
    createTitleRendererIfNeeded();
    if (_fontType == kFontTrueType) {
        TrueTypeConfig config = _titleRenderer->getTTFConfig();
        // TrueType sizes are whole numbers: 12.7 becomes 12.
        config.fontSize = static_cast<int>(size);
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    updateContentSize();
    _titleFontSize = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    createTitleRendererIfNeeded();
    // An existing file switches the title to that TrueType font, sized with the stored
    // _titleFontSize.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TrueTypeConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = _titleFontSize;
        _titleRenderer->setTTFConfig(config);
        _fontType = kFontTrueType;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // Leaving TrueType requests a system-font refresh.
        if (_fontType == kFontTrueType) _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_titleFontSize));
        _fontType = kFontSystem;
    }
    updateContentSize();
}

std::string Button::getTitleFontName() const {
    if (!_titleRenderer) return std::string();
    if (_fontType == kFontTrueType) return _titleRenderer->getTTFConfig().fontFilePath;
    return _titleRenderer->getSystemFontName();
}

// Cloning

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    // A model that is not a Button copies nothing.
    if (!model) return;
    // Copied first, though turning nine-slice on below saves the current ignore flag over it.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);

    // Images are copied by the model renderer's sprite frame, and only when it has a sprite.
    if (Sprite* image = model->_buttonNormalRenderer->getSprite()) {
        _buttonNormalRenderer->initWithSpriteFrame(image->getFrame());
        setupNormalTexture(model->_normalTextureLoaded);
    }
    if (Sprite* image = model->_buttonClickedRenderer->getSprite()) {
        _buttonClickedRenderer->initWithSpriteFrame(image->getFrame());
        setupPressedTexture(model->_pressedTextureLoaded);
    }
    if (Sprite* image = model->_buttonDisabledRenderer->getSprite()) {
        _buttonDisabledRenderer->initWithSpriteFrame(image->getFrame());
        setupDisabledTexture(model->_disabledTextureLoaded);
    }
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    if (model->_titleRenderer) {
        setTitleText(model->getTitleText());
        // The font name is set before the size, since the name setter uses this button's stored
        // size and the next line corrects it.
        setTitleFontName(model->getTitleFontName());
        setTitleFontSize(static_cast<float>(model->_titleFontSize));
        setTitleColor(ColorRGB(model->_titleRenderer->getTextColor()));
    }
    // Copied directly; the setters for these only assign.
    _pressedActionEnabled = model->_pressedActionEnabled;
    _zoomScale = model->_zoomScale;
}

}  // namespace ui
}  // namespace tessel
