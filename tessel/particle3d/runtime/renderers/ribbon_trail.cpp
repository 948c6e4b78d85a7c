/*
 * Draws ribbon trails behind moving scene nodes, one billboard chain per tracked node. addNode
 * takes a chain from the _freeChains stack, where the back is next, and removeNode returns it.
 * _nodeList and _nodeToChainSegment are parallel vectors, and _nodeToSegMap maps each node to the
 * same chain. Each update first fades elements when the shared clock allows, then extends every
 * tracked chain toward its node's position in steps of one element length. Each chain is a ring of
 * _maxElementsPerChain elements from seg.start, indexed by head and tail. _changingChains counts
 * the chains with a nonzero colour or width delta, and _needTimeUpdate follows it.
 */
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"

#include <algorithm>
#include <cmath>

#include "tessel/scene/node.h"

namespace tessel {

namespace {

// One clock for all trails: fading runs on the calls where it passed half
// a second.
float s_fadeClock = 0.0f;

}  // namespace

// Sets the clock that every trail's update reads and resets back to zero.
void PSRibbonTrail::resetSharedFadeClock() { s_fadeClock = 0.0f; }

PSRibbonTrail::PSRibbonTrail(const std::string& name, const std::string& textureFile, std::size_t maxElements,
                             std::size_t numberOfChains, bool useTextureCoords, bool useVertexColours)
    : PSBillboardChain(name, textureFile, maxElements, 0, useTextureCoords, useVertexColours, true) {
    // Must precede setNumberOfChains, which reapplies _trailLength.
    setTrailLength(100.0f);
    setNumberOfChains(numberOfChains);
    setTextureCoordDirection(TCD_V);
}

void PSRibbonTrail::setNumberOfChains(std::size_t numChains) {
    const std::size_t old = _chainCount;
    PSBillboardChain::setNumberOfChains(numChains);
    // The base may set _chainCount to something other than numChains, so its value is read back.
    const std::size_t count = _chainCount;
    // New chains start white, width 10, with no colour or width change.
    _initialColour.resize(count, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    _deltaColour.resize(count, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    _initialWidth.resize(count, 10.0f);
    _deltaWidth.resize(count, 0.0f);
    // New chains start without changes; dropped ones may have had some.
    _changingChains = 0;
    // Recounted from scratch so the counter matches the chains that remain.
    for (std::size_t i = 0; i < count; ++i) _changingChains += chainChanges(i) ? 1 : 0;
    _needTimeUpdate = _changingChains > 0;
    // On shrink, free entries naming dropped chains are removed.
    if (count < old) {
        _freeChains.erase(std::remove_if(_freeChains.begin(), _freeChains.end(),
                                         [count](std::size_t chain) { return chain >= count; }),
                          _freeChains.end());
    } else {
        // The new chains go to the front, the last one first, all in one move.
        const std::size_t added = count - old;
        _freeChains.insert(_freeChains.begin(), added, 0);
        // Going from 2 to 5 chains puts 4, 3, 2 at the front. Since addNode pops from the back,
        // the older free chains are handed out first, then 2, 3, 4.
        for (std::size_t k = 0; k < added; ++k) _freeChains[k] = count - 1 - k;
    }
    // Any max elements change may have moved the element length.
    setTrailLength(_trailLength);
    // Reseeds every tracked node's chain after the base rebuilt the chain storage.
    resetAllTrails();
}

void PSRibbonTrail::setMaxChainElements(std::size_t maxElements) {
    PSBillboardChain::setMaxChainElements(maxElements);
    setTrailLength(_trailLength);
    resetAllTrails();
}

void PSRibbonTrail::setTrailLength(float length) {
    _trailLength = length;
    // For example, a length of 100 over 20 elements gives 5, with a squared length of 25.
    _elemLength = _trailLength / static_cast<float>(_maxElementsPerChain);
    _squaredElemLength = _elemLength * _elemLength;
}

void PSRibbonTrail::clearChain(std::size_t chainIndex) {
    // The chain is reseeded from its node right away, so a tracked chain never stays empty.
    PSBillboardChain::clearChain(chainIndex);
    for (std::size_t i = 0; i < _nodeList.size(); ++i) {
        if (_nodeToChainSegment[i] == chainIndex) {
            resetTrail(chainIndex, _nodeList[i]);
            break;
        }
    }
}

void PSRibbonTrail::addNode(Node* node) {
    // Null nodes, nodes already tracked and calls with no free chain are ignored.
    if (!node || _freeChains.empty() || _nodeToSegMap.count(node)) return;
    const std::size_t chain = _freeChains.back();
    _freeChains.pop_back();
    _nodeToChainSegment.push_back(chain);
    _nodeToSegMap[node] = chain;
    resetTrail(chain, node);
    _nodeList.push_back(node);
}

void PSRibbonTrail::removeNode(Node* node) {
    auto it = std::find(_nodeList.begin(), _nodeList.end(), node);
    if (it == _nodeList.end()) return;
    const auto index = static_cast<std::size_t>(it - _nodeList.begin());
    const std::size_t chain = _nodeToChainSegment[index];
    // The base clearChain is used because this class's override would reseed the chain from the
    // node being removed.
    PSBillboardChain::clearChain(chain);
    _freeChains.push_back(chain);
    _nodeList.erase(it);
    _nodeToChainSegment.erase(_nodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(index));
    _nodeToSegMap.erase(node);
}

std::size_t PSRibbonTrail::getChainIndexForNode(const Node* node) const {
    auto it = _nodeToSegMap.find(node);
    // SIZE_MAX marks a node that is not tracked.
    return it == _nodeToSegMap.end() ? SIZE_MAX : it->second;
}

void PSRibbonTrail::setInitialColour(std::size_t chainIndex, const Vec4& colour) {
    if (chainIndex < _initialColour.size()) _initialColour[chainIndex] = colour;
}

void PSRibbonTrail::setInitialColour(std::size_t chainIndex, float r, float g, float b, float a) {
    setInitialColour(chainIndex, Vec4(r, g, b, a));
}

Vec4 PSRibbonTrail::getInitialColour(std::size_t chainIndex) const {
    return chainIndex < _initialColour.size() ? _initialColour[chainIndex] : Vec4();
}

bool PSRibbonTrail::chainChanges(std::size_t chainIndex) const {
    const Vec4& c = _deltaColour[chainIndex];
    // A chain changes when its width delta or any colour component delta is nonzero.
    return _deltaWidth[chainIndex] != 0.0f || c.x != 0.0f || c.y != 0.0f || c.z != 0.0f || c.w != 0.0f;
}

void PSRibbonTrail::setChanges(std::size_t chainIndex, const Vec4& colourPerSecond, float widthPerSecond) {
    if (chainIndex >= _chainCount) return;
    const bool before = chainChanges(chainIndex);
    _deltaColour[chainIndex] = colourPerSecond;
    _deltaWidth[chainIndex] = widthPerSecond;
    const bool after = chainChanges(chainIndex);
    // The counter moves only when the state flips, so repeated sets never count a chain twice.
    if (after && !before) ++_changingChains;
    if (before && !after) --_changingChains;
    _needTimeUpdate = _changingChains > 0;
}

void PSRibbonTrail::setColourChange(std::size_t chainIndex, const Vec4& valuePerSecond) {
    // Keeps the chain's current width change.
    if (chainIndex < _chainCount) setChanges(chainIndex, valuePerSecond, _deltaWidth[chainIndex]);
}

void PSRibbonTrail::setColourChange(std::size_t chainIndex, float r, float g, float b, float a) {
    setColourChange(chainIndex, Vec4(r, g, b, a));
}

Vec4 PSRibbonTrail::getColourChange(std::size_t chainIndex) const {
    return chainIndex < _deltaColour.size() ? _deltaColour[chainIndex] : Vec4();
}

void PSRibbonTrail::setInitialWidth(std::size_t chainIndex, float width) {
    if (chainIndex < _initialWidth.size()) _initialWidth[chainIndex] = width;
}

float PSRibbonTrail::getInitialWidth(std::size_t chainIndex) const {
    return chainIndex < _initialWidth.size() ? _initialWidth[chainIndex] : 0.0f;
}

void PSRibbonTrail::setWidthChange(std::size_t chainIndex, float widthDeltaPerSecond) {
    // Keeps the chain's current colour change.
    if (chainIndex < _chainCount) setChanges(chainIndex, _deltaColour[chainIndex], widthDeltaPerSecond);
}

float PSRibbonTrail::getWidthChange(std::size_t chainIndex) const {
    return chainIndex < _deltaWidth.size() ? _deltaWidth[chainIndex] : 0.0f;
}

Vec3 PSRibbonTrail::trackedPosition(const Node* node) const {
    Vec3 position = node->getPosition3D();
    if (_parentNode) {
        // The node's position is mapped into the parent's space with w = 1, so the parent's
        // translation applies.
        _parentNode->getWorldToNodeTransform().transformVector(position.x, position.y, position.z, 1.0f, &position);
    }
    return position;
}

void PSRibbonTrail::resetTrail(std::size_t chainIndex, const Node* node) {
    if (chainIndex >= _chainCount) return;
    PSBillboardChain::clearChain(chainIndex);
    const Element element(trackedPosition(node), _initialWidth[chainIndex], 0.0f, _initialColour[chainIndex],
                          node->getRotationQuat());
    // Two identical elements give a zero-length head segment for updateTrail to stretch.
    addChainElement(chainIndex, element);
    addChainElement(chainIndex, element);
}

void PSRibbonTrail::resetAllTrails() {
    for (std::size_t i = 0; i < _nodeList.size(); ++i) resetTrail(_nodeToChainSegment[i], _nodeList[i]);
}

void PSRibbonTrail::updateTrail(std::size_t chainIndex, const Node* node) {
    if (chainIndex >= _chainCount) return;
    const ChainSegment& seg = _chainSegmentList[chainIndex];
    // Chains with no elements are skipped.
    if (seg.head == SEGMENT_EMPTY) return;
    const Vec3 target = trackedPosition(node);
    // However far the node jumped, one step adds at most a chain's worth of
    // elements; with no positive element length it only moves the head.
    std::size_t added = 0;
    for (bool done = false; !done;) {
        // The element just behind the head, wrapping in the ring.
        const std::size_t next = (seg.head + 1) % _maxElementsPerChain;
        Element& headElement = _chainElementList[seg.start + seg.head];
        const Vec3 nextPosition = _chainElementList[seg.start + next].position;
        Vec3 d = target - nextPosition;
        const float squared = d.lengthSquared();
        // With element length 5, the element behind at the origin, and a target at (12,0,0), the
        // head goes to (5,0,0) and a new head is added at 12. The next pass puts that head at
        // (10,0,0) and adds one at 12. The remaining 2 ≤ 5 ends the loop.
        if (_elemLength > 0.0f && added < _maxElementsPerChain && squared >= _squaredElemLength) {
            headElement.position = nextPosition + d * (_elemLength / std::sqrt(squared));
            const std::size_t oldHead = seg.head;
            addChainElement(chainIndex, Element(target, _initialWidth[chainIndex], 0.0f, _initialColour[chainIndex],
                                                node->getRotationQuat()));
            ++added;
            // Distance from the placed head to the target, which decides whether another step is
            // needed.
            d = target - _chainElementList[seg.start + oldHead].position;
            if (d.lengthSquared() <= _squaredElemLength) done = true;
        } else {
            // Closer than one element length, or out of steps: the head simply follows the node.
            headElement.position = target;
            done = true;
        }
        // A full chain pulls its tail in, so that head and tail segments
        // together stay one element length.
        if ((seg.tail + 1) % _maxElementsPerChain == seg.head) {
            // The element before the tail, where index 0 wraps to the last slot.
            const std::size_t pre = seg.tail == 0 ? _maxElementsPerChain - 1 : seg.tail - 1;
            Element& tailElement = _chainElementList[seg.start + seg.tail];
            const Vec3 v = tailElement.position - _chainElementList[seg.start + pre].position;
            const float length = v.length();
            // A zero-length tail segment has no direction to scale.
            if (length > 1e-6f) {
                tailElement.position =
                    _chainElementList[seg.start + pre].position + v * ((_elemLength - d.length()) / length);
            }
        }
    }
    // The moved elements must be rebuilt into vertices.
    _vertexContentDirty = true;
}

void PSRibbonTrail::timeUpdate(float time) {
    for (std::size_t c = 0; c < _chainCount; ++c) {
        const ChainSegment& seg = _chainSegmentList[c];
        // A chain whose head and tail coincide has only its head, which is never faded.
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        // Starts past the head, so the newest element keeps its initial width and colour.
        for (std::size_t e = (seg.head + 1) % _maxElementsPerChain;; e = (e + 1) % _maxElementsPerChain) {
            Element& element = _chainElementList[seg.start + e];
            // Widths never drop below 0, and colour components stay within 0..1. A positive delta
            // fades.
            element.width = std::max(element.width - _deltaWidth[c] * time, 0.0f);
            const Vec4& delta = _deltaColour[c];
            element.color = Vec4(std::clamp(element.color.x - delta.x * time, 0.0f, 1.0f),
                                 std::clamp(element.color.y - delta.y * time, 0.0f, 1.0f),
                                 std::clamp(element.color.z - delta.z * time, 0.0f, 1.0f),
                                 std::clamp(element.color.w - delta.w * time, 0.0f, 1.0f));
            if (e == seg.tail) break;
        }
    }
}

void PSRibbonTrail::update(float deltaTime) {
    if (_needTimeUpdate) {
        // Fading runs only once the clock passed 0.5, and timeUpdate then gets just this call's
        // deltaTime, not the time accumulated.
        if (s_fadeClock > 0.5f) {
            timeUpdate(deltaTime);
            s_fadeClock = 0.0f;
        }
        // Each trail's update adds its own deltaTime, so with several trails the clock advances
        // once per trail per frame.
        s_fadeClock += deltaTime;
    }
    // Each tracked node drags its own chain to its current position.
    for (const auto& entry : _nodeToSegMap) updateTrail(entry.second, entry.first);
}

}  // namespace tessel
