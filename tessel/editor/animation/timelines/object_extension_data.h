#pragma once

#include <string>
#include <vector>

#include "tessel/core/ref.h"

namespace studio {

namespace timeline {
class ActionTimelineData;
class Timeline;
}  // namespace timeline

// The record a reader leaves on every node it builds (as the node's user
// object): the editor's user data for the node and the action tag by which
// the node's timeline tracks find it.
//
// The node owns the record, so the record also remembers the tracks bound to
// that node: when the node goes it releases the record, and the record
// unbinds them before they could reach the freed node.
class ObjectExtensionData : public tessel::Ref {
public:
    static ObjectExtensionData* create();

    ~ObjectExtensionData() override;

    virtual void setCustomProperty(const std::string& property) { _customProperty = property; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;
    virtual bool init();

    timeline::ActionTimelineData* getTimelineData() const { return _timelineData; }

    // Bookkeeping of the tracks bound to the record's node (not owned).
    void addBoundTimeline(timeline::Timeline* track);
    void removeBoundTimeline(timeline::Timeline* track);

protected:
    ObjectExtensionData() = default;

private:
    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;  // retained
    std::vector<timeline::Timeline*> _boundTimelines;
};

}  // namespace studio
