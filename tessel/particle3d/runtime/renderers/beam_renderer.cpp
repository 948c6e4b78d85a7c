/*
 * Draws each visual particle of a technique as a jittering beam running from the technique's
 * position to the particle. prepare builds one billboard chain per particle of the quota and one
 * record per chain, kept in a pool; particleEmitted hands a record to a particle and
 * particleExpired takes it back. updateRender moves each record's halfway points toward random
 * targets set off to the side of the line to the particle. render threads a Catmull-Rom spline
 * through the origin, those points and the particle to place the chain's elements. unPrepare
 * either hides the beams of an emitted copy or releases the chain and all records.
 */
#include "tessel/particle3d/runtime/renderers/beam_renderer.h"

#include <algorithm>
#include <new>
#include <sstream>

#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/ps_catmull_rom_spline.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

// Sets the width of every element of this record's own chain; a width of zero is how a beam is
// hidden.
void PSParticle3DBeamVisualData::setVisible(bool visible, float width) {
    for (std::size_t k = 0; k < billboardChain->getMaxChainElements(); ++k) {
        PSBillboardChain::Element element = billboardChain->getChainElement(chainIndex, k);
        element.width = visible ? width : 0.0f;
        billboardChain->updateChainElement(chainIndex, k, element);
    }
}

// Zeroed points make a reused record start collapsed at the origin, and a zero timer makes the
// next updateRender pick new targets at once, since 0 minus any positive deltaTime is below zero.
void PSParticle3DBeamVisualData::startAsNew() {
    halfwayPoints.fill(Vec3::ZERO);
    targetPoints.fill(Vec3::ZERO);
    timeToNextUpdate = 0.0f;
}

// Returns nullptr when allocation fails; otherwise the object is autoreleased.
PSBeamRender* PSBeamRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PSBeamRender();
    if (!render) return nullptr;
    render->_texFile = textureFile;
    render->_handlesSystemRotation = true;
    render->autorelease();
    return render;
}

PSBeamRender::~PSBeamRender() { releaseChain(); }

// Vertex colours and texture coordinates are switched together, one off whenever the other is on.
void PSBeamRender::setUseVertexColours(bool use) {
    _useVertexColours = use;
    if (_billboardChain) {
        _billboardChain->setUseVertexColours(use);
        _billboardChain->setUseTextureCoords(!use);
    }
}

// The record's point arrays are indexed up to this count, so it is held at kMaxSegments.
void PSBeamRender::setNumberOfSegments(std::size_t count) {
    if (count > PSParticle3DBeamVisualData::kMaxSegments) {
        log("PSBeamRender: %zu segments capped at %zu", count, PSParticle3DBeamVisualData::kMaxSegments);
        count = PSParticle3DBeamVisualData::kMaxSegments;
    }
    _numberOfSegments = count;
}

// Runs once: it returns when there is no technique or a chain already exists. Registering as
// listener is what delivers particleEmitted and particleExpired. The name uses this object's
// address so each renderer's chain is distinct.
void PSBeamRender::prepare() {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    if (!technique || _billboardChain) return;
    technique->addListener(this);
    _quota = technique->getParticleQuota();
    std::ostringstream name;
    name << "Beam" << static_cast<const void*>(this);
    _beamName = name.str();
    _billboardChain = std::make_unique<PSBillboardChain>(_beamName, _texFile, 20, 1, true, true, true);
    _billboardChain->setDynamic(true);
    _billboardChain->setNumberOfChains(_quota);
    _billboardChain->setMaxChainElements(_maxChainElements);
    _billboardChain->setTextureCoordDirection(_texCoordDirection);
    setUseVertexColours(_useVertexColours);
    _billboardChain->setOtherTextureCoordRange(0.0f, 1.0f);
    _billboardChain->setDepthTest(_depthTest);
    _billboardChain->setDepthWrite(_depthWrite);
    // The chain may hold fewer chains or elements than asked for (its limits).
    const std::size_t chains = _billboardChain->getNumberOfChains();
    const std::size_t elements = _billboardChain->getMaxChainElements();
    // Starting width of every element; particleEmitted sets it again when a record is handed out.
    const float width = _rendererScale.x * technique->getDefaultWidth();
    for (std::size_t i = 0; i < chains; ++i) {
        for (std::size_t k = 0; k < elements; ++k) {
            _billboardChain->addChainElement(i, PSBillboardChain::Element(Vec3(0.0f, 0.0f, 0.0f), width, 0.0f,
                                                                          Vec4(1.0f, 1.0f, 1.0f, 1.0f),
                                                                          Quaternion::identity()));
        }
        // Record i drives chain i. If allocation fails the loop stops, so later chains get no
        // record and fewer particles can show a beam.
        auto* record = new (std::nothrow) PSParticle3DBeamVisualData(i, _billboardChain.get());
        if (!record) break;
        _allVisualData.push_back(record);
        // The pool is used as a stack: particleEmitted takes from the back, so the last chain
        // built is handed out first.
        _visualDataPool.push_back(record);
    }
}

