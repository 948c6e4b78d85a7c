/*
 * Keeps one shared cache of sprite frames by name, filled from sprite-sheet property lists read
 * through FileUtils. Each addFramesFromPlist overload first finds a texture, then hands the parsed
 * dictionary and that texture to addFramesFromDictionary, and only after that records the sheet
 * name in _loadedFiles. A sheet whose path or texture cannot be had is therefore never marked
 * loaded and can be tried again. addFramesFromDictionary also fills _aliases from format-3 sheets,
 * and getFrame reads _frames first and _aliases second.
 */
#include "tessel/scene/sprite_frame_cache.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "tessel/core/brace_notation.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/reset_purges.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

// Made by the first getInstance call; getInstance makes a new cache whenever this is null.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Only a starting capacity for _frames and _aliases; they grow past it.
constexpr std::size_t kInitialEntries = 20;

// Reading a key of a frame dictionary: a missing key reads as 0, "" or false.
const Value& entry(const ValueMap& map, const char* key) {
    // Function-local static, so the reference returned for a missing key stays valid after the
    // call.
    static const Value kNone;
    auto found = map.find(key);
    return found == map.end() ? kNone : found->second;
}

float floatOf(const ValueMap& map, const char* key) { return entry(map, key).asFloat(); }
bool boolOf(const ValueMap& map, const char* key) { return entry(map, key).asBool(); }
std::string stringOf(const ValueMap& map, const char* key) {
    const Value& value = entry(map, key);
    // A non-string entry gives "" instead of a converted value, so the brace-notation parsers
    // below always get a string.
    return value.getType() == Value::Type::STRING ? value.asString() : std::string();
}
// Absolute value of an integer entry, computed wide so that the most
// negative integer does not overflow.
float absIntOf(const ValueMap& map, const char* key) {
    return static_cast<float>(std::llabs(static_cast<long long>(entry(map, key).asInt())));
}

