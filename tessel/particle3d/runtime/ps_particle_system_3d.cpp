/*
 * Runs a scripted particle technique, or a system whose children are techniques. It retains its
 * emitters, observers and behaviour templates, keeps pools of visual particles and of particles
 * carrying emitted emitters or technique copies, and lists listeners it does not own. Start, stop,
 * pause and resume act on the technique and then on a snapshot of its technique children; start
 * also gives those children one shared particle budget and marks the ones another technique emits.
 * Pool allocations are charged against kMaxParticlesPerSystem, and quotas and part counts are
 * capped by the limits header. clone and copyAttributesTo rebuild a technique's parts through the
 * manager singletons.
 */
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

#include <algorithm>
#include <new>

#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_manager.h"
#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/observers/ps_observer_manager.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel {

namespace {

// Logs each time it caps a value. Example: 4294967295 against a cap of 1000 logs once and returns
// 1000.
uint32_t capQuota(uint32_t quota, uint32_t cap, const char* what) {
    if (quota <= cap) return quota;
    log("PSParticleSystem3D: %s %u capped at %u", what, quota, cap);
    return cap;
}

// The techniques among a node's children, retained, so that a walk survives
// a child's call removing a sibling.
Vector<Node*> childSnapshot(Node* node) { return Vector<Node*>(node->getChildren()); }

}  // namespace

// The default quota of 500 is set directly, so it bypasses the cap in setParticleQuota.
PSParticleSystem3D::PSParticleSystem3D() { _particleQuota = 500; }

