/*
 * Implements the pool's moves between its live and free lists, and a walk cursor that survives
 * retiring the current particle. first resets the walk, and next steps it while honouring the
 * flags that retireCurrent leaves behind. holdCurrent records positions that retireHeld later
 * frees in one pass. Every move is a list splice, so iterators to untouched particles stay valid.
 */
#include "tessel/particle3d/runtime/particle_3d.h"

#include <iterator>
#include <utility>

namespace tessel {

ParticlePool::ParticlePool(ParticlePool&& other) noexcept
    : _activeList(std::move(other._activeList)),
      _freeList(std::move(other._freeList)),
      _held(std::move(other._held)) {
    _cursor = _activeList.end();
    other._cursor = other._activeList.end();
}

Particle3D* ParticlePool::first() {
    _cursor = _activeList.begin();
    _cursorAdvanced = false;
    _retiredWasLast = false;
    return _cursor == _activeList.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::next() {
    // Example: with live [A, B], retiring B leaves the cursor at end and remembers A. If a callee
    // then appended C, the walk resumes at A's successor, now C, and returns it below, because
    // _cursorAdvanced skips the increment.
    if (_cursorAdvanced && _retiredWasLast) {
        // The walk had reached the end, but what a callee appended for the
        // retired particle (a placement, say) belongs to this walk too.
        _cursor = _retiredWasFirst ? _activeList.begin() : std::next(_beforeRetired);
        _retiredWasLast = false;
    }
    if (_cursor == _activeList.end()) return nullptr;
    if (_cursorAdvanced) {
        _cursorAdvanced = false;
    } else {
        ++_cursor;
    }
    return _cursor == _activeList.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::activateOne() {
    if (_freeList.empty()) return nullptr;
    _activeList.splice(_activeList.end(), _freeList, _freeList.begin());
    return _activeList.back();
}

void ParticlePool::retireCurrent() {
    if (_cursor == _activeList.end()) return;
    auto retired = _cursor;
    if (_cursorAdvanced) {
        // Already retired this step: the cursor stands on the next particle.
        return;
    }
    // The cursor steps off the particle before the splice moves its node into the free list, so
    // the cursor stays inside the live list.
    ++_cursor;
    _retiredWasLast = _cursor == _activeList.end();
    if (_retiredWasLast) {
        _retiredWasFirst = retired == _activeList.begin();
        if (!_retiredWasFirst) _beforeRetired = std::prev(retired);
    }
    _freeList.splice(_freeList.end(), _activeList, retired);
    _cursorAdvanced = true;
}

bool ParticlePool::holdCurrent(const Particle3D* particle) {
    if (_cursorAdvanced || _cursor == _activeList.end() || *_cursor != particle) return false;
    _held.push_back(_cursor);
    return true;
}

void ParticlePool::retireHeld() {
    for (List::iterator held : _held) _freeList.splice(_freeList.end(), _activeList, held);
    _held.clear();
}

void ParticlePool::retireAll() {
    _held.clear();
    _freeList.splice(_freeList.end(), _activeList);
    _cursor = _activeList.end();
    _cursorAdvanced = false;
    _retiredWasLast = false;
}

void ParticlePool::deleteAll() {
    retireAll();
    for (Particle3D* particle : _freeList) delete particle;
    _freeList.clear();
}

}  // namespace tessel
