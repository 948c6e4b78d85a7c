#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/particle_system_3d.h"

namespace tessel {

class PSAffector;
class PSBehaviour;
class PSEmitter;
class PSListener;
class PSObserver;
class PSParticle3D;
class PSRender;

// What a system and the techniques and emitted clones under it have
// allocated, shared so that one limit covers them all.
struct PSParticleBudget {
    uint64_t allocated = 0;
    bool limitReported = false;
};

// The scripted particle system. One class plays two roles: the system made
// from a script, whose children are techniques, and the technique, which
// owns emitters, affectors, observers, behaviour templates, a renderer and
// the particle pools. Techniques an emitter emits live as clones inside the
// particles of the emitting technique's pools.
class PSParticleSystem3D : public ParticleSystem3D {
public:
    static PSParticleSystem3D* create();
    // A system filled from a particle script. Null, unlogged, for a missing
    // or empty file (and in a program without the script translators); a
    // file that holds no particle system gives a system without techniques.
    static PSParticleSystem3D* create(const std::string& filePath);

    ~PSParticleSystem3D() override;

    bool initWithFilePath(const std::string& filePath);
    bool initSystem(const std::string& fullPath);

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    // The live particles of this technique's pools, with those of the
    // techniques they carry; for a system, the sum over its techniques (what
    // to poll to know an effect is over).
    uint32_t getAliveParticleCount() const override;
    // An autoreleased copy with copies of every child technique.
    virtual PSParticleSystem3D* clone();
    // Refused (logged) while `system` is in its walk.
    virtual void copyAttributesTo(PSParticleSystem3D* system);

    // update, forceUpdate and updator are refused (logged) while the
    // technique is in its walk: asked for by a part it calls, or by a part
    // of a copy it carries; a walk of another technique is not.
    void forceUpdate(float delta);
    void forceStopParticleSystem();
    // Prepares the parts and fills the pools once; refreshes the scale.
    void prepared();
    void unPrepared();
    void preUpdator(float elapsedTime);
    void updator(float elapsedTime);
    void postUpdator(float elapsedTime);
    void emitParticles(float elapsedTime);
    void executeEmitParticles(PSEmitter* emitter, uint32_t requested, float elapsedTime);
    // When the technique is enabled, `count` particles at once with no frame time.
    void forceEmission(PSEmitter* emitter, uint32_t count);
    void calculateRotationOffset();
    // A copy carried by a particle starts each of its carrier's lives as a
    // started technique does, without the schedule: its carrier's technique
    // drives it, and prepares it again after its last life's expiry.
    void startAsEmitted();
    // A copy living in another technique's pool.
    bool isEmittedCopy() const { return _emittingOwner != nullptr; }
    // Where renderers hang the nodes they place: the technique's parent; for
    // a copy, which is in no scene, the parent of the technique in the scene
    // that carries it (at any depth), whose particles share its space.
    Node* getSceneParent();
    void notifyRescaled(const Vec3& scale);

    // Ignores null, an emitter already held, and any beyond the cap (logged once).
    void addEmitter(PSEmitter* emitter);
    // False (logged once) when this technique holds as many emitters as it may.
    bool acceptsMoreEmitters();
    // False (logged once) when this system holds as many techniques as it may.
    bool acceptsMoreTechniques();
    PSEmitter* getEmitter(const std::string& name) const;
    void removeAllEmitters();
    const std::vector<PSEmitter*>& getEmitters() const { return _emitters; }
    PSAffector* getAffector(const std::string& name) const;
    void addObserver(PSObserver* observer);
    PSObserver* getObserver(const std::string& name) const;
    void removeAllObservers();
    const std::vector<PSObserver*>& getObservers() const { return _observers; }
    void addBehaviourTemplate(PSBehaviour* behaviour);
    void removeAllBehaviourTemplates();
    const std::vector<PSBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }
    void addListener(PSListener* listener);
    void removeListener(PSListener* listener);
    const std::vector<PSListener*>& getListeners() const { return _listeners; }

    Vec3 getDerivedPosition();
    Quaternion getDerivedOrientation();
    Vec3 getDerivedScale();
    // The rotation matrix of the derived orientation (valid until the next call).
    const Mat4& getDerivedRotation();
    void applyRotationOffset(Vec3& position) const;
    bool makeParticleLocal(PSParticle3D* particle);

    // Quotas are capped; a capped value is logged.
    void setRender(Particle3DRender* render) override;
    // Takes scripted affectors only.
    void addAffector(Particle3DAffector* affector) override;
    void setParticleQuota(uint32_t quota) override;
    void setEmittedEmitterQuota(uint32_t quota);
    uint32_t getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedTechniqueQuota(uint32_t quota);
    uint32_t getEmittedTechniqueQuota() const { return _emittedTechniqueQuota; }

