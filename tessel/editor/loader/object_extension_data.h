#pragma once

#include <string>

#include "tessel/core/ref.h"

namespace studio {

// The record a reader leaves on every node it builds (as the node's user
// object): the editor's user data for the node and the action tag by which
// the node's timeline tracks find it.
class ObjectExtensionData : public tessel::Ref {
public:
    static ObjectExtensionData* create();

    virtual void setCustomProperty(const std::string& property) { _customProperty = property; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init() { return true; }

private:
    std::string _customProperty;
    int _actionTag = 0;
};

}  // namespace studio
