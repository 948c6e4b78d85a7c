/*
 * Wraps a keyboard text node in a touchable widget. Touches decide when the keyboard attaches, and
 * the node's delegate callbacks only raise flags. update, scheduled from onEnter, turns those
 * flags into events each frame and clears them. Every change to text, placeholder or font ends in
 * refit, which gives the widget the node's size and marks the node for adaptRenderers. There, a
 * box of the widget's size is applied when ignore size is off. Font type, size and name are kept
 * on the widget so fonts can be switched and cloned.
 */
#include "tessel/ui/text_field.h"

#include <new>

#include "tessel/core/file_utils.h"
#include "tessel/ui/text_field_renderer.h"
#include "tessel/ui/widget_helpers.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
constexpr int kFontSystem = 0;
constexpr int kFontTrueType = 1;
}  // namespace

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field && field->init()) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextField::TextField() = default;

TextField::~TextField() = default;

bool TextField::init() {
    if (!Widget::init()) return false;
    // Touch is on from the start, so a field takes touches without further setup.
    setTouchEnabled(true);
    return true;
}

void TextField::createRenderers() {
    _textFieldRenderer = UITextFieldRenderer::create("input words here", "Thonburi", 20);
    addProtectedChild(_textFieldRenderer, kRendererZ, kRendererTag);
}

void TextField::onEnter() {
    Widget::onEnter();
    // Without this per-frame update, the keyboard flags would never be reported.
    scheduleUpdate();
}

void TextField::refit() {
    _textFieldRendererAdaptDirty = true;
    applyRendererSize(_textFieldRenderer->getContentSize());
}

// Text and fonts