// Returns an autoreleased technique, or null if allocation or init fails.
PSParticleSystem3D* PSParticleSystem3D::create() {
    auto* system = new (std::nothrow) PSParticleSystem3D();
    if (system && system->init()) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

PSParticleSystem3D* PSParticleSystem3D::create(const std::string& filePath) {
    auto* system = new (std::nothrow) PSParticleSystem3D();
    // A script that fails to load or translate releases the half-built technique, and the caller
    // gets null.
    if (system && system->init() && system->initWithFilePath(filePath)) {
        system->autorelease();
        return system;
    }
    if (system) system->release();
    return nullptr;
}

bool PSParticleSystem3D::init() { return ParticleSystem3D::init(); }

bool PSParticleSystem3D::initWithFilePath(const std::string& filePath) {
    // The materials folder is derived from the script's full path and loaded before the script is
    // translated into this technique.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    loadMaterialsFolderOnce(materialsFolderForScript(fullPath));
    return initSystem(fullPath);
}

bool PSParticleSystem3D::initSystem(const std::string& fullPath) { return translateScriptIntoSystem(this, fullPath); }

PSParticleSystem3D::~PSParticleSystem3D() {
    // Children are stopped and the renderer unprepared before particles go. Particles are deleted,
    // which releases carried entities and refunds the budget, before the emitters and other parts
    // are released.
    stopParticleSystem();
    unPrepared();
    deleteAllParticles();
    removeAllEmitters();
    removeAllObservers();
    removeAllBehaviourTemplates();
    // No listener keeps a technique that is gone.
    std::vector<PSListener*> listeners;
    // Swapping empties the list before any callback runs, so a listener that calls removeListener
    // from techniqueGone finds nothing to remove.
    listeners.swap(_listeners);
    for (PSListener* listener : listeners) {
        auto& registered = listener->_techniques;
        registered.erase(std::remove(registered.begin(), registered.end(), this), registered.end());
        listener->techniqueGone(this);
    }
}

void PSParticleSystem3D::deleteAllParticles() {
    // Visual particles carry no entity, so their pool is simply deleted.
    _particlePool.deleteAll();
    for (auto* pools : {&_emittedEmitterPool, &_emittedTechniquePool}) {
        for (auto& entry : *pools) {
            ParticlePool& pool = entry.second;
            // Retiring first moves every live particle into the inactive list, so the loop below
            // reaches all carried entities.
            pool.retireAll();
            for (Particle3D* particle : pool.getUnActiveDataList()) {
                safeRelease(static_cast<PSParticle3D*>(particle)->entity);
                static_cast<PSParticle3D*>(particle)->entity = nullptr;
            }
            pool.deleteAll();
        }
        pools->clear();
    }
    // Only this technique's share leaves the shared total, clamped at zero. Example: shared 300
    // and own 120 leave 180.
    if (_budget) _budget->allocated -= std::min(_budget->allocated, _allocatedParticles);
    _allocatedParticles = 0;
    releasePoolSources();
}

void PSParticleSystem3D::releasePoolSources() {
    // Each map is emptied before any of its sources is released.
    for (auto* sources : {&_emittedTechniqueSources, &_emittedEmitterSources}) {
        std::map<std::string, PoolSource> leaving;
        leaving.swap(*sources);
        for (auto& entry : leaving) safeRelease(entry.second.source);
    }
}

std::shared_ptr<PSParticleBudget>& PSParticleSystem3D::budget() {
    // Created on first use, so a technique that never allocates has no budget.
    if (!_budget) _budget = std::make_shared<PSParticleBudget>();
    return _budget;
}

// Moves the technique's charge from its old budget into this one. Example: it holds 40 under an
// old budget of 100 while mine is 200; afterwards the old budget holds 60 and mine 240.
void PSParticleSystem3D::shareBudgetWith(PSParticleSystem3D* technique) {
    std::shared_ptr<PSParticleBudget>& mine = budget();
    // A technique already on this budget returns here, so its particles are never counted twice.
    if (technique->_budget == mine) return;
    if (technique->_budget) {
        technique->_budget->allocated -= std::min(technique->_budget->allocated, technique->_allocatedParticles);
    }
    mine->allocated += technique->_allocatedParticles;
    technique->_budget = mine;
}

// All or nothing. Example: with 249990 already allocated, a cost of 20 exceeds 250000 and nothing
// is charged. The sum is 64-bit, so a huge cost cannot wrap past the check.
bool PSParticleSystem3D::chargeBudget(uint64_t cost) {
    PSParticleBudget& shared = *budget();
    if (shared.allocated + cost > kMaxParticlesPerSystem) {
        // The limit is logged once per shared budget, not once per refused charge.
        if (!shared.limitReported) {
            log("PSParticleSystem3D: a system may hold %u particles; no more are allocated", kMaxParticlesPerSystem);
            shared.limitReported = true;
        }
        return false;
    }
    shared.allocated += cost;
    _allocatedParticles += cost;
    return true;
}

void PSParticleSystem3D::refundBudget(uint64_t cost) {
    // Both counts are clamped at zero, so refunding more than was charged leaves zero.
    if (_budget) _budget->allocated -= std::min(_budget->allocated, cost);
    _allocatedParticles -= std::min(_allocatedParticles, cost);
}

uint64_t PSParticleSystem3D::copyCost() const {
    // The 1 counts the technique itself. Example: 2 emitters, 3 affectors, no observers and 1
    // template give (1 + 6) * 4 = 28.
    const uint64_t parts = 1 + _emitters.size() + _affectors.size() + _observers.size() + _behaviourTemplates.size();
    return parts * kParticlesPerCopiedPart;
}

void PSParticleSystem3D::setRender(Particle3DRender* render) {
    // Setting the same renderer again skips the unprepare and re-listen steps.
    if (render == _render) return;
    if (_psRender) {
        // The leaving renderer takes back what it hung on this technique
        // (records on the particles, its chain) and stops listening while it
        // can still reach us: its user may keep it after we are gone, and
        // the next renderer hands out records of its own.
        _psRender->unPrepare();
        if (auto* listener = dynamic_cast<PSListener*>(_psRender)) removeListener(listener);
    }
    ParticleSystem3D::setRender(render);
    // Null when the new renderer is not a scripted one, so every _psRender use is guarded.
    _psRender = dynamic_cast<PSRender*>(_render);
    // A running technique is not prepared again before its next start, which
    // one that keeps running never has: the renderer is prepared now, as the
    // technique's preparation would have, and hears of the particles alive as
    // of new ones, so that those that take records (trails, beams) draw from
    // the next frame on.
    if (_prepared && _psRender) prepareRenderForLiveParticles();
}

void PSParticleSystem3D::prepareRenderForLiveParticles() {
    // The scale is pushed only when the technique has emitters.
    if (!_emitters.empty()) _psRender->setRendererScale(getDerivedScale());
    _psRender->prepare();
    auto* listener = dynamic_cast<PSListener*>(_psRender);
    // Only a renderer that is a listener registered here hears of live particles.
    if (!listener || std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) return;
    const auto tell = [this, listener](ParticlePool& pool) {
        for (Particle3D* particle : pool.getActiveDataList()) {
            listener->particleEmitted(this, static_cast<PSParticle3D*>(particle));
        }
    };
    // Visual particles are announced first, then carried emitters, then carried techniques.
    tell(_particlePool);
    for (auto& entry : _emittedEmitterPool) tell(entry.second);
    for (auto& entry : _emittedTechniquePool) tell(entry.second);
}

void PSParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // Other affectors are dropped silently, which is why later code can cast every affector to
    // PSAffector.
    if (dynamic_cast<PSAffector*>(affector)) ParticleSystem3D::addAffector(affector);
}

