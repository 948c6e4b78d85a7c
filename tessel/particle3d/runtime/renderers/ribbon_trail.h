#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tessel/particle3d/runtime/renderers/billboard_chain.h"

namespace tessel {

class Node;

// Chains that follow scene nodes: each tracked node drags one chain behind
// it, a new element every element length (trail length / elements), and
// the trail may fade in colour and width over time.
class PSRibbonTrail : public PSBillboardChain {
public:
    PSRibbonTrail(const std::string& name, const std::string& textureFile = "", std::size_t maxElements = 20,
                  std::size_t numberOfChains = 1, bool useTextureCoords = true, bool useVertexColours = true);
    ~PSRibbonTrail() override = default;

    void setMaxChainElements(std::size_t maxElements) override;
    void setNumberOfChains(std::size_t numChains) override;
    void clearChain(std::size_t chainIndex) override;

    // Takes a free chain for the node (nothing when none is free or the
    // node is tracked already); the trail starts as two elements at it.
    virtual void addNode(Node* node);
    virtual void removeNode(Node* node);
    // The node's chain; SIZE_MAX for a node that is not tracked.
    virtual std::size_t getChainIndexForNode(const Node* node) const;
    virtual void setTrailLength(float length);
    virtual float getTrailLength() const { return _trailLength; }
    float getElementLength() const { return _elemLength; }
    virtual void setInitialColour(std::size_t chainIndex, const Vec4& colour);
    virtual void setInitialColour(std::size_t chainIndex, float r, float g, float b, float a = 1.0f);
    virtual Vec4 getInitialColour(std::size_t chainIndex) const;
    virtual void setColourChange(std::size_t chainIndex, const Vec4& valuePerSecond);
    virtual void setInitialWidth(std::size_t chainIndex, float width);
    virtual float getInitialWidth(std::size_t chainIndex) const;
    virtual void setWidthChange(std::size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(std::size_t chainIndex) const;
    virtual void setColourChange(std::size_t chainIndex, float r, float g, float b, float a);
    virtual Vec4 getColourChange(std::size_t chainIndex) const;

    // Follows the tracked nodes; fades the trails when a change is set.
    void update(float deltaTime);

    // Tracked positions are mapped into this node's space (null: unmapped).
    void setParentNode(Node* node) { _parentNode = node; }
    Node* getParentNode() const { return _parentNode; }
    const std::vector<Node*>& getNodeList() const { return _nodeList; }
    const std::vector<std::size_t>& getFreeChains() const { return _freeChains; }
    // Whether some chain has a colour or width change, so the trails fade.
    bool isTimeUpdateNeeded() const { return _needTimeUpdate; }
    // The fading clock shared by every trail; tests start it from zero.
    static void resetSharedFadeClock();

protected:
    void updateTrail(std::size_t chainIndex, const Node* node);
    void resetTrail(std::size_t chainIndex, const Node* node);
    void resetAllTrails();
    void timeUpdate(float time);
    Vec3 trackedPosition(const Node* node) const;
    bool chainChanges(std::size_t chainIndex) const;
    // Stores a chain's changes and keeps the count of changing chains, so
    // that setting every chain in turn stays linear in the chain count.
    void setChanges(std::size_t chainIndex, const Vec4& colourPerSecond, float widthPerSecond);

    std::vector<Node*> _nodeList;  // not retained
    std::vector<std::size_t> _nodeToChainSegment;
    std::vector<std::size_t> _freeChains;
    std::map<const Node*, std::size_t> _nodeToSegMap;
    float _trailLength = 100.0f;
    float _elemLength = 0.0f;
    float _squaredElemLength = 0.0f;
    std::vector<Vec4> _initialColour;
    std::vector<Vec4> _deltaColour;
    std::vector<float> _initialWidth;
    std::vector<float> _deltaWidth;
    Node* _parentNode = nullptr;
    std::size_t _changingChains = 0;  // chains with a non-zero colour or width change
    bool _needTimeUpdate = false;
};

}  // namespace tessel
