#pragma once

#include <string>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

// A list of objects released once each (per listing) when the pool clears.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object) { _managedObjects.push_back(object); }
    // Releases every listed object in listing order. Objects autoreleased
    // during the clear stay for the next clear.
    void clear();
    bool contains(Ref* object) const;
    size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::vector<Ref*> _releasing;
    bool _clearing = false;
    std::string _name;
};

// Process-wide stack of pools; the top is current. Owns its pools.
class AutoreleasePoolStack {
public:
    static AutoreleasePoolStack* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _pools.back(); }
    void push(AutoreleasePool* pool) { _pools.push_back(pool); }
    void pop() { _pools.pop_back(); }
    size_t depth() const { return _pools.size(); }

private:
    AutoreleasePoolStack();
    ~AutoreleasePoolStack();
    std::vector<AutoreleasePool*> _pools;
};

}  // namespace tessel
