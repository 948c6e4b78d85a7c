#pragma once

#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class Node;

// A named behaviour attached to a node (at most one per name). It is told
// when it is attached and detached and, while its owner's update is
// scheduled, receives the frame's delta time.
class Component : public Ref {
public:
    static Component* create();

    ~Component() override;

    virtual bool init();
    // Called when a container accepts the component.
    virtual void onEnter();
    // Called when the component is removed from its container.
    virtual void onExit();
    virtual void update(float delta);
    // Editor components read their settings from scene data here.
    virtual bool readProperties(void* data);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    Node* _owner = nullptr;  // not retained
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;

private:
    friend class ComponentContainer;

    // Set by the container while it calls onExit, so that a removal the
    // exit itself starts does not call it a second time.
    bool _exiting = false;
    // Counts the adds a container accepted: a removal compares it across the
    // exit call to learn whether the exit added the component somewhere.
    unsigned _attachCount = 0;
    // The dormant script hook: only an installed engine of kind 2 hears it.
    void sendScriptEvent(int action);
};

}  // namespace tessel
