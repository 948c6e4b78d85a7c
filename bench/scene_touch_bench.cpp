// Cost of one touch (began and ended) reaching node-bound listeners of a
// running scene: with the listener order cached, and with the order marked
// dirty before each touch (one walk of the scene to re-sort it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace {

using tessel::Node;

// A running scene of `count` nodes in groups of ten below layers, each node
// with a one-by-one listener that declines the touch, so that every touch
// walks every listener.
struct TouchScene {
    explicit TouchScene(int count) {
        view = tessel::GLViewImpl::createHeadless("touch bench", 64, 48);
        director = tessel::Director::getInstance();
        if (view) director->setGLView(view);
        scene = tessel::Scene::create();
        Node* layer = nullptr;
        for (int i = 0; i < count; ++i) {
            if (i % 10 == 0) {
                layer = Node::create();
                scene->addChild(layer, i % 3 - 1);
            }
            Node* node = Node::create();
            layer->addChild(node, i % 5 - 2);
            nodes.push_back(node);
            auto* listener = tessel::EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [](tessel::Touch*, tessel::Event*) { return false; };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        }
        director->runWithScene(scene);
        if (view) view->makeCurrent();
        director->mainLoop();  // enters the scene and draws it once
        touch();               // sorts the listeners once
    }
    ~TouchScene() {
        director->purgeDirector();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    void touch() {
        intptr_t id = 1;
        float x = 10, y = 10;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    tessel::GLViewImpl* view = nullptr;
    tessel::Director* director = nullptr;
    tessel::Scene* scene = nullptr;
    std::vector<Node*> nodes;
};

void BM_TouchSorted(benchmark::State& state) {
    TouchScene scene(static_cast<int>(state.range(0)));
    if (!scene.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    for (auto _ : state) scene.touch();
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TouchAfterReorder(benchmark::State& state) {
    TouchScene scene(static_cast<int>(state.range(0)));
    if (!scene.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    float z = 0;
    for (auto _ : state) {
        scene.nodes.front()->setGlobalZOrder(z = 1 - z);  // marks the order dirty
        scene.touch();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TouchSorted)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_TouchAfterReorder)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace
