// Many nodes each running a sequence of a move, a fade and a callback,
// stepped frame by frame through the action manager.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/content/action_property_move.h"
#include "tessel/core/action_manager.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/scene/node.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kFrames = 600;
constexpr float kFrameTime = 1.0f / 60.0f;

// 600 frames of 1/60 s: the move and the fade fill almost all of it and the
// callback runs near the end, so every frame steps every sequence.
void BM_SequencesOver600Frames(benchmark::State& state) {
    tessel::Director* director = tessel::Director::getInstance();
    tessel::ActionManager* manager = director->getActionManager();
    tessel::AutoreleasePool* pool = tessel::AutoreleasePoolStack::getInstance()->getCurrentPool();
    std::vector<tessel::Node*> nodes;
    nodes.reserve(kNodes);
    long finished = 0;

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kNodes; ++i) {
            tessel::Node* node = tessel::Node::create();
            node->retain();
            nodes.push_back(node);
            auto* sequence = tessel::Sequence::create(
                tessel::MoveBy::create(5.0f, tessel::Vec3(100.0f, 50.0f, 0.0f)),
                tessel::FadeTo::create(4.9f, 0),
                tessel::CallFuncN::create([&finished](tessel::Node*) { ++finished; }), nullptr);
            manager->addAction(sequence, node, false);
        }
        pool->clear();
        state.ResumeTiming();

        for (int frame = 0; frame < kFrames; ++frame) manager->update(kFrameTime);

        state.PauseTiming();
        for (tessel::Node* node : nodes) node->release();
        nodes.clear();
        state.ResumeTiming();
    }
    if (finished != static_cast<long>(state.iterations()) * kNodes) state.SkipWithError("a callback did not run");
    state.SetItemsProcessed(state.iterations() * kNodes * kFrames);
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    director->purgeDirector();
    pool->clear();
    tessel::AutoreleasePoolStack::destroyInstance();
}
BENCHMARK(BM_SequencesOver600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
