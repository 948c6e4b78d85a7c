/*
 * Puts a character-map text into a widget through one protected label. setProperty loads the image
 * grid and the text and sizes the widget from the label, while setString swaps only the text. Both
 * mark the label dirty, and adaptRenderers then fits it through fitTextLabel. The flag starts
 * true, so the first adapt always fits.
 */
#include "tessel/ui/text_atlas.h"

#include <new>

#include "tessel/content/label.h"

namespace tessel {
namespace ui {

namespace {
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
}  // namespace

// For example, with ignore size off, a 100x25 text in a 200x50 widget gets scale 2 on both axes
// and is placed at (100, 25).
void fitTextLabel(Label* label, const Size& widgetSize, bool ignoreSize) {
    if (ignoreSize) {
        label->setScale(1.0f);
    } else {
        const Size textSize = label->getContentSize();
        // An empty text has no size, and dividing by it would give infinite scales. So scale 1 is
        // used, and the label keeps its old position.
        if (textSize.width <= 0.0f || textSize.height <= 0.0f) {
            label->setScale(1.0f);
            return;
        }
        label->setScaleX(widgetSize.width / textSize.width);
        label->setScaleY(widgetSize.height / textSize.height);
    }
    label->setPosition(widgetSize.width / 2, widgetSize.height / 2);
}

TextAtlas* TextAtlas::create() {
    // Two-step creation: a failed init deletes the object and returns null, and a successful one
    // is handed to autorelease.
    auto* atlas = new (std::nothrow) TextAtlas();
    if (atlas && atlas->init()) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                             const std::string& startCharMap) {
    // Returns null, without setting anything, when creation fails.
    TextAtlas* atlas = create();
    if (atlas) atlas->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
    return atlas;
}

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

void TextAtlas::createRenderers() {
    _labelAtlasRenderer = Label::create();
    // The centre anchor makes the position fitTextLabel gives, half the widget size, centre the
    // text.
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, kRendererZ, kRendererTag);
}

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                            const std::string& startCharMap) {
    _stringValue = text;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The code is the first byte read as a signed character, as the files
    // were written; a label that cannot load the image keeps its old font.
    const int startChar = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    _labelAtlasRenderer->setString(text);
    // The widget follows the label's new size, which the next adapt also uses to work out the
    // scale.
    applyRendererSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& text) {
    // Compares against the label's text, not _stringValue. Both are set together here and in
    // setProperty, and cloning reads _stringValue.
    if (text == _labelAtlasRenderer->getString()) return;
    _stringValue = text;
    _labelAtlasRenderer->setString(text);
    applyRendererSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const { return _labelAtlasRenderer->getString(); }

int TextAtlas::getStringLength() const { return _labelAtlasRenderer->getStringLength(); }

Node* TextAtlas::getRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getRendererSize() const { return _labelAtlasRenderer->getContentSize(); }

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (!_labelAtlasRendererAdaptDirty) return;
    _labelAtlasRendererAdaptDirty = false;
    fitTextLabel(_labelAtlasRenderer, _contentSize, _ignoreSize);
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    // A model of another widget class is ignored.
    if (!model) return;
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

}  // namespace ui
}  // namespace tessel
