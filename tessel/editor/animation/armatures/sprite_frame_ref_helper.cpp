/*
 * Holds one process-wide record, keyed by plist path, of the sprite frames each loaded sheet put
 * into the frame cache, retaining them when the sheet is added and releasing them when it is
 * removed. Adding loads the sheet into the cache first, so the frame names read from the plist can
 * be looked up there. Removing takes the frames out of the cache and then gives up the held
 * references.
 */
#include "tessel/editor/animation/armatures/sprite_frame_ref_helper.h"

#include <new>

#include "tessel/core/file_utils.h"
#include "tessel/core/value.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace studio {

namespace {
SpriteFrameRefHelper* s_spriteFrameRefHelper = nullptr;
}

SpriteFrameRefHelper* SpriteFrameRefHelper::getInstance() {
    // Created on first use; if allocation fails, null is returned and the next call tries again.
    if (!s_spriteFrameRefHelper) s_spriteFrameRefHelper = new (std::nothrow) SpriteFrameRefHelper();
    return s_spriteFrameRefHelper;
}

void SpriteFrameRefHelper::destroyInstance() {
    delete s_spriteFrameRefHelper;
    s_spriteFrameRefHelper = nullptr;
}

SpriteFrameRefHelper::~SpriteFrameRefHelper() {
    // Frames of sheets never removed are released here, so destroyInstance gives up the references
    // still recorded.
    for (auto& entry : _spriteFrames) {
        for (tessel::SpriteFrame* frame : entry.second) tessel::safeRelease(frame);
    }
}

void SpriteFrameRefHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath) {
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameRefHelper::removeSpriteFrameFromFile(const std::string& plistPath) {
    tessel::SpriteFrameCache::getInstance()->removeFramesOfPlist(plistPath);
    releaseSpriteFrames(plistPath);
}

const std::vector<tessel::SpriteFrame*>* SpriteFrameRefHelper::framesOf(const std::string& plistPath) const {
    auto it = _spriteFrames.find(plistPath);
    return it == _spriteFrames.end() ? nullptr : &it->second;
}

void SpriteFrameRefHelper::retainSpriteFrames(const std::string& plistPath) {
    // A plist already recorded is skipped, so adding the same sheet twice retains its frames once
    // and one removal releases them.
    if (_spriteFrames.count(plistPath)) return;
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    // The plist is read again only to list frame names; a file with no "frames" entry is recorded
    // with an empty list.
    tessel::ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<tessel::SpriteFrame*> frames;
    auto found = dictionary.find("frames");
    if (found != dictionary.end()) {
        const tessel::ValueMap& names = found->second.asValueMap();
        frames.reserve(names.size());
        tessel::SpriteFrameCache* cache = tessel::SpriteFrameCache::getInstance();
        for (const auto& entry : names) {
            // A name the cache lacks stores a null entry, keeping one slot per name.
            tessel::SpriteFrame* frame = cache->getFrame(entry.first);
            tessel::safeRetain(frame);
            frames.push_back(frame);
        }
    }
    _spriteFrames.emplace(plistPath, std::move(frames));
}

void SpriteFrameRefHelper::releaseSpriteFrames(const std::string& plistPath) {
    auto it = _spriteFrames.find(plistPath);
    if (it == _spriteFrames.end()) return;
    // The entry is moved out and erased before the releases, so the map no longer lists frames
    // whose references are being given up.
    std::vector<tessel::SpriteFrame*> frames = std::move(it->second);
    _spriteFrames.erase(it);
    for (tessel::SpriteFrame* frame : frames) tessel::safeRelease(frame);
}

}  // namespace studio
