// Binary scene files come from resource files: any bytes must load into a
// tree or fail with a log line. The loader verifies the buffer and every
// node's class options before a reader touches them; this harness runs the
// whole road (verifier, readers of nodes and widgets, nested files, missing
// resources) on each input, and then reads and plays the file's timeline.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite_frame_cache.h"

using namespace tessel;

namespace {
std::string s_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failure log lines would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    Director::getInstance();
    s_path = "/tmp/tessel-csb-fuzz-" + std::to_string(::getpid()) + ".csb";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream file(s_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (Node* root = CSLoader::createNodeFromFile(s_path)) {
        // Walk what was built, as a game's lookups by name would.
        volatile size_t count = root->getChildrenCount();
        for (Node* child : root->getChildren()) count = count + child->getName().size();
        // The timeline, bound to the tree and stepped through a loop.
        if (auto* action = studio::timeline::ActionFileCache::getInstance()->createAction(s_path)) {
            root->runAction(action);
            action->playFrom(0);
            for (int i = 0; i < 3; ++i) action->step(0.4f);
            root->stopAllActions();
        }
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    SpriteFrameCache::destroyInstance();
    studio::timeline::ActionFileCache::destroyInstance();
    return 0;
}
