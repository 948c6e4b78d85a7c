// Sprite sheets are property lists from resource files, in four formats. The
// frame cache must survive any dictionary: frames, aliases, rectangles and
// sizes from strings, and removal of what was added.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failure log lines would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    Director::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7fffffff) return 0;
    const ValueMap sheet =
        FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addFramesFromDictionary(sheet, nullptr);
    // Every frame (and every alias) reads back with its sizes in points.
    volatile float sum = 0;
    auto frames = sheet.find("frames");
    if (frames != sheet.end() && frames->second.getType() == Value::Type::MAP) {
        for (const auto& item : frames->second.asValueMap()) {
            if (SpriteFrame* frame = cache->getFrame(item.first)) {
                sum = sum + frame->getRect().size.width + frame->getOriginalSize().height + frame->getOffset().x;
                if (SpriteFrame* copy = frame->clone()) sum = sum + copy->getRectInPixels().origin.y;
            }
        }
    }
    cache->removeFramesOfDictionary(sheet);
    SpriteFrameCache::destroyInstance();
    // Frames are autoreleased; a frame's end would drop them.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
