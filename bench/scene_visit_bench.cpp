// Cost of the per-frame walk of a node tree: with nothing changed, with the
// root moved (every model-view recomputed from cached local matrices), and
// with every node moved (every local matrix rebuilt too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/math/mat4.h"
#include "tessel/scene/node.h"

namespace {

using tessel::Node;

// A tree of `count` nodes of mixed depth: each node hangs below either one
// of the last few added (growing chains) or any node at all (bushy parts),
// as a deterministic generator picks; about a tenth sit below zero z.
struct Tree {
    explicit Tree(int count) {
        root = Node::create();
        root->retain();
        nodes.push_back(root);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 1; i < count; ++i) {
            Node* node = Node::create();
            node->setPosition(static_cast<float>(next() % 100), static_cast<float>(next() % 100));
            node->setAnchorPoint(tessel::Vec2(0.5f, 0.5f));
            node->setContentSize(tessel::Size(10, 10));
            node->setRotation(static_cast<float>(next() % 360));
            std::size_t window = next() % 2 ? nodes.size() : std::min<std::size_t>(nodes.size(), 8);
            Node* parent = nodes[nodes.size() - 1 - next() % window];
            parent->addChild(node, next() % 10 == 0 ? -1 : 0);
            nodes.push_back(node);
        }
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        visit();  // sorts and computes everything once
    }
    ~Tree() { root->release(); }
    void visit() { root->visit(renderer, identity, 0); }

    Node* root = nullptr;
    std::vector<Node*> nodes;
    tessel::Renderer* renderer = tessel::Director::getInstance()->getRenderer();
    tessel::Mat4 identity;
};

void BM_VisitClean(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) tree.visit();
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VisitRootMoved(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        tree.root->setPositionX(x += 1.0f);
        tree.visit();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VisitAllMoved(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    float offset = 0;
    for (auto _ : state) {
        offset += 1.0f;
        for (Node* node : tree.nodes) node->setPositionY(offset);
        tree.visit();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VisitClean)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_VisitRootMoved)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_VisitAllMoved)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
