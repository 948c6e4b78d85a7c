/*
 * Picks a triangle, then a point and its normal on that triangle, by the chosen distribution, and
 * places particles there in the emitter's frame. The emitter builds an empty triangle set when a
 * mesh name is given or on prepare. Until that set exists it requests no particles, and with no
 * triangles it leaves particles where they are. The position step records whether it also set the
 * direction, so the direction step falls back to the base rule only when it did not.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/math/mat4.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

std::size_t PSMeshInfo::getRandomTriangleIndex() const {
    // An empty list yields index 0; callers check for an empty list before reading a triangle.
    if (triangles.empty()) return 0;
    const float last = static_cast<float>(triangles.size() - 1);
    if (distribution == MSD_HOMOGENEOUS || distribution == MSD_HETEROGENEOUS_1) {
        float a, b, s;
        // Rejection keeps (a, b) inside the unit quarter disc and off the origin, where log(s)/s
        // has no finite value; the polar formula then gives a normally distributed magnitude.
        do {
            a = systemRandomFraction();
            b = systemRandomFraction();
            s = a * a + b * b;
        } while (s >= 1.0f || s == 0.0f);
        // Clamped at 4 so the scaled index stays in range. With 9 triangles (last 8), a value of
        // 1.0 gives index 2 and 4.0 gives index 8, so low indices dominate.
        const double gauss = std::min(4.0, std::fabs(a * std::sqrt(-2.0 * std::log(s) / s)));
        return std::min(triangles.size() - 1, static_cast<std::size_t>(last * 0.25 * gauss));
    }
    // Other distributions pick uniformly; with 9 triangles, a fraction of 0.5 gives index 4.
    return static_cast<std::size_t>(systemRandomFraction() * last);
}

void PSMeshInfo::getRandomPositionAndNormal(std::size_t triangleIndex, Vec3* position, Vec3* normal) const {
    // at() throws std::out_of_range on a bad index instead of reading past the list.
    const Triangle& t = triangles.at(triangleIndex);
    if (distribution == MSD_EDGE) {
        const float along = systemRandomFraction();
        // Each edge is picked with equal chance, and the point lies a random fraction along it,
        // carrying that edge's normal.
        const float edge = 3.0f * systemRandomFraction();
        if (edge < 1.0f) {
            *position = t.v2 + (t.v1 - t.v2) * along;
            *normal = t.en1;
        } else if (edge < 2.0f) {
            *position = t.v3 + (t.v2 - t.v3) * along;
            *normal = t.en2;
        } else {
            *position = t.v1 + (t.v3 - t.v1) * along;
            *normal = t.en3;
        }
        return;
    }
    if (distribution == MSD_VERTEX) {
        // One of the three corners is picked with equal chance, carrying that corner's normal.
        const float vertex = 3.0f * systemRandomFraction();
        if (vertex < 1.0f) {
            *position = t.v1;
            *normal = t.vn1;
        } else if (vertex < 2.0f) {
            *position = t.v2;
            *normal = t.vn2;
        } else {
            *position = t.v3;
            *normal = t.vn3;
        }
        return;
    }
    float r = systemRandomFraction();
    float s = systemRandomFraction();
    // Folding a pair that sums past 1 keeps the barycentric weights non-negative, so the point
    // stays inside the triangle. For example, r 0.7 and s 0.6 become 0.3 and 0.4, leaving 0.3 for
    // v3.
    if (r + s > 1.0f) {
        r = 1.0f - r;
        s = 1.0f - s;
    }
    *position = t.v1 * r + t.v2 * s + t.v3 * (1.0f - r - s);
    *normal = t.surfaceNormal;
}

PSMeshSurfaceEmitter* PSMeshSurfaceEmitter::create() {
    auto* emitter = new (std::nothrow) PSMeshSurfaceEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSMeshSurfaceEmitter::clone() {
    PSMeshSurfaceEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSMeshSurfaceEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    // The triangle data itself is not copied; the copy builds its own on prepare from the copied
    // name, provided that name is not empty.
    auto* mesh = static_cast<PSMeshSurfaceEmitter*>(emitter);
    mesh->_meshName = _meshName;
    mesh->_distribution = _distribution;
    mesh->_orientation = _orientation;
    mesh->_scale = _scale;
}

void PSMeshSurfaceEmitter::build() { _meshInfo = std::make_unique<PSMeshInfo>(_distribution); }

void PSMeshSurfaceEmitter::setMeshName(const std::string& meshName, bool buildNow) {
    _meshName = meshName;
    if (buildNow) build();
}

void PSMeshSurfaceEmitter::prepare() {
    PSEmitter::prepare();
    if (!_meshName.empty()) build();
}

uint32_t PSMeshSurfaceEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!_meshInfo) return 0;
    return PSEmitter::calculateRequestedParticles(timeElapsed);
}

void PSMeshSurfaceEmitter::initParticlePosition(PSParticle3D* particle) {
    // Reset for each particle so a direction set for an earlier particle is never reused.
    _directionSet = false;
    if (!_meshInfo || _meshInfo->triangles.empty()) return;
    _triangleIndex = _meshInfo->getRandomTriangleIndex();
    Vec3 point, normal;
    _meshInfo->getRandomPositionAndNormal(_triangleIndex, &point, &normal);
    // The point is scaled per axis, then turned by the technique's rotation before being added to
    // the derived position.
    Vec3 offset(point.x * _emitterScale.x, point.y * _emitterScale.y, point.z * _emitterScale.z);
    techniqueRotation().transformVector(offset, &offset);
    const Vec3 position = getDerivedPosition() + offset;
    if (_isAutoDirection) {
        // With automatic direction and a zero normal, neither position nor direction is set here.
        // The particle keeps its old position, and the base direction rule applies.
        if (normal != Vec3::ZERO) {
            particle->position = position;
            const float angle = generateAngle();
            particle->direction = angle != 0.0f ? PSVectorUtil::randomDeviant(normal, angle, _upVector) : normal;
            particle->originalDirection = particle->direction;
            _directionSet = true;
        }
    } else {
        particle->position = position;
    }
    particle->originalPosition = particle->position;
}

void PSMeshSurfaceEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_directionSet) PSEmitter::initParticleDirection(particle);
}

}  // namespace tessel
