#pragma once

#include "tessel/particle3d/runtime/affectors/ps_base_collider.h"

namespace tessel {

// Keeps particles out of (or, with inner collision, inside) an axis-aligned
// box around the affector.
class PSBoxCollider : public PSBaseCollider {
public:
    static PSBoxCollider* create();

    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void setWidth(float width) { _width = width; }
    float getWidth() const { return _width; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }
    const AABB& getBox() const { return _box; }

    void calculateDirectionAfterCollision(PSParticle3D* particle);

protected:
    PSBoxCollider() = default;

    void calculateBounds();
    // The distance is no larger than any of the six face distances.
    bool isSmallestValue(float value, const Vec3& position) const;
    void collide(PSParticle3D* particle);

    float _width = 100.0f;
    float _height = 100.0f;
    float _depth = 100.0f;
    float _xmin = 0.0f, _xmax = 0.0f, _ymin = 0.0f, _ymax = 0.0f, _zmin = 0.0f, _zmax = 0.0f;
    AABB _box;
    Vec3 _predictedPosition;
    bool _innerCollision = false;
};

}  // namespace tessel
