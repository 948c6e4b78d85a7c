/*
 * Creates and configures the extension record that a node holds, and keeps a list of the tracks
 * bound to that node. The record owns a retained action-tag holder, and its tag accessors forward
 * to that holder. Tracks add and remove themselves from the list, and the record's destructor
 * calls forgetNode on each track still listed.
 */
#include "tessel/editor/animation/timelines/object_extension_data.h"

#include <algorithm>
#include <new>

#include "tessel/editor/animation/timelines/action_timeline_data.h"
#include "tessel/editor/animation/timelines/timeline.h"

namespace studio {

ObjectExtensionData* ObjectExtensionData::create() {
    // The nothrow form yields null when allocation fails, and the delete below accepts null. A
    // record whose init fails is deleted directly, without being autoreleased.
    auto* data = new (std::nothrow) ObjectExtensionData();
    if (data && data->init()) {
        data->autorelease();
        return data;
    }
    delete data;
    return nullptr;
}

ObjectExtensionData::~ObjectExtensionData() {
    // The node is going: its tracks must not reach it any more.
    const std::vector<timeline::Timeline*> bound = std::move(_boundTimelines);
    _boundTimelines.clear();
    for (timeline::Timeline* track : bound) track->forgetNode();
    tessel::safeRelease(_timelineData);
}

bool ObjectExtensionData::init() {
    // A second init is a no-op that returns true, so the holder is never created and retained
    // twice.
    if (_timelineData) return true;
    _timelineData = timeline::ActionTimelineData::create(0);
    if (!_timelineData) return false;
    // This retain pairs with the safeRelease in the destructor.
    _timelineData->retain();
    return true;
}

void ObjectExtensionData::setActionTag(int actionTag) {
    if (_timelineData) _timelineData->setActionTag(actionTag);
}

// Reads 0 when init never created the holder.
int ObjectExtensionData::getActionTag() const { return _timelineData ? _timelineData->getActionTag() : 0; }

void ObjectExtensionData::addBoundTimeline(timeline::Timeline* track) {
    // A track is listed at most once, however often it binds to the same node.
    if (std::find(_boundTimelines.begin(), _boundTimelines.end(), track) == _boundTimelines.end()) {
        _boundTimelines.push_back(track);
    }
}

void ObjectExtensionData::removeBoundTimeline(timeline::Timeline* track) {
    // Removes every occurrence of the track; a track that is not listed leaves the list unchanged.
    _boundTimelines.erase(std::remove(_boundTimelines.begin(), _boundTimelines.end(), track), _boundTimelines.end());
}

}  // namespace studio
