/*
 * Declares the generic 3D particle system node and the three reference-counted plug-in bases it
 * drives. The emitter and affectors are called for each live particle during update, and the
 * renderer is called from draw. Each plug-in keeps an unretained pointer back to the system that
 * adopted it. The base system reports zero live particles, so it draws nothing until a derived
 * system overrides the count.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/blend_func.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/particle_3d.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class ParticleSystem3D;
class Renderer;

// Plug-in bases of the generic 3D particle system. Each keeps an unowned
// back pointer to the system it was added to.
class Particle3DEmitter : public Ref {
public:
    // The base updateEmitter and emit do nothing, so an emitter acts only through a derived
    // class's overrides.
    ~Particle3DEmitter() override = default;
    virtual void updateEmitter(Particle3D* particle, float deltaTime);
    virtual void emit(int count);

    // Called by the system that adopts the plug-in.
    virtual void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    Particle3DEmitter() = default;

    // Not retained: the system retains the plug-in, never the reverse.
    ParticleSystem3D* _particleSystem = nullptr;
    bool _isEnabled = true;
};

class Particle3DAffector : public Ref {
public:
    ~Particle3DAffector() override = default;
    virtual void updateAffector(Particle3D* particle, float deltaTime);

    virtual void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    Particle3DAffector() = default;

    ParticleSystem3D* _particleSystem = nullptr;
    bool _isEnabled = true;
};

class Particle3DRender : public Ref {
public:
    ~Particle3DRender() override = default;
    // Every concrete renderer must draw the system it is handed; draw passes this system.
    virtual void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) = 0;
    // Here start and stop only toggle visibility; the system calls them from startParticleSystem
    // and stopParticleSystem.
    virtual void notifyStart() { _visible = true; }
    virtual void notifyStop() { _visible = false; }
    virtual void setRendererScale(const Vec3& scale) { _rendererScale = scale; }
    virtual void setDepthTest(bool enabled) { _depthTest = enabled; }
    virtual void setDepthWrite(bool enabled) { _depthWrite = enabled; }

    virtual void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    bool isVisible() const { return _visible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }

protected:
    Particle3DRender() = default;

    ParticleSystem3D* _particleSystem = nullptr;
    bool _visible = true;
    Vec3 _rendererScale{1.0f, 1.0f, 1.0f};
    bool _depthTest = true;
    bool _depthWrite = false;
};

// A scene node that runs particles through an emitter, affectors and a
// renderer. Derived systems keep their own pools and count them.
class ParticleSystem3D : public Node, public BlendProtocol {
public:
    // A new system begins in STOP. Only RUNNING lets update move particles, and PAUSE is reachable
    // only from RUNNING.
    enum class State : uint32_t { STOP = 0, RUNNING = 1, PAUSE = 2 };

    ~ParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    // The base count of zero keeps draw from calling the renderer; derived systems return their
    // own pools' counts.
    virtual uint32_t getAliveParticleCount() const { return 0; }

    // Retains the new renderer and points it back at this system. Passing the current renderer
    // does nothing, and null just drops the old one.
    virtual void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }
    virtual void addAffector(Particle3DAffector* affector);
    void removeAllAffectors();
    const std::vector<Particle3DAffector*>& getAffectors() const { return _affectors; }
    Particle3DEmitter* getEmitter() const { return _emitter; }

    virtual void setParticleQuota(uint32_t quota) { _particleQuota = quota; }
    uint32_t getParticleQuota() const { return _particleQuota; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    State getState() const { return _state; }
    // Non-const, so callers can walk the particles and retire them through the pool's cursor.
    ParticlePool& getParticlePool() { return _particlePool; }

protected:
    ParticleSystem3D();
    // Lets go of the renderer, which then no longer points back here.
    void releaseRender();

    State _state = State::STOP;
    // One reference is held and released in the destructor. There is no setter here, so a derived
    // system assigns it.
    Particle3DEmitter* _emitter = nullptr;
    std::vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render = nullptr;
    // Holds pointers only: the destructor retires every particle but deletes none.
    ParticlePool _particlePool;
    uint32_t _particleQuota = 0;
    BlendFunc _blendFunc = BlendFunc::STRAIGHT_ALPHA;
    bool _keepLocal = false;
    bool _isEnabled = true;
};

}  // namespace tessel
