#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "tessel/core/value.h"
#include "tessel/math/quaternion.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"

namespace tessel {

// One particle of a 3D particle system.
class Particle3D {
public:
    Particle3D() = default;
    virtual ~Particle3D() = default;
    Particle3D(const Particle3D&) = delete;
    Particle3D& operator=(const Particle3D&) = delete;

    Vec3 position;
    Quaternion orientation;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 uvLowerLeft{0.0f, 0.0f};
    Vec2 uvUpperRight{1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    // Extra per-particle values; nothing in the engine fills them.
    std::map<std::string, Value> namedValues;
};

// The particles of one system: a live list and a list of allocated particles
// waiting to be used. Particles only move between the two lists (splicing
// allocates nothing); only deleteAll frees them. The iteration cursor lives
// in the pool so that whoever is called for the current particle may retire
// it without breaking the walk.
class ParticlePool {
public:
    using List = std::list<Particle3D*>;

    ParticlePool() = default;
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;
    ParticlePool(ParticlePool&& other) noexcept;
    ParticlePool& operator=(ParticlePool&&) = delete;

    // Starts a walk over the live particles: the first, or null.
    Particle3D* first();
    // The particle after the current one (after a retired one: the one that
    // followed it, or one appended since when it was the last), or null at
    // the end.
    Particle3D* next();
    // Moves the first free particle to the end of the live list; null when
    // none is free.
    Particle3D* activateOne();
    // Moves the current particle of the walk to the end of the free list.
    void retireCurrent();
    // Keeps the current particle of the walk listed until retireHeld, so that
    // nothing emitted later in the walk takes its slot. False, and nothing
    // held, unless the walk stands on `particle` (a callee may have retired
    // every particle meanwhile).
    bool holdCurrent(const Particle3D* particle);
    // Moves the held particles, in the order they were held, to the end of
    // the free list: a cost that follows how many were held, not the pool.
    void retireHeld();
    std::size_t heldCount() const { return _held.size(); }
    // Moves every live particle, in order, to the end of the free list
    // (held ones included: nothing stays held).
    void retireAll();
    // retireAll, then deletes every particle.
    void deleteAll();
    // Appends an allocated particle to the free list (the pool frees it in deleteAll).
    void addData(Particle3D* particle) { _freeList.push_back(particle); }

    const List& getActiveDataList() const { return _activeList; }
    const List& getUnActiveDataList() const { return _freeList; }
    std::size_t activeCount() const { return _activeList.size(); }
    std::size_t freeCount() const { return _freeList.size(); }
    std::size_t totalCount() const { return _activeList.size() + _freeList.size(); }
    bool empty() const { return _activeList.empty(); }

private:
    List _activeList;
    List _freeList;
    List::iterator _cursor = _activeList.end();
    // Set by retireCurrent: the cursor already stands on the next particle.
    bool _cursorAdvanced = false;
    // Set by retireCurrent when the retired particle was the last: the cursor
    // stands at the end, and whatever is appended before the next step
    // follows the particle before the retired one (_beforeRetired; the first
    // of the list when _retiredWasFirst).
    bool _retiredWasLast = false;
    bool _retiredWasFirst = false;
    List::iterator _beforeRetired = _activeList.end();
    // Positions in _activeList of the particles held in this walk, in walk
    // order (which is list order); a list position stays valid while others
    // move. Reused from walk to walk.
    std::vector<List::iterator> _held;
};

}  // namespace tessel