void PSParticleSystem3D::setParticleQuota(uint32_t quota) {
    _particleQuota = capQuota(quota, kMaxVisualParticleQuota, "visual particle quota");
}

void PSParticleSystem3D::setEmittedEmitterQuota(uint32_t quota) {
    _emittedEmitterQuota = capQuota(quota, kMaxEmittedQuota, "emitted emitter quota");
}

void PSParticleSystem3D::setEmittedTechniqueQuota(uint32_t quota) {
    _emittedTechniqueQuota = capQuota(quota, kMaxEmittedQuota, "emitted technique quota");
}

void PSParticleSystem3D::setMaxVelocity(float maxVelocity) {
    // The flag records that a value was set, even one equal to the default.
    _maxVelocity = maxVelocity;
    _maxVelocitySet = true;
}

void PSParticleSystem3D::addEmitter(PSEmitter* emitter) {
    // Null, already-held or over-limit emitters are ignored. The set makes the duplicate check
    // cheaper than scanning the vector.
    if (!emitter || _emitterSet.count(emitter) != 0 || !acceptsMoreEmitters()) return;
    emitter->setParticleSystem(this);
    // The technique holds its own reference, released in removeAllEmitters.
    emitter->retain();
    _emitters.push_back(emitter);
    _emitterSet.insert(emitter);
}

bool PSParticleSystem3D::acceptsMoreEmitters() {
    if (_emitters.size() < kMaxEmittersPerTechnique) return true;
    // Logged once per technique; later refusals are silent.
    if (!_emitterLimitReported) {
        log("PSParticleSystem3D: technique \"%s\" may hold %u emitters; later ones are ignored", getName().c_str(),
            kMaxEmittersPerTechnique);
        _emitterLimitReported = true;
    }
    return false;
}

bool PSParticleSystem3D::acceptsMoreTechniques() {
    // Counts every child node, not only techniques.
    if (getChildrenCount() < kMaxTechniquesPerSystem) return true;
    if (!_techniqueLimitReported) {
        log("PSParticleSystem3D: system \"%s\" may hold %u techniques; later ones are ignored", getName().c_str(),
            kMaxTechniquesPerSystem);
        _techniqueLimitReported = true;
    }
    return false;
}

PSEmitter* PSParticleSystem3D::getEmitter(const std::string& name) const {
    // With duplicate names, the first match wins.
    for (PSEmitter* emitter : _emitters) {
        if (emitter->getName() == name) return emitter;
    }
    return nullptr;
}

