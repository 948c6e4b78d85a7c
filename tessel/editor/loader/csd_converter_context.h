#pragma once

#include <string>
#include <vector>

namespace studio {

// State shared by the converters while one editor XML scene is turned into
// a binary scene file: the sprite sheets that sprite-frame resources name,
// in the order met, for the file's list of sheets to load first.
class CsdConverterContext {
public:
    static CsdConverterContext* getInstance();
    static void destroyInstance();

    // Forgets the sheets of the previous scene.
    void reset() { _spriteSheets.clear(); }
    // Records a sheet once; empty names are not sheets.
    void addSpriteSheet(const std::string& plist);
    const std::vector<std::string>& getSpriteSheets() const { return _spriteSheets; }

private:
    CsdConverterContext();
    std::vector<std::string> _spriteSheets;
};

}  // namespace studio
