#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessel {
class SpriteFrame;
}

namespace studio {

// Keeps the sprite frames of every sheet loaded for armatures alive until the
// sheet is unloaded: the sprite-frame cache alone may drop them.
class SpriteFrameRefHelper {
public:
    static SpriteFrameRefHelper* getInstance();
    // Releases every frame still held and drops the singleton.
    static void destroyInstance();

    // Adds the sheet's frames to the cache and retains them (once per plist).
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    // Removes the sheet's frames from the cache and releases them.
    void removeSpriteFrameFromFile(const std::string& plistPath);

    // The frames held for a plist (null entries for names the cache lacked).
    const std::vector<tessel::SpriteFrame*>* framesOf(const std::string& plistPath) const;

private:
    SpriteFrameRefHelper() = default;
    ~SpriteFrameRefHelper();
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    std::map<std::string, std::vector<tessel::SpriteFrame*>> _spriteFrames;
};

}  // namespace studio