void PSParticleSystem3D::removeAllEmitters() {
    // With no emitters there is nothing for particles to point at, so the pool walks are skipped.
    if (_emitters.empty()) return;
    // Live particles must not point at emitters that are gone.
    for (Particle3D* particle : _particlePool.getActiveDataList()) {
        static_cast<PSParticle3D*>(particle)->parentEmitter = nullptr;
    }
    for (Particle3D* particle : _particlePool.getUnActiveDataList()) {
        static_cast<PSParticle3D*>(particle)->parentEmitter = nullptr;
    }
    // Active and inactive particles of every pool are cleared, since a pooled particle may be
    // reused later.
    for (auto* pools : {&_emittedEmitterPool, &_emittedTechniquePool}) {
        for (auto& entry : *pools) {
            for (Particle3D* particle : entry.second.getActiveDataList()) {
                static_cast<PSParticle3D*>(particle)->parentEmitter = nullptr;
            }
            for (Particle3D* particle : entry.second.getUnActiveDataList()) {
                static_cast<PSParticle3D*>(particle)->parentEmitter = nullptr;
            }
        }
    }
    std::vector<PSEmitter*> leaving;
    // Emptied before release, so a release never sees a half-cleared list.
    leaving.swap(_emitters);
    _emitterSet.clear();
    for (PSEmitter* emitter : leaving) emitter->release();
}

PSAffector* PSParticleSystem3D::getAffector(const std::string& name) const {
    for (Particle3DAffector* affector : _affectors) {
        // The cast holds because addAffector admits only scripted affectors.
        auto* scripted = static_cast<PSAffector*>(affector);
        if (scripted->getName() == name) return scripted;
    }
    return nullptr;
}

void PSParticleSystem3D::addObserver(PSObserver* observer) {
    // A linear scan rejects null and already-held observers.
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) return;
    observer->setParticleSystem(this);
    observer->retain();
    _observers.push_back(observer);
}

PSObserver* PSParticleSystem3D::getObserver(const std::string& name) const {
    for (PSObserver* observer : _observers) {
        if (observer->getName() == name) return observer;
    }
    return nullptr;
}

void PSParticleSystem3D::removeAllObservers() {
    std::vector<PSObserver*> leaving;
    leaving.swap(_observers);
    for (PSObserver* observer : leaving) observer->release();
}

void PSParticleSystem3D::addBehaviourTemplate(PSBehaviour* behaviour) {
    if (!behaviour ||
        std::find(_behaviourTemplates.begin(), _behaviourTemplates.end(), behaviour) != _behaviourTemplates.end()) {
        return;
    }
    behaviour->setParticleSystem(this);
    behaviour->retain();
    _behaviourTemplates.push_back(behaviour);
}

void PSParticleSystem3D::removeAllBehaviourTemplates() {
    std::vector<PSBehaviour*> leaving;
    leaving.swap(_behaviourTemplates);
    for (PSBehaviour* behaviour : leaving) behaviour->release();
}

void PSParticleSystem3D::addListener(PSListener* listener) {
    if (!listener || std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) return;
    _listeners.push_back(listener);
    // Both sides record the link, which lets either end unhook the other.
    listener->_techniques.push_back(this);
}

void PSParticleSystem3D::removeListener(PSListener* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    _listeners.erase(it);
    auto& registered = listener->_techniques;
    // Removes every entry for this technique from the listener's list.
    registered.erase(std::remove(registered.begin(), registered.end(), this), registered.end());
}

