/*
 * Tests PSBillboardChain and PSRibbonTrail. PSBillboardChain keeps a fixed ring of elements for
 * each of several chains and turns them into eye-facing vertex strips with 16-bit indices.
 * PSRibbonTrail gives each followed node a chain and grows that chain as the node moves. The third
 * and fourth constructor arguments are the elements per chain and the number of chains, and xs
 * reads a chain head-first by x. Trail tests add nodes, move them and then call update(dt), which
 * moves heads, adds elements per element length, and fades colours and widths on a shared clock.
 * Free chains are handed out from the back of the list, and added chains go in front.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "particle_renderer_test_support.h"
#include "tessel/particle3d/runtime/renderers/billboard_chain.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"
#include "tessel/scene/node.h"

namespace tessel::test {
namespace {

using ChainTest = ParticleRendererTest;
using Element = PSBillboardChain::Element;

// Builds an element at x on the plane z = -10, with width 2 and the given texture coordinate and
// colour.
Element at(float x, float texCoord = 0.0f, const Vec4& colour = Vec4(0.2f, 0.4f, 0.6f, 0.8f)) {
    return Element(Vec3(x, 0, -10), 2.0f, texCoord, colour, Quaternion::identity());
}

// The chain's elements from the head, by x.
std::vector<float> xs(const PSBillboardChain& chain, std::size_t c) {
    std::vector<float> out;
    // An empty chain's head is SEGMENT_EMPTY; the helper returns an empty list before reading the
    // element count.
    if (chain.getChainHead(c) == PSBillboardChain::SEGMENT_EMPTY) return out;
    for (std::size_t k = 0; k < chain.getNumChainElements(c); ++k) out.push_back(chain.getChainElement(c, k).position.x);
    return out;
}

TEST_F(ChainTest, RingBufferKeepsTheNewestElements) {
    PSBillboardChain chain("c", "", 3, 2);
    // Four adds into three slots drop the oldest element, 1.
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) chain.addChainElement(1, at(x));
    EXPECT_EQ(xs(chain, 1), (std::vector<float>{4, 3, 2}));
    EXPECT_TRUE(xs(chain, 0).empty());
    // Removal takes the tail, which is the oldest element.
    chain.removeChainElement(1);
    EXPECT_EQ(xs(chain, 1), (std::vector<float>{4, 3}));
    chain.removeChainElement(1);
    chain.removeChainElement(1);
    EXPECT_EQ(chain.getChainHead(1), PSBillboardChain::SEGMENT_EMPTY);
    chain.removeChainElement(1);  // empty: nothing
    EXPECT_EQ(chain.getChainHead(1), PSBillboardChain::SEGMENT_EMPTY);
}

// Zero is raised to one element, so a second add replaces the first, and chain 5 of a one-chain
// object is skipped.
TEST_F(ChainTest, ZeroElementsMeansOneAndChainsOutsideAreIgnored) {
    PSBillboardChain chain("c", "", 0, 1);
    EXPECT_EQ(chain.getMaxChainElements(), 1u);
    chain.addChainElement(0, at(1));
    chain.addChainElement(0, at(2));
    chain.addChainElement(5, at(3));
    EXPECT_EQ(xs(chain, 0), (std::vector<float>{2}));
    chain.setMaxChainElements(0);
    EXPECT_EQ(chain.getMaxChainElements(), 1u);
}

TEST_F(ChainTest, VerticesFaceTheEyeWithTexCoordsAndColours) {
    PSBillboardChain chain("c", "", 4, 2);
    // TCD_V puts each element's texture coordinate in v, with u at 0 and 1 across the band.
    chain.setTextureCoordDirection(PSBillboardChain::TCD_V);
    chain.addChainElement(0, at(0, 0.0f));
    chain.addChainElement(0, at(10, 0.5f));
    chain.addChainElement(1, at(20, 0.7f));  // a single element draws nothing
    chain.render(renderer(), Mat4::IDENTITY, nullptr);
    renderer()->render();
    const auto& v = chain.getVertices();
    // The vertex count is 2 vertices × 4 elements × 2 chains.
    ASSERT_EQ(v.size(), 16u);
    // Chain 0's head sits in slot 2, the older element in slot 3. The eye
    // is at the origin, the band at z = -10: its side is along y.
    EXPECT_FLOAT_EQ(v[4].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(v[5].uv.x, 1.0f);
    // v takes the head's texCoord of 0.5 and the older element's texCoord of 0.
    EXPECT_FLOAT_EQ(v[4].uv.y, 0.5f);
    EXPECT_FLOAT_EQ(v[6].uv.y, 0.0f);
    // The two sides of the head lie the element's width of 2 apart.
    EXPECT_FLOAT_EQ(std::abs(v[4].position.y - v[5].position.y), 2.0f);
    EXPECT_FLOAT_EQ(v[4].color.y, 0.4f);
    // Chain 1 starts at slot 4 and its lone element is in slot 3, so its vertex 14 stays at the
    // zero vector.
    const PSParticleVertex& single = v[2 * (4 + 3)];
    EXPECT_EQ(single.position, Vec3());
    const std::vector<uint16_t> first(chain.getIndices().begin(), chain.getIndices().begin() + 7);
    // The quad between vertex pairs 4–5 and 6–7 becomes triangles 4, 5, 6 and 5, 7, 6.
    EXPECT_EQ(first, (std::vector<uint16_t>{4, 5, 6, 5, 7, 6, 0}));

    // With vertex colours off, every vertex is white.
    chain.setUseVertexColours(false);
    chain.render(renderer(), Mat4::IDENTITY, nullptr);
    renderer()->render();
    for (const auto& vertex : chain.getVertices()) EXPECT_EQ(vertex.color, Vec4(1, 1, 1, 1));
}

// 2 × 1000 × 40 = 80,000 vertices exceed 65,536, and 65,536 / 2000 vertices per chain leaves room
// for 32 whole chains per batch.
TEST_F(ChainTest, ChainObjectsPastSixteenBitsDrawInBatches) {
    PSBillboardChain chain("c", "", 1000, 40);  // 80,000 vertices
    EXPECT_EQ(chain.chainsPerBatch(), 32u);
    // Chains 0 and 31 fall in the first batch, and chains 32 and 39 in the second; two elements
    // make one quad each.
    for (std::size_t c : {0, 31, 32, 39}) {
        chain.addChainElement(c, at(0));
        chain.addChainElement(c, at(5));
    }
    renderer()->clearDrawStats();
    chain.render(renderer(), Mat4::IDENTITY, nullptr);
    renderer()->render();
    EXPECT_EQ(chain.getDraw().getBatchCount(), 2u);
    EXPECT_EQ(renderer()->getDrawnBatches(), 2);
    const auto& indices = chain.getIndices();
    // Chain 31 is the last of the first batch, chain 32 the first of the second.
    EXPECT_EQ(indices[6], 2 * (31 * 1000 + 998));
    // The second batch's indices begin at 6 × 32,000, after room for the first batch's 32 × 1000
    // elements. They count vertices from that batch's first chain, so chain 32 acts as chain 0.
    EXPECT_EQ(indices[6 * 32000], 2 * 998);
    // Eight chains remain, needing 2 × 8 × 1000 vertices.
    EXPECT_EQ(chain.getDraw().getBatchVertexCapacity(1), 2 * 8 * 1000);
}

class TrailTest : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        node = Node::create();
        scene->addChild(node);
    }
    Node* node = nullptr;
};

TEST_F(TrailTest, ANewNodeStartsAsTwoCoincidentElementsAndShortMovesOnlyMoveTheHead) {
    PSRibbonTrail trail("t", "", 10, 2);  // element length 10
    // Free chains are handed out from the back, so the first node gets chain 0.
    EXPECT_EQ(trail.getFreeChains(), (std::vector<std::size_t>{1, 0}));
    node->setPosition3D(Vec3(3, 0, 0));
    trail.addNode(node);
    EXPECT_EQ(trail.getChainIndexForNode(node), 0u);
    // A new node gets two elements at its position.
    EXPECT_EQ(xs(trail, 0), (std::vector<float>{3, 3}));
    node->setPosition3D(Vec3(12, 0, 0));
    trail.update(0.1f);
    // A move of 9, under the element length of 10, only moves the head.
    EXPECT_EQ(xs(trail, 0), (std::vector<float>{12, 3}));
}

TEST_F(TrailTest, MovesAddAnElementPerElementLength) {
    struct Case {
        float move;
        std::size_t elements;
    };
    // Starting from two elements at 0, a move of 9 adds none, 25 adds two, and exactly 10 adds
    // one; the head always ends at the node.
    for (const Case& c : {Case{9.0f, 2}, Case{25.0f, 4}, Case{10.0f, 3}}) {
        SCOPED_TRACE(c.move);
        PSRibbonTrail trail("t", "", 10, 1);
        node->setPosition3D(Vec3(0, 0, 0));
        trail.addNode(node);
        node->setPosition3D(Vec3(c.move, 0, 0));
        // A dt of 0 still makes the head follow the node.
        trail.update(0.0f);
        EXPECT_EQ(trail.getNumChainElements(0), c.elements);
        EXPECT_FLOAT_EQ(trail.getChainElement(0, 0).position.x, c.move);
    }
}

TEST_F(TrailTest, AZeroLengthOrAFarJumpEndsTheStep) {
    PSRibbonTrail trail("t", "", 5, 1);
    // With a trail length of 0, the 7-unit move only moves the head.
    trail.setTrailLength(0.0f);
    trail.addNode(node);
    node->setPosition3D(Vec3(7, 0, 0));
    trail.update(0.1f);
    EXPECT_EQ(xs(trail, 0), (std::vector<float>{7, 0}));

    trail.setTrailLength(5.0f);  // element length 1
    // A move of a million at element length 1 would need a million elements, but the ring stops at
    // its 5, with the head at the node.
    node->setPosition3D(Vec3(1e6f, 0, 0));
    trail.update(0.1f);
    EXPECT_EQ(trail.getNumChainElements(0), 5u);
    EXPECT_FLOAT_EQ(trail.getChainElement(0, 0).position.x, 1e6f);
}

// The tail's red falls at 1 per second, while the head keeps its colour.
TEST_F(TrailTest, ColoursFadeOnlyWhenTheSharedClockPassedHalfASecond) {
    PSRibbonTrail trail("t", "", 10, 1);
    trail.setColourChange(0, Vec4(1, 0, 0, 0));
    trail.setInitialColour(0, Vec4(1, 1, 1, 1));
    trail.addNode(node);
    const auto tailRed = [&] { return trail.getChainElement(0, 1).color.x; };
    trail.update(0.3f);  // clock 0 -> 0.3
    trail.update(0.3f);  // clock 0.3 -> 0.6
    // The second call found the clock at 0.3 before adding its dt, so nothing faded; the clock is
    // checked before the call's dt is added.
    EXPECT_FLOAT_EQ(tailRed(), 1.0f);
    trail.update(0.2f);  // clock passed 0.5: fades by this call's 0.2, then 0.2
    EXPECT_FLOAT_EQ(tailRed(), 0.8f);
    EXPECT_FLOAT_EQ(trail.getChainElement(0, 0).color.x, 1.0f);  // not the head
    // The fade left the clock at 0.2, and adding 0.2 reaches only 0.4, so nothing fades.
    trail.update(0.2f);
    EXPECT_FLOAT_EQ(tailRed(), 0.8f);
}

TEST_F(TrailTest, RemovedNodesFreeTheirChain) {
    // Two chains serve three nodes, so the third node finds none free.
    PSRibbonTrail trail("t", "", 4, 2);
    Node* other = Node::create();
    trail.addNode(node);
    trail.addNode(other);
    trail.addNode(Node::create());  // no chain left: ignored
    EXPECT_EQ(trail.getNodeList().size(), 2u);
    trail.removeNode(node);
    // Removing the node returns chain 0 to the free list and empties it, while the other node
    // keeps chain 1.
    EXPECT_EQ(trail.getFreeChains(), (std::vector<std::size_t>{0}));
    EXPECT_EQ(trail.getChainHead(0), PSBillboardChain::SEGMENT_EMPTY);
    EXPECT_EQ(trail.getChainIndexForNode(other), 1u);
}

TEST_F(TrailTest, FadingRunsWhileAnyChainBelowTheCountChanges) {
    struct Step {
        const char* what;
        std::function<void(PSRibbonTrail&)> apply;
        bool fading;
    };
    const Vec4 none(0, 0, 0, 0);
    const Vec4 red(1, 0, 0, 0);
    // The trail has five chains. Each step's expected flag is whether any chain below the count
    // still has a nonzero colour or width change.
    PSRibbonTrail trail("t", "", 2, 5);
    const std::vector<Step> steps = {
        {"colour on chain 3", [&](PSRibbonTrail& t) { t.setColourChange(3, red); }, true},
        {"the same again", [&](PSRibbonTrail& t) { t.setColourChange(3, red); }, true},
        {"width on chain 1", [&](PSRibbonTrail& t) { t.setWidthChange(1, 2.0f); }, true},
        {"chain 3 back to none", [&](PSRibbonTrail& t) { t.setColourChange(3, none); }, true},
        {"chain 1 back to none", [&](PSRibbonTrail& t) { t.setWidthChange(1, 0.0f); }, false},
        {"a chain outside", [&](PSRibbonTrail& t) { t.setColourChange(7, red); }, false},
        {"colour and width on chain 4", [&](PSRibbonTrail& t) {
             t.setColourChange(4, red);
             t.setWidthChange(4, 1.0f);
         }, true},
        {"only its colour goes", [&](PSRibbonTrail& t) { t.setColourChange(4, none); }, true},
        {"chain 4 dropped", [&](PSRibbonTrail& t) { t.setNumberOfChains(3); }, false},
        {"chains added back start without change", [&](PSRibbonTrail& t) { t.setNumberOfChains(6); }, false},
        {"the new last chain", [&](PSRibbonTrail& t) { t.setColourChange(5, red); }, true},
    };
    // The steps run in order on one trail, each seeing the changes made by those before it.
    for (const Step& step : steps) {
        step.apply(trail);
        EXPECT_EQ(trail.isTimeUpdateNeeded(), step.fading) << step.what;
    }
}

// Making 100,000 chains and setting the changes of each in turn, as a
// renderer's preparation does, stays linear in the chain count: it took
// tens of seconds when each call looked at every chain, and seconds when
// each new chain was put in front of the free list on its own. The bound is
// loose, in processor time so that a busy machine does not fail it.
TEST_F(TrailTest, PreparingManyChainsStaysLinear) {
    constexpr std::size_t kChains = 100000;
    const std::clock_t start = std::clock();
    PSRibbonTrail trail("t", "", 1, kChains);
    ASSERT_EQ(trail.getNumberOfChains(), kChains);
    // Construction lists the free chains from the last one down to 0.
    EXPECT_EQ(trail.getFreeChains().front(), kChains - 1);
    EXPECT_EQ(trail.getFreeChains().back(), 0u);
    // Three passes run over every chain, and the last one sets no change.
    for (const Vec4& change : {Vec4(0, 0, 0, 0), Vec4(0.5f, 0.5f, 0.5f, 0.5f), Vec4(0, 0, 0, 0)}) {
        for (std::size_t i = 0; i < kChains; ++i) {
            trail.setColourChange(i, change);
            trail.setWidthChange(i, 0.0f);
        }
    }
    // The 600,000 calls must take under a second of processor time.
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 1.0);
    // The last pass cleared every change, so no fading runs.
    EXPECT_FALSE(trail.isTimeUpdateNeeded());

    // Added chains go in front of those still free, the last one first.
    PSRibbonTrail small("s", "", 2, 2);
    small.addNode(node);
    small.setNumberOfChains(4);
    // The node took chain 0, leaving {1}; chains 3 and 2 then go in front of it.
    EXPECT_EQ(small.getFreeChains(), (std::vector<std::size_t>{3, 2, 1}));
}

}  // namespace
}  // namespace tessel::test
