// Billboard chains and ribbon trails driven by operations decoded from the
// input: the counts, element adds, removes, updates and clears, node adds,
// removes and moves, trail updates and draws, on a headless director.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

#include "headless_director.h"
#include "tessel/particle3d/runtime/renderers/billboard_chain.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/node.h"

namespace {

using namespace tessel;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool done() const { return _at >= _size; }
    uint8_t u8() { return _at < _size ? _data[_at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    float small() { return static_cast<float>(static_cast<int8_t>(u8())); }
    float wide() { return static_cast<float>(static_cast<int16_t>(u16())); }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

PSBillboardChain::Element element(Reader& in) {
    return PSBillboardChain::Element(Vec3(in.small(), in.small(), in.small()), in.small(), in.small() / 16.0f,
                                     Vec4(in.u8() / 255.0f, in.u8() / 255.0f, 1.0f, 1.0f), Quaternion::identity());
}

// Draws are the slow operation; a few per input are enough.
constexpr int kMaxDraws = 4;

}  // namespace

// The GL context is made once before the first input, so that its start-up
// does not count against an input's time.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Mesa's interpreting rasterizer, as the 3D sprite harness uses: the JIT
    // one's first draws take seconds on a busy machine and its threads held
    // up the per-input time limit.
    setenv("GALLIUM_DRIVER", "softpipe", 0);
    fuzzsupport::ensureHeadlessDirector();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    Reader in(data, size);
    const bool trailKind = in.u8() & 1;
    const size_t maxElements = in.u16();
    const size_t chains = in.u16();
    std::vector<Node*> nodes;
    for (int i = 0; i < 8; ++i) {
        Node* node = Node::create();
        node->retain();
        nodes.push_back(node);
    }
    {
        std::unique_ptr<PSBillboardChain> chain;
        PSRibbonTrail* trail = nullptr;
        if (trailKind) {
            trail = new PSRibbonTrail("fuzz", "", maxElements, chains);
            chain.reset(trail);
        } else {
            chain = std::make_unique<PSBillboardChain>("fuzz", "", maxElements, chains);
        }
        Renderer* renderer = Director::getInstance()->getRenderer();
        int draws = 0;
        while (!in.done()) {
            const uint8_t op = in.u8();
            switch (op % 16) {
                case 0: { const size_t c = in.u16(); chain->addChainElement(c, element(in)); break; }
                case 1: chain->removeChainElement(in.u16()); break;
                case 2: { const size_t c = in.u16(); const size_t k = in.u16(); chain->updateChainElement(c, k, element(in)); break; }
                case 3: chain->clearChain(in.u16()); break;
                case 4: chain->clearAllChains(); break;
                case 5: chain->setMaxChainElements(in.u16()); break;
                case 6: chain->setNumberOfChains(in.u16()); break;
                case 7:
                    if (draws++ < kMaxDraws) {
                        chain->render(renderer, Mat4::IDENTITY, nullptr);
                        renderer->render();
                    }
                    break;
                case 8: chain->setTextureCoordDirection(in.u8() & 1); break;
                case 9: chain->setUseVertexColours(in.u8() & 1); break;
                case 10: { const float a = in.small(); chain->setOtherTextureCoordRange(a, in.small()); break; }
                default:
                    if (!trail) break;
                    switch (op % 16) {
                        case 11: trail->addNode(nodes[in.u8() % nodes.size()]); break;
                        case 12: trail->removeNode(nodes[in.u8() % nodes.size()]); break;
                        case 13: {
                            Node* node = nodes[in.u8() % nodes.size()];
                            node->setPosition3D(Vec3(in.wide(), in.wide(), in.wide()));
                            break;
                        }
                        case 14: trail->update(in.u8() / 64.0f); break;
                        default: {
                            const size_t c = in.u16();
                            trail->setTrailLength(in.wide());
                            trail->setColourChange(c, Vec4(in.small(), in.small(), in.small(), in.small()));
                            trail->setWidthChange(c, in.small());
                            break;
                        }
                    }
            }
        }
    }
    for (Node* node : nodes) node->release();
    fuzzsupport::endOfInput();
    return 0;
}