// The map held under the key, or null when the key is missing or holds
// something else.
const ValueMap* mapOf(const ValueMap& map, const char* key) {
    const Value& value = entry(map, key);
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

Texture2D* loadTexture(const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Null when the director has no texture cache; every caller then adds nothing.
    return cache ? cache->addImage(path) : nullptr;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        // Registered each time a new instance is made, so a reset purge releases whichever cache
        // exists.
        registerResetPurge(&SpriteFrameCache::destroyInstance);
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() { safeReleaseNull(s_sharedSpriteFrameCache); }

SpriteFrameCache::SpriteFrameCache() : _frames(kInitialEntries) { _aliases.reserve(kInitialEntries); }

SpriteFrameCache::~SpriteFrameCache() = default;

void SpriteFrameCache::addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = mapOf(dictionary, "frames");
    if (!frames) return;
    int format = 0;
    // A sheet with no metadata, or metadata without "format", counts as format 0.
    if (const ValueMap* metadata = mapOf(dictionary, "metadata")) format = entry(*metadata, "format").asInt();
    // An unknown format such as 4 or -1 adds no frames at all.
    if (format < 0 || format > 3) return;

    for (const auto& item : *frames) {
        const std::string& name = item.first;
        if (_frames.contains(name)) continue;  // the first sheet to define a name wins
        // Frame entries that are not dictionaries are skipped without notice.
        if (item.second.getType() != Value::Type::MAP) continue;
        const ValueMap& frame = item.second.asValueMap();

        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        switch (format) {
            case 0:
                rect = Rect(floatOf(frame, "x"), floatOf(frame, "y"), floatOf(frame, "width"),
                            floatOf(frame, "height"));
                offset = Vec2(floatOf(frame, "offsetX"), floatOf(frame, "offsetY"));
                // A stored originalWidth of -64 gives a width of 64.
                original = Size(absIntOf(frame, "originalWidth"), absIntOf(frame, "originalHeight"));
                break;
            case 1:
            case 2:
                rect = RectFromString(stringOf(frame, "frame"));
                // Format 1 never reads "rotated"; only format 2 does.
                rotated = format == 2 && boolOf(frame, "rotated");
                offset = PointFromString(stringOf(frame, "offset"));
                original = SizeFromString(stringOf(frame, "sourceSize"));
                break;
            default: {
                const Rect textureRect = RectFromString(stringOf(frame, "textureRect"));
                // Only the origin of "textureRect" is used; the frame's size comes from
                // "spriteSize".
                rect = Rect(textureRect.origin, SizeFromString(stringOf(frame, "spriteSize")));
                rotated = boolOf(frame, "textureRotated");
                offset = PointFromString(stringOf(frame, "spriteOffset"));
                original = SizeFromString(stringOf(frame, "spriteSourceSize"));
                const Value& aliases = entry(frame, "aliases");
                if (aliases.getType() == Value::Type::VECTOR) {
                    for (const Value& alias : aliases.asValueVector()) {
                        // Aliases are read only for names not already cached. A later sheet's
                        // alias replaces an earlier one, whereas for frame names the first sheet
                        // wins.
                        if (alias.getType() == Value::Type::STRING) _aliases[alias.asString()] = Value(name);
                    }
                }
                break;
            }
        }
        SpriteFrame* spriteFrame = SpriteFrame::create(texture, rect, rotated, offset, original);
        // A failed create leaves the name free for a later sheet to define.
        if (spriteFrame) _frames.insert(name, spriteFrame);
    }
}

void SpriteFrameCache::addFramesFromPlist(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // _loadedFiles holds names as passed, not full paths, so the check uses the name as given.
    if (fullPath.empty() || isPlistLoaded(plist)) return;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);

    std::string texturePath;
    if (const ValueMap* metadata = mapOf(dictionary, "metadata")) texturePath = stringOf(*metadata, "textureFileName");
    if (!texturePath.empty()) {
        // The texture file name is resolved relative to the sheet's own location.
        texturePath = files->fullPathFromRelativeFile(texturePath, plist);
    } else {
        const std::size_t dot = plist.rfind('.');
        // "sheets/hero.plist" gives "sheets/hero.png", and a name with no dot gets ".png"
        // appended.
        texturePath = (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
    }

    Texture2D* texture = loadTexture(texturePath);
    if (!texture) return;
    addFramesFromDictionary(dictionary, texture);
    // Marked only after a texture was found, so a sheet whose texture failed stays unmarked.
    _loadedFiles.insert(plist);
}

void SpriteFrameCache::addFramesFromPlist(const std::string& plist, const std::string& textureFileName) {
    // A texture that fails to load leaves the sheet unread and not marked loaded.
    if (Texture2D* texture = loadTexture(textureFileName)) addFramesFromPlist(plist, texture);
}

void SpriteFrameCache::addFramesFromPlist(const std::string& plist, Texture2D* texture) {
    if (!texture || isPlistLoaded(plist)) return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) return;
    addFramesFromDictionary(files->getValueMapFromFile(fullPath), texture);
    _loadedFiles.insert(plist);
}

void SpriteFrameCache::removeFramesOfPlist(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) return;
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    // An empty or unreadable sheet removes nothing and keeps its loaded mark.
    if (dictionary.empty()) return;
    removeFramesOfDictionary(dictionary);
    _loadedFiles.erase(plist);
}

void SpriteFrameCache::removeFramesOfDictionary(const ValueMap& dictionary) {
    const ValueMap* frames = mapOf(dictionary, "frames");
    if (!frames) return;
    std::vector<std::string> names;
    for (const auto& item : *frames) {
        // Removal goes by name, so a cached frame first defined by another sheet under the same
        // name is removed too.
        if (_frames.contains(item.first)) names.push_back(item.first);
    }
    _frames.erase(names);
}

SpriteFrame* SpriteFrameCache::getFrame(const std::string& name) const {
    auto found = _frames.find(name);
    // A real frame name takes precedence over an alias of the same spelling.
    if (found != _frames.end()) return found->second;
    auto alias = _aliases.find(name);
    if (alias == _aliases.end()) return nullptr;
    auto aliased = _frames.find(alias->second.asString());
    // An alias whose frame was removed gives null.
    return aliased == _frames.end() ? nullptr : aliased->second;
}

}  // namespace tessel
