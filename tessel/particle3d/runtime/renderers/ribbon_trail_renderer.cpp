/*
 * Gives each particle of a technique its own chain in one shared ribbon trail. Preparation hangs a
 * carrier node under the technique's scene parent and makes a trail with one chain per quota slot.
 * For each chain it also makes a hidden child node and a record, and every record starts in a
 * pool. Each render hands a pooled record to every live particle that has none, moves that
 * record's node to the particle and adds the node to the trail. Expiry takes the node off again,
 * and unPrepare either hides everything, for pooled emitted copies, or frees all of it.
 */
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"

#include <new>
#include <sstream>

#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"
#include "tessel/scene/node.h"

namespace tessel {

namespace {

// Every particle of the technique's pools, live and free.
template <typename Visit>
void forEachParticle(PSParticleSystem3D* technique, Visit visit) {
    // Both lists are walked, so that clearing links also reaches particles that are free now but
    // may be emitted again.
    const auto lists = [&](ParticlePool& pool) {
        for (Particle3D* p : pool.getActiveDataList()) visit(static_cast<PSParticle3D*>(p));
        for (Particle3D* p : pool.getUnActiveDataList()) visit(static_cast<PSParticle3D*>(p));
    };
    lists(technique->getParticlePool());
    for (auto& entry : technique->getEmittedEmitterPool()) lists(entry.second);
    for (auto& entry : technique->getEmittedTechniquePool()) lists(entry.second);
}

}  // namespace

// addedToTrail keeps the calls paired: showing a record that is already shown, or hiding a hidden
// one, does nothing, so placeTrail can call this every frame.
void PSRibbonTrailVisualData::setVisible(bool visible) {
    if (visible && !addedToTrail) {
        trail->addNode(trailNode);
        addedToTrail = true;
    } else if (!visible && addedToTrail) {
        trail->removeNode(trailNode);
        addedToTrail = false;
    }
}

PSRibbonTrailRender::PSRibbonTrailRender() {
    std::ostringstream name;
    name << "RibbonTrail" << static_cast<const void*>(this);
    _ribbonTrailName = name.str();
}

PSRibbonTrailRender* PSRibbonTrailRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PSRibbonTrailRender();
    if (!render) return nullptr;
    render->_texFile = textureFile;
    render->autorelease();
    return render;
}

PSRibbonTrailRender::~PSRibbonTrailRender() { releaseTrail(); }

void PSRibbonTrailRender::setTrailLength(float length) {
    _trailLength = length;
    _lengthSet = true;
}

void PSRibbonTrailRender::setTrailWidth(float width) {
    _trailWidth = width;
    _widthSet = true;
}

float PSRibbonTrailRender::scaledLength() const {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    // Example: with no length given, a default height of 10 and a scale y of 2, the result is 20.
    // Without a technique, the stored length is used, which is 400 unless set.
    const float length = _lengthSet || !technique ? _trailLength : technique->getDefaultHeight();
    return _rendererScale.y * length;
}

float PSRibbonTrailRender::scaledWidth() const {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    const float width = _widthSet || !technique ? _trailWidth : technique->getDefaultWidth();
    return _rendererScale.x * width;
}

void PSRibbonTrailRender::prepare() {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    // A second call while a trail exists does nothing.
    if (!technique || _trail) return;
    technique->addListener(this);
    _quota = technique->getParticleQuota();
    if (!_childNode) {
        Node* parent = technique->getSceneParent();
        if (parent) {
            if (Node* node = Node::create()) {
                parent->addChild(node);
                node->retain();
                _childNode = node;
            }
        }
        // Without a scene parent there is nowhere to hang the trail nodes, so no trail is made and
        // render then draws nothing.
        if (!_childNode) return;
    }
    _trail = std::make_unique<PSRibbonTrail>(_ribbonTrailName, _texFile, 20, 1, true, true);
    _trail->setNumberOfChains(_quota);
    _trail->setMaxChainElements(_maxChainElements);
    _trail->setTrailLength(scaledLength());
    _trail->setUseVertexColours(_useVertexColours);
    // The trail may hold fewer chains than asked for (its element limit).
    const std::size_t chains = _trail->getNumberOfChains();
    for (std::size_t i = 0; i < chains; ++i) {
        Node* node = Node::create();
        if (!node) break;
        _childNode->addChild(node);
        auto* record = new (std::nothrow) PSRibbonTrailVisualData(node, _trail.get(), i);
        if (!record) break;
        _allVisualData.push_back(record);
        // Records enter the pool in index order, and placeTrail takes from the back, so the
        // highest index is handed out first.
        _visualDataPool.push_back(record);
        if (_randomInitialColour) {
            const float r = systemRandomFraction();
            const float g = systemRandomFraction();
            const float b = systemRandomFraction();
            _trail->setInitialColour(i, Vec4(r, g, b, 1.0f));
        } else {
            _trail->setInitialColour(i, _initialColour);
        }
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, scaledWidth());
    }
    // No parent node for the trail: particle positions are world positions,
    // and the particle programs draw world positions, so the trail follows
    // them as they are. Mapped into the node's space, a trail would sit
    // apart from its particle whenever the system is moved, turned or scaled.
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void PSRibbonTrailRender::unPrepare() {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    if (technique && technique->isEmittedCopy() && _trail) {
        hideTrails(technique);
    } else {
        // Every other case, including a missing technique or a technique that is not an emitted
        // copy, frees everything.
        releaseTrail();
    }
}

