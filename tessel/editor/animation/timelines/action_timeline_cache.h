#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "tessel/editor/animation/timelines/action_timeline.h"

namespace flatbuffers {
class Table;
}

namespace studio {

struct CsbEasingData;
struct CsbTimeline;

namespace timeline {

// Reads the timeline of every scene file once, keeps it for the rest of the
// run under the file name as the caller spelled it, and hands out clones, so
// every nested instance of a file plays its own copy.
class ActionFileCache {
public:
    // Turns one JSON frame object into a new frame.
    using FrameLoader = std::function<Frame*(const rapidjson::Value&)>;

    static ActionFileCache* getInstance();
    static void destroyInstance();

    ~ActionFileCache();

    // A fresh, stopped clone of the file's action (read from the binary
    // scene file on first use); null when the file has no readable action.
    ActionTimeline* createAction(const std::string& fileName);
    // The file's action built from the "action" member of a JSON scene
    // text; the cached action itself, not a clone.
    ActionTimeline* loadActionFromJson(const std::string& fileName, const std::string& content);
    // The cached action of a binary scene file, read on first use.
    ActionTimeline* loadActionFromBinaryFile(const std::string& fileName);

private:
    ActionFileCache();

    void store(const std::string& fileName, ActionTimeline* action);
    Timeline* loadTimelineFromJson(const rapidjson::Value& json);
    Timeline* loadTimelineFromBinary(const CsbTimeline* track);
    static void loadEasingFromBinary(Frame* frame, const CsbEasingData* easing);

    std::unordered_map<std::string, FrameLoader> _frameLoaders;
    std::unordered_map<std::string, ActionTimeline*> _actionsByFile;  // retained
};

}  // namespace timeline
}  // namespace studio
