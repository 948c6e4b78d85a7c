/*
 * Puts a bitmap-font text into a widget through one protected label. setString stores and shows
 * text at any time, but it resizes the widget and marks the label for refitting only once
 * setFntFile has run. adaptRenderers then fits the label with fitTextLabel.
 */
#include "tessel/ui/text_bm_font.h"

#include <new>

#include "tessel/content/label.h"
#include "tessel/ui/text_atlas.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

TextBMFont* TextBMFont::create() {
    auto* text = new (std::nothrow) TextBMFont();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    // The font is set first, so the text that follows already sizes the widget.
    TextBMFont* widget = create();
    if (widget) {
        widget->setFntFile(fntFile);
        widget->setString(text);
    }
    return widget;
}

TextBMFont::TextBMFont() = default;

TextBMFont::~TextBMFont() = default;

void TextBMFont::createRenderers() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, kRendererZ, kRendererTag);
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) return;
    _fntFileName = fileName;
    // A font that cannot be read leaves the label as it was; the widget
    // still takes the label's size.
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    _fntFileHasInit = true;
    applyRendererSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& text) {
    if (text == _labelBMFontRenderer->getString()) return;
    // getString returns this stored copy, and this method keeps it equal to the label's text.
    _stringValue = text;
    _labelBMFontRenderer->setString(text);
    // Without a font file, the label's size is not applied to the widget.
    if (!_fntFileHasInit) return;
    applyRendererSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

const std::string& TextBMFont::getString() const { return _stringValue; }

int TextBMFont::getStringLength() const { return _labelBMFontRenderer->getStringLength(); }

Node* TextBMFont::getRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getRendererSize() const { return _labelBMFontRenderer->getContentSize(); }

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRendererAdaptDirty) return;
    _labelBMFontRendererAdaptDirty = false;
    fitTextLabel(_labelBMFontRenderer, _contentSize, _ignoreSize);
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model) return;
    // Font comes before text, as in create. A model without a font passes an empty name, which
    // setFntFile ignores, so its text then does not size the clone.
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

}  // namespace ui
}  // namespace tessel
