#include "tessel/core/ref.h"

#include <atomic>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/log.h"
#include "tessel/core/script_engine.h"

namespace tessel {

namespace {
// Atomic: the texture cache's loader thread makes images (objects) too.
std::atomic<unsigned int> g_lastObjectId{0};
}  // namespace

Ref::Ref() : _id(g_lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1) {}

unsigned int Ref::peekNextObjectId() { return g_lastObjectId.load(std::memory_order_relaxed) + 1; }

Ref::~Ref() {
    // Only an installed script engine cares about object deaths.
    ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine();
    if (_scriptBindingId != 0) {
        if (engine) engine->dropScriptObject(this);
    } else if (engine && engine->scriptKind() == 2) {
        engine->dropScriptObject(this);
    }
}

void Ref::retain() {
    // A count at 0 means the object is being destroyed (its destructor may
    // call out to code that holds on to it): raised again, the release that
    // ends the hold would destroy it a second time.
    if (_referenceCount == 0) return;
    ++_referenceCount;
}

void Ref::release() {
    // A release on a count already at 0 is a caller bug; ignoring it beats a
    // double delete.
    if (_referenceCount == 0) return;
    --_referenceCount;
    if (_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    // The pool would release the object after its memory is gone.
    if (_referenceCount == 0) {
        log("Ref: object %u is being destroyed; autorelease refused", _id);
        return this;
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace tessel
