// The "action" member of older JSON scene files comes from resource files:
// any text must give an action (defaults where members are missing) without
// a crash, and a clone of it must play.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/scene/node.h"

using namespace tessel;
using studio::timeline::ActionFileCache;
using studio::timeline::ActionTimeline;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines (dropped tracks) would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    Director::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ActionFileCache* cache = ActionFileCache::getInstance();
    if (cache && cache->loadActionFromJson("fuzz.json", text)) {
        if (ActionTimeline* action = cache->createAction("fuzz.json")) {
            Node* node = Node::create();
            node->runAction(action);
            action->playFrom(0, false);
            action->step(0.5f);
            // The action manager holds a running action and its node until
            // they are stopped: without this every input stays in memory.
            node->stopAllActions();
        }
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    ActionFileCache::destroyInstance();
    return 0;
}
