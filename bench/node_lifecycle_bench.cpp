// Cost of a subtree leaving and entering the running scene: a layer of
// `count` nodes (a tenth of them with four children of their own) taken out
// of a running parent and put back, so that every node exits, is cleaned up
// and enters again; and the same layer emptied with removeAllChildren and
// refilled.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/scene/node.h"

namespace {

using tessel::Node;

struct Stage {
    explicit Stage(int count) {
        root = Node::create();
        root->retain();
        root->onEnter();
        root->onEnterTransitionFinished();
        layer = Node::create();
        layer->retain();
        for (int i = 0; i < count; ++i) {
            Node* node = Node::create();
            node->retain();
            if (i % 10 == 0) {
                for (int j = 0; j < 4; ++j) node->addChild(Node::create());
            }
            children.push_back(node);
            layer->addChild(node);
        }
        root->addChild(layer);
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    ~Stage() {
        root->onExit();
        for (Node* node : children) node->release();
        layer->release();
        root->release();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    Node* root = nullptr;
    Node* layer = nullptr;
    std::vector<Node*> children;
};

void BM_SubtreeLeavesAndEnters(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.layer->removeFromParentAndCleanup(true);
        stage.root->addChild(stage.layer);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RemoveAllChildrenAndRefill(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stage.layer->removeAllChildren();
        for (Node* node : stage.children) stage.layer->addChild(node);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SubtreeLeavesAndEnters)->Arg(100)->Arg(1000);
BENCHMARK(BM_RemoveAllChildrenAndRefill)->Arg(100)->Arg(1000);

}  // namespace
