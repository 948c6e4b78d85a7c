#pragma once

#include "tessel/core/ref.h"

namespace studio {
namespace timeline {

// The action tag of one node: the number that ties the node to the
// timeline tracks animating it.
class ActionTimelineData : public tessel::Ref {
public:
    static ActionTimelineData* create(int actionTag);

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    ActionTimelineData() = default;

private:
    int _actionTag = 0;
};

}  // namespace timeline
}  // namespace studio