void PSParticleSystem3D::startParticleSystem() {
    // Sets STOP here and in every child, so the branch below always runs and each start is a full
    // restart.
    stopParticleSystem();
    if (_state != State::RUNNING) {
        // Stops and unprepares first, so the renderer and parts see a stop before the new start.
        forceStopParticleSystem();
        if (_render) _render->notifyStart();
        for (PSObserver* observer : _observers) observer->notifyStart();
        for (PSEmitter* emitter : _emitters) emitter->notifyStart();
        for (Particle3DAffector* affector : _affectors) static_cast<PSAffector*>(affector)->notifyStart();
        scheduleUpdate();
        _state = State::RUNNING;
    }
    Vector<Node*> children = childSnapshot(this);
    for (Node* child : children) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (!technique) continue;
        // Each child is given its parent and this budget before it starts, so its allocations are
        // charged to the shared budget.
        technique->_parentParticleSystem = this;
        shareBudgetWith(technique);
        technique->startParticleSystem();
    }
    // Runs after every child has started.
    markEmittedTechniques(children);
}

// A technique emitted at any depth is marked before the first frame: one
// that ran first would emit on its own, and once marked it would never age
// what it had emitted. The walk starts at each technique not yet marked, in
// order, and never marks where it started, so of a ring of techniques
// emitting each other the first still runs and emits the others.
void PSParticleSystem3D::markEmittedTechniques(const Vector<Node*>& children) {
    // Example: in a ring where A emits B and B emits A, the walk from A marks B and skips A
    // because A is the root. B is then marked, so it is never a root itself.
    std::vector<PSParticleSystem3D*> pending;
    for (Node* child : children) {
        auto* root = dynamic_cast<PSParticleSystem3D*>(child);
        if (!root || root->_isMarkedForEmission) continue;
        pending.assign(1, root);
        while (!pending.empty()) {
            PSParticleSystem3D* technique = pending.back();
            pending.pop_back();
            for (PSEmitter* emitter : technique->_emitters) {
                if (emitter->getEmitsType() != PSEmitter::ET_TECHNIQUE) continue;
                PSParticleSystem3D* emitted = childTechnique(emitter->getEmitsName());
                if (!emitted || emitted == root || emitted->_isMarkedForEmission) continue;
                emitted->setMarkedForEmission(true);
                pending.push_back(emitted);
            }
        }
        // Emitted entities are resolved only for the emitters of each root the walk started from.
        for (PSEmitter* emitter : root->_emitters) emitter->resolveEmitsEntity();
    }
}

PSParticleSystem3D* PSParticleSystem3D::childTechnique(const std::string& name) const {
    // With duplicate names, the first technique child wins.
    for (Node* child : getChildren()) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (technique && technique->getName() == name) return technique;
    }
    return nullptr;
}

void PSParticleSystem3D::stopParticleSystem() {
    // Only changes state. Emitters and the renderer are told of a stop by forceStopParticleSystem.
    _state = State::STOP;
    for (Node* child : childSnapshot(this)) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->stopParticleSystem();
    }
}

void PSParticleSystem3D::pauseParticleSystem() {
    // Only a running technique pauses, but children are visited in any state.
    if (_state == State::RUNNING) {
        for (PSEmitter* emitter : _emitters) emitter->notifyPause();
        for (Particle3DAffector* affector : _affectors) static_cast<PSAffector*>(affector)->notifyPause();
        _state = State::PAUSE;
    }
    for (Node* child : childSnapshot(this)) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->pauseParticleSystem();
    }
}

void PSParticleSystem3D::resumeParticleSystem() {
    // Only a paused technique resumes, but children are visited in any state.
    if (_state == State::PAUSE) {
        for (PSEmitter* emitter : _emitters) emitter->notifyResume();
        for (Particle3DAffector* affector : _affectors) static_cast<PSAffector*>(affector)->notifyResume();
        _state = State::RUNNING;
    }
    for (Node* child : childSnapshot(this)) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->resumeParticleSystem();
    }
}

void PSParticleSystem3D::forceStopParticleSystem() {
    if (_render) _render->notifyStop();
    for (PSObserver* observer : _observers) observer->notifyStop();
    for (PSEmitter* emitter : _emitters) emitter->notifyStop();
    for (Particle3DAffector* affector : _affectors) static_cast<PSAffector*>(affector)->notifyStop();
    unscheduleUpdate();
    unPrepared();
}

