#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/vec4.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"

namespace tessel {

class Node;
class PSParticleSystem3D;

// One particle's trail: a hidden node the trail follows.
class PSRibbonTrailVisualData : public Ref {
public:
    PSRibbonTrailVisualData(Node* node, PSRibbonTrail* ribbonTrail, std::size_t index)
        : trailNode(node), trail(ribbonTrail), index(index) {}
    // Adds the node to the trail or takes it off.
    virtual void setVisible(bool visible);

    Node* trailNode;  // a child of the renderer's node
    bool addedToTrail = false;
    PSRibbonTrail* trail;
    std::size_t index;
};

// Gives every particle a trail behind it.
class PSRibbonTrailRender : public PSRender, public PSListener {
public:
    static constexpr float kDefaultLength = 400.0f;
    static constexpr float kDefaultWidth = 5.0f;

    static PSRibbonTrailRender* create(const std::string& textureFile = "");
    ~PSRibbonTrailRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    // Length and widths of a prepared trail follow the scale.
    void setRendererScale(const Vec3& scale) override;
    void prepare() override;
    // A copy of an emitted technique, pooled when its carrier expires, keeps
    // its trail, nodes and records for its next life and only hides them.
    void unPrepare() override;
    void updateRender(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    PSRender* clone() override;
    void copyAttributesTo(PSRender* render) override;
    void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* technique, PSParticle3D* particle) override;

    void setUseVertexColors(bool use) { _useVertexColours = use; }
    bool isUseVertexColors() const { return _useVertexColours; }
    void setMaxChainElements(std::size_t maxElements) { _maxChainElements = maxElements; }
    std::size_t getMaxChainElements() const { return _maxChainElements; }
    void setTrailLength(float length);
    float getTrailLength() const { return _trailLength; }
    void setTrailWidth(float width);
    float getTrailWidth() const { return _trailWidth; }
    void setRandomInitialColor(bool random) { _randomInitialColour = random; }
    bool isRandomInitialColor() const { return _randomInitialColour; }
    void setInitialColor(const Vec4& colour) { _initialColour = colour; }
    const Vec4& getInitialColor() const { return _initialColour; }
    void setColorChange(const Vec4& change) { _colourChange = change; }
    const Vec4& getColorChange() const { return _colourChange; }

    const std::string& getTextureFile() const { return _texFile; }
    PSRibbonTrail* getTrail() const { return _trail.get(); }
    Node* getChildNode() const { return _childNode; }
    const std::vector<PSRibbonTrailVisualData*>& getAllVisualData() const { return _allVisualData; }
    const std::vector<PSRibbonTrailVisualData*>& getVisualDataPool() const { return _visualDataPool; }

protected:
    PSRibbonTrailRender();

private:
    float scaledLength() const;
    float scaledWidth() const;
    // A particle of the frame: takes a record and moves its node there.
    void placeTrail(PSParticle3D* particle);
    // Takes every trail off and every record back; the particles keep none.
    void hideTrails(PSParticleSystem3D* technique);
    // Deletes the trail, the records and the nodes.
    void releaseTrail();

    std::vector<PSRibbonTrailVisualData*> _allVisualData;
    std::vector<PSRibbonTrailVisualData*> _visualDataPool;
    std::size_t _quota = 0;
    std::unique_ptr<PSRibbonTrail> _trail;
    std::string _ribbonTrailName;
    bool _useVertexColours = true;
    std::size_t _maxChainElements = 10;
    float _trailLength = kDefaultLength;
    float _trailWidth = kDefaultWidth;
    bool _randomInitialColour = true;
    bool _lengthSet = false;
    bool _widthSet = false;
    Vec4 _initialColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _colourChange{0.5f, 0.5f, 0.5f, 0.5f};
    // Carries the trail nodes; retained while it exists.
    Node* _childNode = nullptr;
    std::string _texFile;
};

}  // namespace tessel
