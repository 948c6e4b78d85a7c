/*
 * Owns the process-wide cache of timeline actions keyed by file name and builds actions from JSON
 * scene text. Each loader first looks the name up, builds an action only on a miss, and hands it
 * to store, which retains it for the cache; createAction then gives out clones so the cached
 * original is never played. JSON tracks are built by the frame loader registered for their
 * frameType, and the key-frame index and tween flag are read here for every kind.
 */
#include "tessel/editor/animation/timelines/action_timeline_cache.h"

#include <new>

#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"

namespace studio {
namespace timeline {

namespace {

// Created by getInstance and freed by destroyInstance, which also clears it so the next
// getInstance builds a fresh cache.
ActionFileCache* s_cache = nullptr;

// FindMember returns the first member of that name; a member holding null is treated as missing,
// so callers get their fallback.
const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    if (found == object.MemberEnd() || found->value.IsNull()) return nullptr;
    return &found->value;
}

int intOf(const rapidjson::Value& object, const char* key, int fallback) {
    const rapidjson::Value* v = memberOf(object, key);
    if (!v) return fallback;
    if (v->IsInt()) return v->GetInt();
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        // Non-int numbers are truncated toward zero when strictly inside the int range: 12.7 gives
        // 12, while 5e9 gives the fallback.
        return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int>(d) : fallback;
    }
    return fallback;
}

float floatOf(const rapidjson::Value& object, const char* key, float fallback) {
    const rapidjson::Value* v = memberOf(object, key);
    return v && v->IsNumber() ? static_cast<float>(v->GetDouble()) : fallback;
}

}  // namespace

ActionFileCache* ActionFileCache::getInstance() {
    if (!s_cache) {
        s_cache = new (std::nothrow) ActionFileCache();
        tessel::registerResetPurge(&ActionFileCache::destroyInstance);
    }
    return s_cache;
}

void ActionFileCache::destroyInstance() {
    delete s_cache;
    s_cache = nullptr;
}

ActionFileCache::ActionFileCache() {
    _frameLoaders.max_load_factor(1.0f);
    _actionsByFile.max_load_factor(1.0f);
}

ActionFileCache::~ActionFileCache() {
    // The cache's own reference to each action is the one given up here.
    for (auto& entry : _actionsByFile) entry.second->release();
}

void ActionFileCache::store(const std::string& fileName, ActionTimeline* action) {
    // Retaining before releasing the old entry keeps an action alive when the same pointer is
    // stored again under its name.
    action->retain();
    auto found = _actionsByFile.find(fileName);
    if (found != _actionsByFile.end()) {
        found->second->release();
        found->second = action;
    } else {
        _actionsByFile.emplace(fileName, action);
    }
}

ActionTimeline* ActionFileCache::createAction(const std::string& fileName) {
    auto found = _actionsByFile.find(fileName);
    // A miss falls through to the binary loader, which caches what it reads; a name first cached
    // from JSON is cloned from that JSON action.
    ActionTimeline* action = found != _actionsByFile.end() ? found->second : loadActionFromBinaryFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionFileCache::loadActionFromJson(const std::string& fileName, const std::string& content) {
    auto found = _actionsByFile.find(fileName);
    // A hit returns the cached action without parsing, even if this text differs from the one
    // first loaded.
    if (found != _actionsByFile.end()) return found->second;

    // A text that does not parse reads as one without members: the defaults.
    rapidjson::Document document;
    // The iterative parser keeps deep nesting off the call stack; an empty text is a parse error
    // and falls through to the defaults.
    document.Parse<rapidjson::kParseIterativeFlag>(content.data(), content.size());
    static const rapidjson::Value kNothing;
    const rapidjson::Value* json = document.HasParseError() ? nullptr : memberOf(document, "action");
    const rapidjson::Value& actionJson = json ? *json : kNothing;

    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    action->setDuration(intOf(actionJson, "duration", 0));
    action->setTimeSpeed(floatOf(actionJson, "speed", 1.0f));
    if (const rapidjson::Value* tracks = memberOf(actionJson, "timelines")) {
        if (tracks->IsArray()) {
            for (const rapidjson::Value& trackJson : tracks->GetArray()) {
                if (Timeline* track = loadTimelineFromJson(trackJson)) action->addTimeline(track);
            }
        }
    }
    // Stored even when parsing failed, so a bad text caches an empty action with duration 0, speed
    // 1 and no tracks.
    store(fileName, action);
    return action;
}

Timeline* ActionFileCache::loadTimelineFromJson(const rapidjson::Value& json) {
    const rapidjson::Value* type = memberOf(json, "frameType");
    // A missing or non-string frameType looks nothing up and goes straight to the drop path.
    auto loader = type && type->IsString() ? _frameLoaders.find(type->GetString()) : _frameLoaders.end();
    if (loader == _frameLoaders.end()) {
        tessel::log("ActionFileCache: a JSON track of frame type \"%s\" has no frame reader; the track is dropped",
                    type && type->IsString() ? type->GetString() : "");
        return nullptr;
    }
    Timeline* track = Timeline::create();
    if (!track) return nullptr;
    track->setActionTag(intOf(json, "actionTag", 0));
    const rapidjson::Value* frames = memberOf(json, "frames");
    // A track without a frames array is still returned, empty, under its tag.
    if (!frames || !frames->IsArray()) return track;
    for (const rapidjson::Value& frameJson : frames->GetArray()) {
        Frame* frame = loader->second(frameJson);
        // A frame the loader rejects is skipped without a log, unlike the binary reader.
        if (!frame) continue;
        frame->setFrameIndex(static_cast<unsigned int>(intOf(frameJson, "frameIndex", 0)));
        const rapidjson::Value* tween = memberOf(frameJson, "tween");
        // Only the literal true turns tweening on; 1 or "true" leave it off.
        frame->setTween(tween && tween->IsTrue());
        track->addFrame(frame);
    }
    return track;
}

}  // namespace timeline
}  // namespace studio
