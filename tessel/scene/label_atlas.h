#pragma once

#include <string>

#include "tessel/scene/atlas_node.h"
#include "tessel/scene/label_protocol.h"

namespace tessel {

class Texture2D;

// A single line of text drawn from one image of equal cells (a character
// map): one quad per byte, the byte minus the first character picking the
// cell, without fonts or layout. A byte whose cell lies beyond the image
// draws nothing. The quads are rewritten only when the text changes.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Not initialised yet: initWithString gives it its map and text.
    static LabelAtlas* create();

    ~LabelAtlas() override;

    // The byte `firstChar` shows the texture's first cell.
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight, int firstChar);

    // Grows the atlas when the text is longer than it; the content size is
    // (length x item width, item height).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

    std::string getDescription() const override;
    // Writes one quad per byte of the text; fillQuads does the same.
    void updateAtlasValues();
    void fillQuads() override { updateAtlasValues(); }
    void updateColor() override;

protected:
    LabelAtlas() = default;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace tessel