namespace {

// Particles outlive the records (the next start or life reuses them): none
// may keep a link to a record that is gone or handed back.
void unlinkRecords(PSParticleSystem3D* technique) {
    // Inactive particles are cleared too, because they can be emitted again later with a stale
    // link.
    const auto unlink = [](ParticlePool& pool) {
        for (Particle3D* p : pool.getActiveDataList()) static_cast<PSParticle3D*>(p)->visualData = nullptr;
        for (Particle3D* p : pool.getUnActiveDataList()) static_cast<PSParticle3D*>(p)->visualData = nullptr;
    };
    unlink(technique->getParticlePool());
    // Particles of emitted emitters and emitted techniques are cleared as well.
    for (auto& entry : technique->getEmittedEmitterPool()) unlink(entry.second);
    for (auto& entry : technique->getEmittedTechniquePool()) unlink(entry.second);
}

}  // namespace

void PSBeamRender::unPrepare() {
    if (!_billboardChain) return;
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    // An emitted copy keeps its chain and only hides the beams; any other technique gives up the
    // chain and records.
    if (technique && technique->isEmittedCopy()) {
        hideBeams(technique);
    } else {
        releaseChain();
    }
}

void PSBeamRender::hideBeams(PSParticleSystem3D* technique) {
    for (PSParticle3DBeamVisualData* record : _allVisualData) record->setVisible(false);
    // Handed out again in the order a new preparation would hand them out.
    _visualDataPool = _allVisualData;
    unlinkRecords(technique);
}

void PSBeamRender::releaseChain() {
    if (!_billboardChain) return;
    // Null while the technique itself is being destroyed: then its
    // particles and listener list go with it.
    if (auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem)) {
        technique->removeListener(this);
        unlinkRecords(technique);
    }
    _billboardChain.reset();
    // Each record was made with new in prepare and is given up here through release.
    for (PSParticle3DBeamVisualData* record : _allVisualData) record->release();
    _allVisualData.clear();
    _visualDataPool.clear();
}

void PSBeamRender::particleEmitted(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) {
    // Skips particles that already hold a record and non-visual particles; when the pool is empty,
    // further particles simply get no beam.
    if (!particle || particle->visualData || _visualDataPool.empty() ||
        particle->particleType != PSParticle3D::PT_VISUAL) {
        return;
    }
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    PSParticle3DBeamVisualData* record = _visualDataPool.back();
    record->startAsNew();
    particle->visualData = record;
    // Width is the technique's default scaled by the renderer's x scale, or zero without a
    // technique.
    record->setVisible(true, _rendererScale.x * (technique ? technique->getDefaultWidth() : 0.0f));
    _visualDataPool.pop_back();
}

void PSBeamRender::particleExpired(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) {
    if (!particle || !particle->visualData) return;
    auto* record = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
    record->setVisible(false);
    _visualDataPool.push_back(record);
    particle->visualData = nullptr;
}

