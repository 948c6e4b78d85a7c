#pragma once

#include <string>

#include "tessel/ui/widget.h"

namespace tessel {

class Label;

namespace ui {

// A text in a bitmap font (a font description file with its page images).
// Until a font file is set the text does not size the widget.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);

    ~TextBMFont() override;

    std::string getDescription() const override { return "TextBMFont"; }

    // An empty name changes nothing.
    void setFntFile(const std::string& fileName);
    const std::string& getFntFile() const { return _fntFileName; }
    bool isFntFileLoaded() const { return _fntFileHasInit; }
    // Unchanged text changes nothing.
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;

    Node* getRenderer() override;
    Size getRendererSize() const override;
    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

protected:
    TextBMFont();

    void createRenderers() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelBMFontRenderer = nullptr;
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace tessel
