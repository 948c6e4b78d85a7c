#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/rect.h"

namespace tessel {

// One character of a bitmap font: where it lies in the page image and how
// it sits on the pen (pixels).
struct BMFontDef {
    uint32_t id = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

// The parsed description of a bitmap font, from its text or binary
// description file (binary files begin with "BMF").
class BMFontConfiguration : public Ref {
public:
    // Autoreleased; null when the file cannot be read or parses to nothing.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses bytes as read from `fntFile` (the page image is found beside
    // it). Autoreleased; null when they give no character set.
    static BMFontConfiguration* createFromData(const unsigned char* bytes, std::size_t size,
                                               const std::string& fntFile);

    // Characters in the order the file lists them.
    const std::vector<BMFontDef>& getDefinitions() const { return _definitions; }
    const BMFontDef* getDefinition(uint32_t id) const;
    // Amount stored for (first << 16) | (second & 0xFFFF).
    const std::unordered_map<uint32_t, int>& getKernings() const { return _kernings; }
    int getCommonHeight() const { return _commonHeight; }
    const std::string& getAtlasName() const { return _atlasName; }
    const std::unordered_set<uint32_t>& getCharacterSet() const { return _characterSet; }

    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFF); }

private:
    BMFontConfiguration() = default;
    bool parseText(const unsigned char* bytes, std::size_t size, const std::string& fntFile);
    bool parseBinary(const unsigned char* bytes, std::size_t size, const std::string& fntFile);
    void parseTextLine(const std::string& line, const std::string& fntFile);
    void addDefinition(const BMFontDef& definition);

    std::vector<BMFontDef> _definitions;
    std::unordered_map<uint32_t, std::size_t> _definitionIndex;
    std::unordered_map<uint32_t, int> _kernings;
    std::unordered_set<uint32_t> _characterSet;
    int _commonHeight = 0;
    std::string _atlasName;
};

// The cached configuration of a bitmap-font file, parsed and cached on
// first use; null when it cannot be parsed.
BMFontConfiguration* loadBitmapFontConfiguration(const std::string& fntFile);

}  // namespace tessel
