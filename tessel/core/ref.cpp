#include "tessel/core/ref.h"

#include <atomic>

#include "tessel/core/autorelease_pool.h"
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

void Ref::retain() { ++_referenceCount; }

void Ref::release() {
    // A release on a count already at 0 is a caller bug; ignoring it beats a
    // double delete.
    if (_referenceCount == 0) return;
    --_referenceCount;
    if (_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace tessel
