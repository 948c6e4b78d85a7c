#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

// Particles start anywhere in a box around the emitter.
class PSBoxEmitter : public PSEmitter {
public:
    static PSBoxEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void initParticlePosition(PSParticle3D* particle) override;

    void setWidth(float width);
    void setHeight(float height);
    void setDepth(float depth);
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getDepth() const { return _depth; }
    // Half the size along each axis, where particles are placed.
    Vec3 getHalfSize() const { return Vec3(_xRange, _yRange, _zRange); }

protected:
    PSBoxEmitter() = default;

    float _height = 100.0f;
    float _width = 100.0f;
    float _depth = 100.0f;
    float _xRange = 50.0f;
    float _yRange = 50.0f;
    float _zRange = 50.0f;
};

// Particles start on a circle, at random or stepping round it.
class PSCircleEmitter : public PSEmitter {
public:
    static PSCircleEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    // Sets the current and the starting angle.
    void setCircleAngle(float angle);
    void setStep(float step) { _step = step; }
    void setRandom(bool random) { _random = random; }
    // Turns the circle's plane so that its normal, (0, 1, 0) at first, is `normal`.
    void setNormal(const Vec3& normal);
    float getCircleAngle() const { return _circleAngle; }
    const Quaternion& getOrientation() const { return _orientation; }

protected:
    PSCircleEmitter() = default;

    float _radius = 100.0f;
    float _circleAngle = 0.0f;
    float _originalCircleAngle = 0.0f;
    float _step = 0.1f;
    float _x = 0.0f;
    float _z = 0.0f;
    bool _random = true;
    Quaternion _orientation;
    Vec3 _normal;
};

// Particles start on a line from the emitter, at random or marching along
// it in random steps.
class PSLineEmitter : public PSEmitter {
public:
    static PSLineEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void notifyRescaled(const Vec3& scale) override;
    uint32_t calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setEnd(const Vec3& end);
    void setMinIncrement(float minIncrement);
    void setMaxIncrement(float maxIncrement);
    void setMaxDeviation(float maxDeviation);

protected:
    PSLineEmitter() = default;
    void rescale();

    Vec3 _end;
    Vec3 _perpendicular;
    float _maxDeviation = 0.0f;
    float _minIncrement = 0.0f;
    float _maxIncrement = 0.0f;
    float _increment = 0.0f;
    bool _incrementsLeft = true;
    bool _first = true;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation = 0.0f;
    float _scaledMinIncrement = 0.0f;
    float _scaledIncrementSpan = 0.0f;
    float _scaledLength = 0.0f;
};

// The triangles a mesh surface emitter places particles on, with the rules
// that pick a triangle and a point on it.
struct PSMeshInfo {
    enum Distribution : int32_t {
        MSD_HOMOGENEOUS = 0,
        MSD_HETEROGENEOUS_1 = 1,
        MSD_HETEROGENEOUS_2 = 2,
        MSD_VERTEX = 3,
        MSD_EDGE = 4,
    };
    struct Triangle {
        float surfaceArea = 0.0f;
        Vec3 surfaceNormal;
        Vec3 v1, v2, v3;
        Vec3 vn1, vn2, vn3;
        Vec3 en1, en2, en3;
    };

    explicit PSMeshInfo(int32_t distribution) : distribution(distribution) {}
    // Low indices are favoured by the two first distributions.
    std::size_t getRandomTriangleIndex() const;
    void getRandomPositionAndNormal(std::size_t triangleIndex, Vec3* position, Vec3* normal) const;

    int32_t distribution;
    std::vector<Triangle> triangles;
};

// Stores a mesh to emit from; the mesh's triangles are not read, so it
// places no particle (they keep the position they had).
class PSMeshSurfaceEmitter : public PSEmitter {
public:
    static PSMeshSurfaceEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void prepare() override;
    uint32_t calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setMeshName(const std::string& meshName, bool buildNow = true);
    const std::string& getMeshName() const { return _meshName; }
    void setDistribution(int32_t distribution) { _distribution = distribution; }
    int32_t getDistribution() const { return _distribution; }
    void setScale(const Vec3& scale) { _scale = scale; }
    const Vec3& getScale() const { return _scale; }
    PSMeshInfo* getMeshInfo() const { return _meshInfo.get(); }

protected:
    PSMeshSurfaceEmitter() = default;
    void build();

    std::string _meshName;
    Quaternion _orientation;
    Vec3 _scale{1.0f, 1.0f, 1.0f};
    int32_t _distribution = PSMeshInfo::MSD_HOMOGENEOUS;
    std::unique_ptr<PSMeshInfo> _meshInfo;
    std::size_t _triangleIndex = 0;
    bool _directionSet = false;
};

// Particles start at listed positions, at random or in order once per start.
class PSPositionEmitter : public PSEmitter {
public:
    static PSPositionEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    uint32_t calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;

    void addPosition(const Vec3& position) { _positionList.push_back(position); }
    const std::vector<Vec3>& getPositions() const { return _positionList; }
    void setRandomized(bool randomized) { _randomized = randomized; }

protected:
    PSPositionEmitter() = default;

    std::vector<Vec3> _positionList;
    bool _randomized = true;
    uint32_t _index = 0;
};

// Emits one particle for each particle a master technique (and, when named,
// a master emitter) emits, where that particle is; its particles' slave
// behaviours follow the master particle.
class PSSlaveEmitter : public PSEmitter, public PSListener {
public:
    static PSSlaveEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void notifyStop() override;
    void prepare() override;
    void unPrepare() override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;
    void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* technique, PSParticle3D* particle) override;

    void setMasterTechniqueName(const std::string& name) { _masterTechniqueName = name; }
    const std::string& getMasterTechniqueName() const { return _masterTechniqueName; }
    void setMasterEmitterName(const std::string& name);
    const std::string& getMasterEmitterName() const { return _masterEmitterName; }

protected:
    PSSlaveEmitter() = default;
    void techniqueGone(PSParticleSystem3D* technique) override;
    // The master technique among the owning technique's siblings, or null.
    PSParticleSystem3D* findMasterTechnique() const;

    PSParticle3D* _masterParticle = nullptr;
    std::string _masterTechniqueName;
    std::string _masterEmitterName;
    Vec3 _masterPosition;
    Vec3 _masterDirection;
    bool _masterEmitterNameSet = false;
};

// Particles start on a sphere around the emitter (more often towards the
// corners of its bounding cube: the points are not spread evenly).
class PSSphereSurfaceEmitter : public PSEmitter {
public:
    static PSSphereSurfaceEmitter* create();
    PSEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PSSphereSurfaceEmitter() = default;

    float _radius = 10.0f;
    Vec3 _randomVector;
};

}  // namespace tessel
