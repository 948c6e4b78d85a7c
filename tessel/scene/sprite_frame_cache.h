#pragma once

#include <string>
#include <unordered_set>

#include "tessel/core/map.h"
#include "tessel/core/ref.h"
#include "tessel/core/value.h"
#include "tessel/scene/sprite_frame.h"

namespace tessel {

class Texture2D;

// Sprite frames by name, read from sprite-sheet property lists (formats 0
// to 3). The first sheet to define a name wins; a sheet is read at most once
// while it stays loaded. Main thread only.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    // Releases the cache and every frame it holds.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    // The texture is the sheet's "metadata"/"textureFileName" (next to the
    // sheet) or, without one, the sheet's name with ".png" for its
    // extension. Nothing is added (or marked loaded) when it cannot be had.
    void addFramesFromPlist(const std::string& plist);
    // The frames on the texture loaded from `textureFileName`.
    void addFramesFromPlist(const std::string& plist, const std::string& textureFileName);
    // The frames on `texture`; nothing for a null texture.
    void addFramesFromPlist(const std::string& plist, Texture2D* texture);
    // Adds the frames of a sheet's dictionary that are not cached yet.
    void addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture);

    // Removes the frames the sheet defines (its aliases stay).
    void removeFramesOfPlist(const std::string& plist);
    void removeFramesOfDictionary(const ValueMap& dictionary);

    // The frame under the name or under the frame name the alias stands for;
    // null for unknown names.
    SpriteFrame* getFrame(const std::string& name) const;

    bool isPlistLoaded(const std::string& plist) const { return _loadedFiles.count(plist) != 0; }
    std::size_t getFrameCount() const { return _frames.size(); }

protected:
    SpriteFrameCache();

private:
    Map<std::string, SpriteFrame*> _frames;
    ValueMap _aliases;
    std::unordered_set<std::string> _loadedFiles;
};

}  // namespace tessel
