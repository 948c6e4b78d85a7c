#include "tessel/core/autorelease_pool.h"

#include <algorithm>

namespace tessel {

namespace {
constexpr size_t kPoolReserve = 150;
constexpr size_t kStackReserve = 10;
AutoreleasePoolStack* g_poolStack = nullptr;
}  // namespace

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(kPoolReserve);
    AutoreleasePoolStack::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    AutoreleasePoolStack::getInstance()->pop();
}

void AutoreleasePool::clear() {
    // Take the list out first, so that objects autoreleased by destructors
    // running below land in the (now empty) pool for the next clear. The two
    // lists trade places and keep their storage: a frame's clear allocates
    // nothing once the pool has grown to its working size.
    if (_clearing) {
        std::vector<Ref*> nested;
        nested.swap(_managedObjects);
        for (Ref* object : nested) object->release();
        return;
    }
    _clearing = true;
    _releasing.swap(_managedObjects);
    for (Ref* object : _releasing) object->release();
    _releasing.clear();
    _clearing = false;
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) !=
           _managedObjects.end();
}

AutoreleasePoolStack* AutoreleasePoolStack::getInstance() {
    if (!g_poolStack) {
        g_poolStack = new AutoreleasePoolStack();
        // The first pool pushes itself onto the stack it was made for.
        new AutoreleasePool("tessel autorelease pool");
    }
    return g_poolStack;
}

void AutoreleasePoolStack::destroyInstance() {
    delete g_poolStack;
    g_poolStack = nullptr;
}

AutoreleasePoolStack::AutoreleasePoolStack() { _pools.reserve(kStackReserve); }

AutoreleasePoolStack::~AutoreleasePoolStack() {
    // Each pool's destructor clears it and pops the top entry.
    while (!_pools.empty()) delete _pools.back();
}

}  // namespace tessel