void TextField::setPlaceHolder(const std::string& text) {
    _textFieldRenderer->setPlaceHolder(text);
    refit();
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

void TextField::setFontName(const std::string& name) {
    if (FileUtils::getInstance()->isFileExist(name)) {
        TrueTypeConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _textFieldRenderer->setTTFConfig(config);
        _fontType = kFontTrueType;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // Only a move from a TrueType font back to a system font asks the node to refresh its
        // system font.
        if (_fontType == kFontTrueType) _textFieldRenderer->requestSystemFontRefresh();
        _fontType = kFontSystem;
    }
    _fontName = name;
    refit();
}

void TextField::setFontSize(int size) {
    // The size goes to whichever font kind setFontName last chose. It is also stored, so a later
    // TrueType font takes it.
    if (_fontType == kFontTrueType) {
        TrueTypeConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    refit();
}

void TextField::setString(const std::string& text) {
    std::string s = text;
    UITextFieldRenderer* r = _textFieldRenderer;
    if (r->isMaxLengthEnabled()) {
        const int total = UITextFieldRenderer::countCharacters(text) +
                          UITextFieldRenderer::countCharacters(r->getString());
        if (total > r->getMaxLength()) {
            s = getUtf8Substring(text, 0, static_cast<size_t>(r->getMaxLength() > 0 ? r->getMaxLength() : 0));
        }
    }
    // In password mode, the text is cleared and typed in again through the node's insertText,
    // which applies its length limit and redraws the mask. Otherwise the text is set directly with
    // no mask.
    if (r->isPasswordEnabled()) {
        r->showPasswordMask(s);
        // The qualified call goes to the keyboard field's own setString and skips the node's
        // overrides.
        r->TextFieldTTF::setString("");
        r->insertText(s.c_str(), s.size());
    } else {
        r->TextFieldTTF::setString(s);
    }
    refit();
}

const std::string& TextField::getString() const { return _textFieldRenderer->getString(); }

void TextField::setMaxLengthEnabled(bool enabled) { _textFieldRenderer->setMaxLengthEnabled(enabled); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    // Setting the current text again applies the new limit to it at once.
    setString(_textFieldRenderer->getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enabled) { _textFieldRenderer->setPasswordEnabled(enabled); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const std::string& text) {
    _textFieldRenderer->setPasswordStyleText(text);
    _passwordStyleText = text;
    // The text is set again so the mask is redrawn. The node may have rejected the character,
    // while _passwordStyleText keeps it anyway.
    setString(_textFieldRenderer->getString());
}

// Keyboard and touches

void TextField::releaseKeyboard() { _textFieldRenderer->detachWithIME(); }

bool TextField::hitTest(const Vec2& worldPoint) {
    if (!_useTouchArea) return Widget::hitTest(worldPoint);
    const Vec2 p = convertToNodeSpace(worldPoint);
    // The touch rectangle is placed by the anchor. For example, a 100x40 touch size with anchor
    // (0.5, 0.5) covers x from -50 to 50 and y from -20 to 20 in node space.
    const float left = -_touchSize.width * _anchorPoint.x;
    const float bottom = -_touchSize.height * _anchorPoint.y;
    return p.x >= left && p.x <= left + _touchSize.width && p.y >= bottom && p.y <= bottom + _touchSize.height;
}

bool TextField::handleTouchBegan(Touch* touch, Event* event) {
    // The began callback may free the field.
    retain();
    const bool claimed = Widget::handleTouchBegan(touch, event);
    // A field that let go of the touch while answering it (touch turned
    // off, taken out, listener lost) does not take the keyboard.
    if (claimed) {
        _textFieldRenderer->attachWithIME();
    } else if (!_hitted) {
        releaseKeyboard();
    }
    // Balances the retain above, so the field may be freed here.
    release();
    return claimed;
}

void TextField::dispatchEvent(EventType type) {
    // A callback may remove the field.
    retain();
    if (_eventCallback) _eventCallback(this, type);
    // The editor callback gets the same event as its integer value.
    if (_editorEventCallback) _editorEventCallback(this, static_cast<int>(type));
    release();
}

void TextField::update(float /*delta*/) {
    // A callback that removes the field must not end it while events of
    // this frame are still to come.
    retain();
    UITextFieldRenderer* r = _textFieldRenderer;
    // Each flag is cleared only after its event has been sent.
    if (r->getDetachWithIME()) {
        dispatchEvent(EventType::DETACH_WITH_IME);
        r->setDetachWithIME(false);
    }
    if (r->getAttachWithIME()) {
        dispatchEvent(EventType::ATTACH_WITH_IME);
        r->setAttachWithIME(false);
    }
    if (r->getInsertText()) {
        // The widget is refitted before the event, so the callback sees the size of the changed
        // text.
        refit();
        dispatchEvent(EventType::INSERT_TEXT);
        r->setInsertText(false);
    }
    if (r->getDeleteBackward()) {
        refit();
        dispatchEvent(EventType::DELETE_BACKWARD);
        r->setDeleteBackward(false);
    }
    release();
}

// Sizes

Size TextField::getUnboundedTextSize() const {
    if (_ignoreSize) return _textFieldRenderer->getContentSize();
    // A 0 by 0 box lets the text lay out unbounded. The widget's box is then put back, leaving the
    // node as adaptRenderers set it.
    _textFieldRenderer->setDimensions(0, 0);
    const Size size = _textFieldRenderer->getContentSize();
    _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return size;
}

Node* TextField::getRenderer() { return _textFieldRenderer; }

Size TextField::getRendererSize() const { return _textFieldRenderer->getContentSize(); }

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty) return;
    _textFieldRendererAdaptDirty = false;
    // With ignore size on, the node keeps its own layout, and the widget takes its size through
    // refit.
    if (!_ignoreSize) _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

// Cloning

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model) return;
    UITextFieldRenderer* from = model->_textFieldRenderer;
    setString(from->getString());
    setPlaceHolder(from->getPlaceHolder());
    refit();
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    _textFieldRenderer->setMaxLengthEnabled(from->isMaxLengthEnabled());
    _textFieldRenderer->setMaxLength(from->getMaxLength());
    setString(_textFieldRenderer->getString());
    setPasswordEnabled(from->isPasswordEnabled());
    setPasswordStyleText(model->_passwordStyleText);
    // Pending keyboard steps are copied too, so the clone reports them in its first update.
    _textFieldRenderer->setAttachWithIME(from->getAttachWithIME());
    _textFieldRenderer->setDetachWithIME(from->getDetachWithIME());
    _textFieldRenderer->setInsertText(from->getInsertText());
    _textFieldRenderer->setDeleteBackward(from->getDeleteBackward());
    // Both callbacks are shared with the model.
    _eventCallback = model->_eventCallback;
    _editorEventCallback = model->_editorEventCallback;
}

}  // namespace ui
}  // namespace tessel
