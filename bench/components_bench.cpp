// Cost of a node's components: `count` components added to a node and
// removed again, one by one by name or all at once, each getting its enter
// and exit calls; and one frame's update handed to every component.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/scene/component.h"
#include "tessel/scene/node.h"

namespace {

using tessel::Component;
using tessel::Node;

// A component with a little work in each call, as a game's would have.
class CountingComponent : public Component {
public:
    static CountingComponent* make(const std::string& name) {
        auto* component = new CountingComponent();
        component->init();
        component->setName(name);
        return component;  // owned by the stage
    }
    void onEnter() override { ++calls; }
    void onExit() override { ++calls; }
    void update(float delta) override { elapsed += delta; }

    long calls = 0;
    float elapsed = 0.0f;
};

struct Stage {
    explicit Stage(int count) {
        owner = Node::create();
        owner->retain();
        for (int i = 0; i < count; ++i) {
            components.push_back(CountingComponent::make("component-" + std::to_string(i)));
        }
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    ~Stage() {
        owner->removeAllComponents();
        owner->release();
        for (CountingComponent* component : components) component->release();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    void addAll() {
        for (CountingComponent* component : components) owner->addComponent(component);
    }

    Node* owner = nullptr;
    std::vector<CountingComponent*> components;
};

void BM_ComponentsAddedAndRemovedByName(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.addAll();
        for (CountingComponent* component : stage.components) stage.owner->removeComponent(component->getName());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComponentsAddedAndRemovedAll(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.addAll();
        stage.owner->removeAllComponents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComponentsUpdated(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    stage.addAll();
    for (auto _ : state) stage.owner->update(1.0f / 60.0f);
    benchmark::DoNotOptimize(stage.components.front()->elapsed);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ComponentsAddedAndRemovedByName)->Arg(8)->Arg(100);
BENCHMARK(BM_ComponentsAddedAndRemovedAll)->Arg(8)->Arg(100);
BENCHMARK(BM_ComponentsUpdated)->Arg(8)->Arg(100);

}  // namespace