void PSBeamRender::updateRender(PSParticle3D* particle, float deltaTime, bool /*firstParticle*/) {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(_particleSystem);
    if (!particle || !particle->visualData || !technique) return;
    auto* record = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
    const std::size_t segments = std::min(_numberOfSegments, PSParticle3DBeamVisualData::kMaxSegments);
    // The interval is added, not assigned, so overshoot carries over: with interval 0.1, a timer
    // of -0.02 becomes 0.08.
    record->timeToNextUpdate -= deltaTime;
    if (record->timeToNextUpdate < 0.0f) {
        const Vec3 end = particle->position - technique->getDerivedPosition();
        for (std::size_t k = 0; k < segments; ++k) {
            // Each component lies in [-1, 1); crossing this random vector with the beam gives a
            // direction perpendicular to the beam.
            const float x = 2.0f * systemRandomFraction() - 1.0f;
            const float y = 2.0f * systemRandomFraction() - 1.0f;
            const float z = 2.0f * systemRandomFraction() - 1.0f;
            Vec3 across;
            Vec3::cross(end, Vec3(x, y, z), &across);
            across.normalize();
            // Spaces targets evenly along the beam: with 3 segments the shares are 0.25, 0.5 and
            // 0.75.
            const float share = static_cast<float>(k + 1) / static_cast<float>(segments + 1);
            // The sideways offset is the deviation scaled by the renderer scale per axis.
            record->targetPoints[k] = end * share + Vec3(_rendererScale.x * _deviation * across.x,
                                                         _rendererScale.y * _deviation * across.y,
                                                         _rendererScale.z * _deviation * across.z);
        }
        record->timeToNextUpdate += _updateInterval;
    }
    for (std::size_t k = 0; k < segments; ++k) {
        if (_jump) {
            record->halfwayPoints[k] = record->targetPoints[k];
        } else {
            // Closes a deltaTime fraction of the gap each update: at deltaTime 0.016 a point moves
            // 1.6% of the way to its target.
            record->halfwayPoints[k] += (record->targetPoints[k] - record->halfwayPoints[k]) * deltaTime;
        }
    }
}

void PSBeamRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(system);
    // Nothing is drawn when hidden, without a chain, or when the pool has no particles.
    if (!_visible || !technique || !_billboardChain || technique->getParticlePool().empty()) return;
    // The points are kept relative to the technique; the particle programs
    // draw world positions, so the technique's position is added back.
    const Vec3 origin = technique->getDerivedPosition();
    const std::size_t segments = std::min(_numberOfSegments, PSParticle3DBeamVisualData::kMaxSegments);
    const std::size_t elements = _billboardChain->getMaxChainElements();
    PSCatmullRomSpline spline;
    for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
        auto* particle = static_cast<PSParticle3D*>(base);
        auto* record = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
        if (!record) continue;
        const Vec3 end = particle->position - origin;
        spline.clear();
        // Control points are the origin, the segment points and the particle, so segments + 2
        // points in all, all relative to the technique.
        spline.addPoint(Vec3(0.0f, 0.0f, 0.0f));
        for (std::size_t k = 0; k < segments; ++k) spline.addPoint(record->halfwayPoints[k]);
        spline.addPoint(end);
        for (std::size_t k = 0; k < elements; ++k) {
            PSBillboardChain::Element element = _billboardChain->getChainElement(record->chainIndex, k);
            // Only particles with their own dimensions override the width set by setVisible.
            if (particle->ownDimensions) element.width = _rendererScale.x * particle->width;
            // t runs from 0 to (elements - 1) / elements; with 20 elements the last sits at t =
            // 0.95.
            element.position = origin + spline.interpolate(static_cast<float>(k) / static_cast<float>(elements));
            element.color = particle->color;
            _billboardChain->updateChainElement(record->chainIndex, k, element);
        }
    }
    _billboardChain->render(renderer, transform, system);
}

// Only settings are copied; the copy builds its own chain and records when it is prepared.
PSRender* PSBeamRender::clone() {
    PSBeamRender* copy = create(_texFile);
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PSBeamRender::copyAttributesTo(PSRender* render) {
    PSRender::copyAttributesTo(render);
    auto* beam = dynamic_cast<PSBeamRender*>(render);
    if (!beam) return;
    // Goes through the setter so a copy that already has a chain updates it too.
    beam->setUseVertexColours(_useVertexColours);
    beam->_maxChainElements = _maxChainElements;
    beam->_updateInterval = _updateInterval;
    beam->_deviation = _deviation;
    beam->_numberOfSegments = _numberOfSegments;
    beam->_jump = _jump;
    beam->_texCoordDirection = _texCoordDirection;
}

}  // namespace tessel