void PSRibbonTrailRender::hideTrails(PSParticleSystem3D* technique) {
    for (PSRibbonTrailVisualData* record : _allVisualData) record->setVisible(false);
    // Handed out again in the order a new preparation would hand them out.
    _visualDataPool = _allVisualData;
    // Links are cleared on free particles too; otherwise a reused particle would show a record
    // that is back in the pool and may be handed to another particle.
    forEachParticle(technique, [](PSParticle3D* particle) { particle->visualData = nullptr; });
}

void PSRibbonTrailRender::releaseTrail() {
    if (!_trail && !_childNode) return;
    // Null while the technique itself is being destroyed: then its
    // particles and listener list go with it.
    if (auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem)) {
        technique->removeListener(this);
        // Particles outlive the records (the next start reuses them): none
        // may keep a link to a record that is gone.
        forEachParticle(technique, [](PSParticle3D* particle) { particle->visualData = nullptr; });
    }
    _trail.reset();
    // Each record was made with new and is released once here, after the particles stopped
    // pointing at it.
    for (PSRibbonTrailVisualData* record : _allVisualData) record->release();
    _allVisualData.clear();
    _visualDataPool.clear();
    if (_childNode) {
        // The trail nodes come off first, then the carrier leaves the technique's scene parent,
        // and the retain taken in prepare is dropped last.
        _childNode->removeAllChildren();
        _childNode->removeFromParentAndCleanup(true);
        _childNode->release();
        _childNode = nullptr;
    }
}

void PSRibbonTrailRender::placeTrail(PSParticle3D* particle) {
    // A particle keeps its record across frames. When the pool is empty, because there are more
    // live particles than chains, the particle gets no trail.
    if (!particle->visualData && !_visualDataPool.empty()) {
        particle->visualData = _visualDataPool.back();
        _visualDataPool.pop_back();
    }
    auto* record = static_cast<PSRibbonTrailVisualData*>(particle->visualData);
    if (!record) return;
    record->trailNode->setPosition3D(particle->position);
    if (particle->particleType == PSParticle3D::PT_VISUAL && particle->ownDimensions) {
        // Visual particles with their own size set the chain's width from the particle, overriding
        // the renderer's scaled width.
        _trail->setInitialWidth(record->index, particle->width);
    }
    record->setVisible(true);
}

void PSRibbonTrailRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(system);
    if (!_visible || !_trail || !technique) return;
    // Only active particles are placed. With none live, the trail is not drawn at all, even if
    // chains still hold elements.
    bool present = false;
    const auto visit = [&](ParticlePool& pool) {
        for (Particle3D* p : pool.getActiveDataList()) {
            present = true;
            placeTrail(static_cast<PSParticle3D*>(p));
        }
    };
    visit(technique->getParticlePool());
    for (auto& entry : technique->getEmittedEmitterPool()) visit(entry.second);
    for (auto& entry : technique->getEmittedTechniquePool()) visit(entry.second);
    if (!present) return;
    _trail->render(renderer, transform, system);
}

void PSRibbonTrailRender::updateRender(PSParticle3D* /*particle*/, float deltaTime, bool /*firstParticle*/) {
    // The trail is advanced by deltaTime; the particle and firstParticle arguments are not used.
    if (_trail) _trail->update(deltaTime);
}

void PSRibbonTrailRender::particleEmitted(PSParticleSystem3D* /*technique*/, PSParticle3D* /*particle*/) {}

void PSRibbonTrailRender::particleExpired(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) {
    // The trail is hidden but the particle keeps its link, so the record stays with that particle
    // object when the pool reuses it.
    if (particle && particle->visualData) static_cast<PSRibbonTrailVisualData*>(particle->visualData)->setVisible(false);
}

void PSRibbonTrailRender::setRendererScale(const Vec3& scale) {
    _rendererScale = scale;
    if (!_trail) return;
    // The same length and width rule as at preparation, so that a trail
    // without a given length keeps the technique's default one.
    _trail->setTrailLength(scaledLength());
    const float width = scaledWidth();
    // Every chain goes back to the renderer width, including chains set by a particle with its own
    // dimensions; placeTrail sets those again on the next render.
    for (std::size_t i = 0; i < _trail->getNumberOfChains(); ++i) _trail->setInitialWidth(i, width);
}

PSRender* PSRibbonTrailRender::clone() {
    PSRibbonTrailRender* copy = create(_texFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PSRibbonTrailRender::copyAttributesTo(PSRender* render) {
    PSRender::copyAttributesTo(render);
    auto* trail = dynamic_cast<PSRibbonTrailRender*>(render);
    if (!trail) return;
    trail->_useVertexColours = _useVertexColours;
    trail->_maxChainElements = _maxChainElements;
    // Going through the setters marks the copy's length and width as given, so the copy uses these
    // values rather than its technique's defaults.
    trail->setTrailLength(_trailLength);
    trail->setTrailWidth(_trailWidth);
    trail->_randomInitialColour = _randomInitialColour;
    trail->_initialColour = _initialColour;
    trail->_colourChange = _colourChange;
}

}  // namespace tessel