// Returns an autoreleased copy. Technique children are cloned recursively and a failed child clone
// is skipped.
PSParticleSystem3D* PSParticleSystem3D::clone() {
    PSParticleSystem3D* system = create();
    if (!system) return nullptr;
    copyAttributesTo(system);
    for (Node* child : getChildren()) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (!technique) continue;
        if (PSParticleSystem3D* copy = technique->clone()) system->addChild(copy);
    }
    return system;
}

void PSParticleSystem3D::copyAttributesTo(PSParticleSystem3D* system) {
    if (system == this) return;
    // A walk in progress on the target refuses the copy.
    if (system->_inWalk) {
        // It would delete the particles the walk stands on.
        log("PSParticleSystem3D: technique \"%s\": attributes were to be copied onto it during its walk; refused",
            system->getName().c_str());
        return;
    }
    system->removeAllEmitters();
    system->removeAllAffectors();
    system->removeAllObservers();
    system->removeAllBehaviourTemplates();
    while (!system->_listeners.empty()) system->removeListener(system->_listeners.back());
    system->deleteAllParticles();
    // The pools were emptied: let the next preparation fill them again.
    system->_poolsPrepared = false;

    system->setName(getName());
    system->_state = _state;
    // The copy is prepared afresh, renderer included, with the quota and
    // sizes copied below.
    system->_prepared = false;
    system->setRender(_psRender ? _psRender->clone() : nullptr);
    system->_particleQuota = _particleQuota;
    system->_blendFunc = _blendFunc;
    system->_keepLocal = _keepLocal;
    system->_isEnabled = _isEnabled;

    for (Particle3DAffector* affector : _affectors) {
        auto* scripted = static_cast<PSAffector*>(affector);
        // Parts are rebuilt by type through the managers, and a type a manager cannot make is
        // skipped.
        PSAffector* copy = PSAffectorManager::getInstance()->createAffector(scripted->getAffectorType());
        if (!copy) continue;
        scripted->copyAttributesTo(copy);
        system->addAffector(copy);
    }
    for (PSEmitter* emitter : _emitters) {
        PSEmitter* copy = PSEmitterManager::getInstance()->createEmitter(emitter->getEmitterType());
        if (!copy) continue;
        emitter->copyAttributesTo(copy);
        system->addEmitter(copy);
    }
    for (PSObserver* observer : _observers) {
        PSObserver* copy = PSObserverManager::getInstance()->createObserver(observer->getObserverType());
        if (!copy) continue;
        observer->copyAttributesTo(copy);
        system->addObserver(copy);
    }
    // A null clone is ignored by addBehaviourTemplate.
    for (PSBehaviour* behaviour : _behaviourTemplates) system->addBehaviourTemplate(behaviour->clone());

    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedTechniqueQuota = _emittedTechniqueQuota;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_maxVelocitySet = _maxVelocitySet;
    system->_matName = _matName;
    // State, the emission mark and the parent pointer are copied as they are, without notifying
    // any part.
    system->_isMarkedForEmission = _isMarkedForEmission;
    system->_parentParticleSystem = _parentParticleSystem;
}

// Adds the particles of carried technique copies recursively, counting in 64 bits.
uint64_t PSParticleSystem3D::ownAliveParticleCount() const {
    uint64_t count = _particlePool.activeCount();
    for (const auto& entry : _emittedEmitterPool) count += entry.second.activeCount();
    for (const auto& entry : _emittedTechniquePool) {
        count += entry.second.activeCount();
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity)) {
                count += technique->ownAliveParticleCount();
            }
        }
    }
    return count;
}

uint32_t PSParticleSystem3D::getAliveParticleCount() const {
    uint64_t count = ownAliveParticleCount();
    for (Node* child : getChildren()) {
        if (auto* technique = dynamic_cast<const PSParticleSystem3D*>(child)) count += technique->getAliveParticleCount();
    }
    // Child techniques are added too, and the total is clamped to what uint32_t can hold.
    return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
}

void PSParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Its own particles only: a system's techniques draw themselves.
    if (ownAliveParticleCount() == 0) return;
    if (_render) _render->render(renderer, transform, this);
    for (auto& entry : _emittedTechniquePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity)) {
                // Carried technique copies are drawn with the same transform and flags.
                technique->draw(renderer, transform, flags);
            }
        }
    }
}

Node* PSParticleSystem3D::getSceneParent() {
    PSParticleSystem3D* technique = this;
    while (!technique->getParent() && technique->_emittingOwner) technique = technique->_emittingOwner;
    return technique->getParent();
}

void PSParticleSystem3D::decomposeDerived(Vec3* position, Quaternion* orientation, Vec3* scale) const {
    // A technique marked for emission uses its local transform as its world one.
    if (_isMarkedForEmission) {
        if (position) *position = getPosition3D();
        if (orientation) *orientation = getRotationQuat();
        if (scale) *scale = Vec3(_scaleX, _scaleY, _scaleZ);
        return;
    }
    getNodeToWorldTransform().decompose(scale, orientation, position);
}

Vec3 PSParticleSystem3D::getDerivedPosition() {
    // Inside a cached scope the stored value is returned without decomposing the world matrix.
    if (_derivedCached) return _cachedDerivedPosition;
    Vec3 position;
    decomposeDerived(&position, nullptr, nullptr);
    return position;
}

Quaternion PSParticleSystem3D::getDerivedOrientation() {
    if (_derivedCached) return _cachedDerivedOrientation;
    Quaternion orientation;
    decomposeDerived(nullptr, &orientation, nullptr);
    return orientation;
}

Vec3 PSParticleSystem3D::getDerivedScale() {
    if (_derivedCached) return _cachedDerivedScale;
    Vec3 scale;
    decomposeDerived(nullptr, nullptr, &scale);
    return scale;
}

// Inside a cached scope the stored rotation is returned unchanged.
const Mat4& PSParticleSystem3D::getDerivedRotation() {
    // Outside a cached scope the slot is free to hold this answer.
    if (!_derivedCached) Mat4::createRotation(getDerivedOrientation(), &_cachedDerivedRotation);
    return _cachedDerivedRotation;
}

// Rotates around the centre. Example: centre (1,0,0), position (2,0,0) and a quarter turn about z
// give an offset of (1,0,0), which rotates to (0,1,0), for a result of (1,1,0).
void PSParticleSystem3D::applyRotationOffset(Vec3& position) const {
    Mat4 rotation;
    Mat4::createRotation(_rotationOffset, &rotation);
    Vec3 offset = position - _rotationCentre;
    rotation.transformVector(offset, &offset);
    position = offset + _rotationCentre;
}

bool PSParticleSystem3D::makeParticleLocal(PSParticle3D* particle) {
    // Returns false, and moves nothing, for a null particle or a technique that does not keep
    // particles local.
    if (!particle || !_keepLocal) return false;
    particle->position += _latestPositionDiff;
    return true;
}

// Pushes the scale to the renderer, each part, and every carried emitter and technique copy,
// recursing into the copies.
void PSParticleSystem3D::notifyRescaled(const Vec3& scale) {
    if (_render) _render->setRendererScale(scale);
    for (PSEmitter* emitter : _emitters) emitter->notifyRescaled(scale);
    for (Particle3DAffector* affector : _affectors) static_cast<PSAffector*>(affector)->notifyRescaled(scale);
    for (PSObserver* observer : _observers) observer->notifyRescaled(scale);
    for (auto& entry : _emittedEmitterPool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* emitter = static_cast<PSEmitter*>(static_cast<PSParticle3D*>(particle)->entity)) {
                emitter->notifyRescaled(scale);
            }
        }
    }
    for (auto& entry : _emittedTechniquePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->entity)) {
                technique->notifyRescaled(scale);
            }
        }
    }
}

}  // namespace tessel
