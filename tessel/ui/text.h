#pragma once

#include <string>

#include "tessel/math/color.h"
#include "tessel/math/size.h"
#include "tessel/renderer/font_description.h"
#include "tessel/ui/widget.h"

namespace tessel {

class Label;

namespace ui {

// A text widget around one label, which lays out and draws the text (a
// system font or a TrueType font file, aligned in a text area, with shadow
// or outline). With ignore size on the widget takes the size of its text;
// with it off the label is laid out in the widget's size and then scaled to
// fill it. Optionally the text grows while pressed.
class Text : public Widget {
public:
    enum class Type : int { SYSTEM = 0, TTF = 1 };

    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, int fontSize);

    ~Text() override;

    // The class word is "Text"; the description keeps its older name.
    std::string getDescription() const override { return "Label"; }

    bool init() override;
    virtual bool init(const std::string& text, const std::string& fontName, int fontSize);

    // Unchanged text changes nothing, not even the size.
    void setString(const std::string& text);
    const std::string& getString() const;
    // UTF-16 units of the text.
    int getStringLength() const;

    // An existing font file makes a TrueType text at the stored size; any
    // other name is a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    // The text box the label lays out in (0: unbounded); with ignore size
    // off it is also the widget's size.
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const ColorRGBA& color);
    const ColorRGBA& getTextColor() const;

    void enableShadow(const ColorRGBA& color = ColorRGBA::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const ColorRGBA& color, int outlineSize = 1);

    // The size of the text laid out without a box.
    virtual Size getUnboundedTextSize() const;

    Node* getRenderer() override;
    Size getRendererSize() const override;
    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    Text();

    void createRenderers() override;
    void onStateNormal() override;
    void onStatePressed() override;
    void onStateDisabled() override {}
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // What every change of the shown text ends with: the widget follows the
    // label's size and the label is fitted again at the next visit.
    void refit();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

}  // namespace ui
}  // namespace tessel
