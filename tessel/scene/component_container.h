#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

class Component;
class Node;

// The components of one node, by name. Created by the node on its first
// component and deleted by it; retains what it stores.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases what is still stored, without exit calls (the node removes
    // its components properly before it deletes the container).
    virtual ~ComponentContainer();

    virtual Component* get(const std::string& name) const;
    // False, changing nothing, when the name is taken or while removeAll
    // runs (its exit calls may not add what it would then have to remove).
    virtual bool add(Component* component);
    virtual bool remove(const std::string& name);
    // True whenever the container has a map, found or not.
    virtual bool remove(Component* component);
    // Detaches everything and unschedules the owner's update.
    virtual void removeAll();
    // Hands the frame's delta to every component, enabled or not.
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    using ComponentMap = std::unordered_map<std::string, Component*>;

    void releaseAll();
    // Holds the owner through user code that may let it go (not when it is
    // being destroyed); true when it did.
    bool holdOwner() const;
    // Ends holdOwner's hold. `owner` is passed in, since this container may
    // be gone with the owner's last reference.
    static void releaseOwner(Node* owner, bool held);
    // The component's exit call (once), then it has no owner, unless the
    // exit added it somewhere: that add stands. True when it did.
    static bool exit(Component* component);

    Node* _owner;
    std::unique_ptr<ComponentMap> _components;  // absent until the first add
    std::vector<Component*> _visitBuffer;
    int _removingAll = 0;  // removeAll calls under way
};

}  // namespace tessel
