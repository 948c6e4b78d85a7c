#pragma once

#include <string>

#include "tessel/ui/widget.h"

namespace tessel {

class Label;

namespace ui {

// A text drawn from a character-map image: a grid of equal cells, one per
// character code, counted from a start character. With ignore size off the
// text is scaled to fill the widget, so longer texts are squeezed.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                             const std::string& startCharMap);

    ~TextAtlas() override;

    std::string getDescription() const override { return "TextAtlas"; }

    // The first byte of `startCharMap` is the code of the image's first cell.
    void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    // Unchanged text changes nothing, not even the size.
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;

    const std::string& getCharMapFile() const { return _charMapFileName; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    const std::string& getStartCharMap() const { return _startCharMap; }

    Node* getRenderer() override;
    Size getRendererSize() const override;
    Label* getLabelRenderer() const { return _labelAtlasRenderer; }

protected:
    TextAtlas();

    void createRenderers() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

// Fits a text label into a widget: scale 1 with ignore size on, else scaled
// to the widget's size (left unplaced while the text has no size); placed
// at the widget's centre.
void fitTextLabel(Label* label, const Size& widgetSize, bool ignoreSize);

}  // namespace ui
}  // namespace tessel
