#include "tessel/scene/component_container.h"

#include <vector>

#include "tessel/core/log.h"

#include "tessel/scene/component.h"
#include "tessel/scene/node.h"

namespace tessel {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() { releaseAll(); }

void ComponentContainer::releaseAll() {
    if (!_components) return;
    // Take the map out first: a component's destructor must see a container
    // that no longer lists it.
    std::unique_ptr<ComponentMap> leaving = std::move(_components);
    for (auto& entry : *leaving) entry.second->release();
}

Component* ComponentContainer::get(const std::string& name) const {
    if (!_components) return nullptr;
    auto it = _components->find(name);
    return it == _components->end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component) return false;
    if (!_components) {
        _components = std::make_unique<ComponentMap>();
        _components->max_load_factor(1.0f);
    }
    if (_components->count(component->getName()) != 0) return false;
    if (_removingAll > 0) {
        log("ComponentContainer: \"%s\" cannot be added while all components are being removed",
            component->getName().c_str());
        return false;
    }
    component->setOwner(_owner);
    ++component->_attachCount;
    component->retain();
    _components->emplace(component->getName(), component);
    component->onEnter();
    return true;
}

bool ComponentContainer::holdOwner() const { return _owner && Node::keepThroughRemoval(_owner); }

void ComponentContainer::releaseOwner(Node* owner, bool held) {
    if (held) Node::releaseKeptThroughRemoval(owner);
}

bool ComponentContainer::exit(Component* component) {
    const unsigned attachCount = component->_attachCount;
    // An exit already under way (this removal started from it) is not
    // repeated.
    if (!component->_exiting) {
        component->_exiting = true;
        component->onExit();
        component->_exiting = false;
    }
    // The exit may have added the component again, here after removing it or
    // on another node: that add answered true, so its owner stays.
    if (component->_attachCount != attachCount) return true;
    component->setOwner(nullptr);
    return false;
}

bool ComponentContainer::remove(const std::string& name) {
    if (!_components) return false;
    auto it = _components->find(name);
    if (it == _components->end()) return false;
    Component* component = it->second;
    // The exit may remove components (this one included), or all of them,
    // or let the owner go, and with it this container: all three are held
    // until the removal is done.
    Node* owner = _owner;
    const bool ownerHeld = holdOwner();
    component->retain();
    const bool addedByExit = exit(component);
    // Found afresh: the exit call may have changed the map. The map's
    // reference goes only when this removal erases the entry; an entry the
    // exit made anew (removed, then added back here) stays.
    if (_components) {
        it = _components->find(name);
        const bool enteredAgainHere = addedByExit && component->getOwner() == _owner;
        if (it != _components->end() && it->second == component && !enteredAgainHere) {
            _components->erase(it);
            component->release();
        }
    }
    component->release();
    releaseOwner(owner, ownerHeld);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!_components) return false;
    for (auto& entry : *_components) {
        if (entry.second == component) {
            std::string name = entry.first;
            remove(name);
            break;
        }
    }
    return true;
}

void ComponentContainer::removeAll() {
    if (!_components) return;
    // Exit calls may remove components, remove them all, move them to other
    // nodes, or let the owner go: walk a snapshot, each component and the
    // owner held, and skip those detached meanwhile. Adds here are refused
    // until the walk is done, so that it ends and leaves nothing listed.
    Node* owner = _owner;
    const bool ownerHeld = holdOwner();
    ++_removingAll;
    std::vector<Component*> leaving;
    leaving.reserve(_components->size());
    for (auto& entry : *_components) {
        entry.second->retain();
        leaving.push_back(entry.second);
    }
    for (Component* component : leaving) {
        if (component->getOwner() == _owner) exit(component);
    }
    releaseAll();
    --_removingAll;
    for (Component* component : leaving) component->release();
    if (_owner) _owner->unscheduleUpdate();
    releaseOwner(owner, ownerHeld);
}

void ComponentContainer::visit(float delta) {
    if (!_components) return;
    // The owner may lose its last other reference in a component's update.
    if (_owner) _owner->retain();
    // Updates may remove components (or all of them): walk a snapshot kept
    // alive for the walk, skipping those detached meanwhile. The buffer is
    // reused from frame to frame.
    std::vector<Component*> components;
    components.swap(_visitBuffer);
    components.clear();
    for (auto& entry : *_components) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    for (Component* component : components) {
        if (component->getOwner() == _owner) component->update(delta);
    }
    for (Component* component : components) component->release();
    components.clear();
    _visitBuffer.swap(components);
    if (_owner) _owner->release();
}

bool ComponentContainer::isEmpty() const { return !_components || _components->empty(); }

}  // namespace tessel