    void setDefaultWidth(float width) { _defaultWidth = width; }
    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultHeight(float height) { _defaultHeight = height; }
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultDepth(float depth) { _defaultDepth = depth; }
    float getDefaultDepth() const { return _defaultDepth; }
    void setMaxVelocity(float maxVelocity);
    bool isMaxVelocitySet() const { return _maxVelocitySet; }
    float getMaxVelocity() const { return _maxVelocity; }
    void setParticleSystemScaleVelocity(float scale) { _particleSystemScaleVelocity = scale; }
    float getParticleSystemScaleVelocity() const { return _particleSystemScaleVelocity; }
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    void setMaterialName(const std::string& name) { _matName = name; }
    const std::string& getMaterialName() const { return _matName; }
    void setMarkedForEmission(bool marked) { _isMarkedForEmission = marked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    PSParticleSystem3D* getParentParticleSystem() const { return _parentParticleSystem; }
    void setParentParticleSystem(PSParticleSystem3D* system) { _parentParticleSystem = system; }
    PSRender* getPSRender() const { return _psRender; }
    bool isPrepared() const { return _prepared; }
    bool isPoolsPrepared() const { return _poolsPrepared; }
    const Vec3& getLatestPositionDiff() const { return _latestPositionDiff; }
    std::map<std::string, ParticlePool>& getEmittedEmitterPool() { return _emittedEmitterPool; }
    std::map<std::string, ParticlePool>& getEmittedTechniquePool() { return _emittedTechniquePool; }
    // What the next handler of an observer is to see of `particle`: the
    // expired particle as it was, once a handler before took its object back
    // for a new life; else the particle itself.
    PSParticle3D* observedParticle(PSParticle3D* particle) const {
        return particle == _expiryUnderObservation && _expiryKept ? _keptExpiry.get() : particle;
    }

protected:
    PSParticleSystem3D();
    bool init() override;

private:
    // The live particles of this object's own pools and of the techniques
    // they carry; 0 for a system, whose particles live in its techniques.
    uint64_t ownAliveParticleCount() const;
    void emitIntoPool(ParticlePool& pool, PSEmitter* emitter, uint32_t requested, float elapsedTime);
    // True (logged) when the technique is in its walk.
    bool walkRefused() const;
    // The walk over every pool, once updator or forceUpdate has let it start.
    void walkPools(float elapsedTime);
    void processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle, float elapsedTime);
    // Frees the slots of the particles whose life a handler spent in the walk.
    void retireSpentInWalk();
    void processMotion(PSParticle3D* particle, float timeElapsed, const Vec3& scale);
    void handleParticleExpiry(PSParticle3D* particle, float elapsedTime);
    // Shows a walked particle to every enabled observer in order; an expired
    // particle that a handler takes back for a new life stays what it was
    // for the observers after that handler.
    void showToObservers(PSParticle3D* particle, bool expired, float elapsedTime, bool firstParticle);
    // Called before a pooled particle starts a new life: keeps the expiry the
    // observers are being shown when it is that particle.
    void keepExpiryUnderObservation(PSParticle3D* particle);
    // Keeps a copy of an expiry for the observers of the next walk.
    void deferExpiry(const PSParticle3D& particle);
    void showDeferredExpiries(float elapsedTime, bool& firstParticle);
    // The technique or emitter a new particle carries starts as new with it.
    void startCarriedEntity(PSParticle3D* particle);
    // Before any technique runs a frame: marks every technique emitted,
    // directly or through other emitted techniques, by one that runs.
    void markEmittedTechniques(const Vector<Node*>& children);
    PSParticleSystem3D* childTechnique(const std::string& name) const;
    // Prepares a renderer set while the technique is prepared and tells it,
    // when it listens, of every live particle as of one just emitted.
    void prepareRenderForLiveParticles();
    // Records, once, which emitted pools exist and what fills them; the
    // pools themselves grow as particles are emitted.
    void registerPools();
    // Allocates particles until `wanted` are free, within the pool's quota
    // and the system's budget.
    void growPool(ParticlePool& pool, PSEmitter* emitter, uint32_t wanted);
    bool addPooledParticle(ParticlePool& pool, int32_t emitsType, Ref* source);
    // True when this technique, or a technique whose pool holds it (up the
    // chain), is `source` or a copy of it.
    bool emitsFromWithin(const PSParticleSystem3D* source) const;
    void releasePoolSources();
    // Takes `cost` particles from the shared budget; false (logged once) when spent.
    bool chargeBudget(uint64_t cost);
    void refundBudget(uint64_t cost);
    // What a copy of this technique is charged, in particles, for its parts.
    uint64_t copyCost() const;
    void deleteAllParticles();
    std::shared_ptr<PSParticleBudget>& budget();
    void shareBudgetWith(PSParticleSystem3D* technique);
    void decomposeDerived(Vec3* position, Quaternion* orientation, Vec3* scale) const;
    // Decomposes the derived transform once for the work of a scope
    // (a frame, an emission) unless an outer scope did.
    class DerivedCacheScope {
    public:
        explicit DerivedCacheScope(PSParticleSystem3D* technique);
        ~DerivedCacheScope();
        DerivedCacheScope(const DerivedCacheScope&) = delete;
        DerivedCacheScope& operator=(const DerivedCacheScope&) = delete;

