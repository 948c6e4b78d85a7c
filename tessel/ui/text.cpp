/*
 * Wraps a Label as a text widget. Setters change the label and then call refit, which hands the
 * label's size to the widget and marks it dirty. adaptRenderers later either lets the label take
 * its natural size or stretches it to the widget's content size. A font name that exists as a file
 * selects a TTF config, any other name a system font, and _type records which so setFontSize edits
 * the right one.
 */
#include "tessel/ui/text.h"

#include <new>

#include "tessel/content/label.h"
#include "tessel/core/file_utils.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

Text* Text::create() {
    auto* text = new (std::nothrow) Text();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize) {
    // Returns an autoreleased text, or null if allocation or init fails.
    auto* text = new (std::nothrow) Text();
    if (text && text->init(textContent, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text::Text() = default;

Text::~Text() = default;

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize) {
    if (!Widget::init()) return false;
    // The name is set before the size because setFontName settles _type, which setFontSize uses to
    // choose between the TTF config and the system size.
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::createRenderers() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, kRendererZ, kRendererTag);
}

void Text::refit() {
    applyRendererSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    // An unchanged string returns early and skips the refit.
    if (text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    refit();
}

const std::string& Text::getString() const { return _labelRenderer->getString(); }

int Text::getStringLength() const { return _labelRenderer->getStringLength(); }

void Text::setFontName(const std::string& name) {
    // A name found as a file becomes the TTF font, using the last set size.
    if (FileUtils::getInstance()->isFileExist(name)) {
        TrueTypeConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // Switching back from TTF asks the label to refresh its system font.
        if (_type == Type::TTF) _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    refit();
}

void Text::setFontSize(int size) {
    if (_type == Type::TTF) {
        TrueTypeConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    refit();
}

void Text::setTextAreaSize(const Size& size) {
    _labelRenderer->setDimensions(size.width, size.height);
    // The size is kept as the custom size only when size is not ignored.
    if (!_ignoreSize) _customSize = size;
    refit();
}

Size Text::getTextAreaSize() const { return _labelRenderer->getDimensions(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    // The vertical alignment is read back so that only the horizontal one changes.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }

void Text::setTextColor(const ColorRGBA& color) { _labelRenderer->setTextColor(color); }

const ColorRGBA& Text::getTextColor() const { return _labelRenderer->getTextColor(); }

void Text::enableShadow(const ColorRGBA& color, const Size& offset, int blurRadius) {
    _labelRenderer->enableShadow(color, offset, blurRadius);
}

void Text::enableOutline(const ColorRGBA& color, int outlineSize) {
    _labelRenderer->enableOutline(color, outlineSize);
    refit();
}

Size Text::getUnboundedTextSize() const {
    if (_ignoreSize) return _labelRenderer->getContentSize();
    // Otherwise the dimensions are cleared to measure the text, then set to the widget's content
    // size.
    _labelRenderer->setDimensions(0, 0);
    const Size size = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return size;
}

Node* Text::getRenderer() { return _labelRenderer; }

Size Text::getRendererSize() const { return _labelRenderer->getContentSize(); }

void Text::onStateNormal() {
    // The label changes scale on touch only when this is enabled.
    if (!_touchScaleChangeEnabled) return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onStatePressed() {
    if (!_touchScaleChangeEnabled) return;
    // For example, a fitted scale of 2 with an offset of 0.1 gives 2.1 while pressed.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty) return;
    _labelRendererAdaptDirty = false;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // In ignore-size mode, the label lays out unbounded at scale 1, and that scale becomes the
    // base for press scaling.
    if (_ignoreSize) {
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        _labelRenderer->setDimensions(w, h);
        const Size textSize = _labelRenderer->getContentSize();
        // Empty text would divide by zero, so the scale resets and positioning is skipped.
        if (textSize.width <= 0.0f || textSize.height <= 0.0f) {
            _labelRenderer->setScale(1.0f);
            return;
        }
        // For example, a widget 200×40 with text 100×20 gives scale 2 on both axes.
        _normalScaleValueX = w / textSize.width;
        _normalScaleValueY = h / textSize.height;
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
    _labelRenderer->setPosition(w / 2, h / 2);
}

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (!model) return;
    // The name is set before the size, as in init; the alignments come before the text area, and
    // the content size is set last.
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    setString(model->_labelRenderer->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->_labelRenderer->getHorizontalAlignment());
    setTextVerticalAlignment(model->_labelRenderer->getVerticalAlignment());
    setTextAreaSize(model->_labelRenderer->getDimensions());
    setContentSize(model->getContentSize());
}

}  // namespace ui
}  // namespace tessel