    private:
        PSParticleSystem3D* _technique;
        bool _owner;
    };

    std::vector<PSEmitter*> _emitters;
    std::unordered_set<const PSEmitter*> _emitterSet;
    bool _emitterLimitReported = false;
    bool _techniqueLimitReported = false;
    std::vector<PSObserver*> _observers;
    std::map<std::string, ParticlePool> _emittedEmitterPool;
    std::map<std::string, ParticlePool> _emittedTechniquePool;
    uint32_t _emittedEmitterQuota = 50;
    uint32_t _emittedTechniqueQuota = 10;
    std::vector<PSBehaviour*> _behaviourTemplates;
    std::vector<PSListener*> _listeners;
    bool _prepared = false;
    bool _poolsPrepared = false;
    float _particleSystemScaleVelocity = 1.0f;
    float _timeElapsedSinceStart = 0.0f;
    Quaternion _rotationOffset;
    Vec3 _rotationCentre;
    float _defaultWidth = 50.0f;
    float _defaultHeight = 50.0f;
    float _defaultDepth = 50.0f;
    float _maxVelocity = 9999.0f;
    bool _maxVelocitySet = false;
    std::string _matName;
    bool _isMarkedForEmission = false;
    Vec3 _latestPositionDiff;
    Vec3 _latestPosition;
    Quaternion _latestOrientation;
    PSParticleSystem3D* _parentParticleSystem = nullptr;
    // Set while forceUpdate or updator runs, callbacks included.
    bool _inWalk = false;
    // The derived transform, decomposed once per frame while forceUpdate runs.
    bool _derivedCached = false;
    Vec3 _cachedDerivedPosition;
    Quaternion _cachedDerivedOrientation;
    Vec3 _cachedDerivedScale;
    Mat4 _cachedDerivedRotation;
    // The renderer when it is a scripted one (it usually is).
    PSRender* _psRender = nullptr;
    // Particles of this technique charged to the budget, refunded when deleted.
    uint64_t _allocatedParticles = 0;
    std::shared_ptr<PSParticleBudget> _budget;
    // What an emitted pool is grown from (the technique or emitter that is
    // copied, retained) and how many particles it may hold, by pool name.
    struct PoolSource {
        Ref* source = nullptr;
        uint32_t capacity = 0;
    };
    std::map<std::string, PoolSource> _emittedTechniqueSources;
    std::map<std::string, PoolSource> _emittedEmitterSources;
    // For a copy living in another technique's pool: the technique it copies
    // and the technique holding it. A technique is never emitted inside a
    // copy of itself, which ends rings of techniques emitting each other.
    const PSParticleSystem3D* _copiedFrom = nullptr;
    PSParticleSystem3D* _emittingOwner = nullptr;
    // Every copy in a ring finds the same loop: it is told once.
    bool _selfEmissionReported = false;
    // The expired particle the observers are being shown. A placement from
    // the same pool may take its object straight back for a new life; what
    // it was is kept first, and the observers after the placing one see that.
    const PSParticle3D* _expiryUnderObservation = nullptr;
    bool _expiryKept = false;
    std::unique_ptr<PSParticle3D> _keptExpiry;
    // Expiries the observers see at the next walk (the first
    // _deferredExpiryCount entries): of particles emitted during a walk that
    // end in it, and of particles a handler spent the life of. Showing them
    // in their own walk could place again without end; each is shown once.
    // The copies are reused from frame to frame.
    std::vector<std::unique_ptr<PSParticle3D>> _deferredExpiries;
    std::size_t _deferredExpiryCount = 0;
    // Counts the technique's walks; a particle stamped with the current one
    // was emitted during the walk (handlers, carried emitters).
    uint32_t _walkCount = 0;
    // Particles whose life a handler spent during the walk: their pools hold
    // them listed (flagged expired) until it ends, then retireSpentInWalk
    // frees them.
    std::size_t _spentInWalkCount = 0;
};

}  // namespace tessel
