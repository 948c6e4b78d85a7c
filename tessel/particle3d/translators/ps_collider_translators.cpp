/*
 * Reads the properties of the collider affectors and the collision-avoidance affector. Each
 * translateChildProperty gets the affector from the property's parent context through affectorOf,
 * typed as its own kind. It returns false when the kind differs, the name is unknown or the value
 * fails to read. The box, sphere and plane translators try their own names first and then fall
 * back on sharedColliderProperty. The inter-particle and avoidance translators have no such
 * fallback.
 */
#include "tessel/particle3d/translators/ps_collider_translators.h"

#include "tessel/particle3d/translators/ps_affector_kind_reading.h"
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_inter_particle_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_plane_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_sphere_collider.h"

namespace tessel {

using namespace affector_kind_reading;

namespace {

// The shared collider properties, through a translator made for the call.
bool sharedColliderProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // A fresh base translator is made for each property; it finds the collider again through the
    // node itself, so it needs no link to the calling translator.
    PSBaseColliderTranslator shared;
    return shared.translateChildProperty(compiler, node);
}

}  // namespace

// Each setting is accepted under a short name or a collision-prefixed name. For the two
// word-valued settings, a word matching no choice returns false and leaves the collider unchanged.
// For example, 'intersection sphere' keeps the current intersection type.
bool PSBaseColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* collider = affectorOf<PSBaseCollider>(node, p);
    // A different affector kind, or a node that is not a property, stops here before p is used.
    if (!collider) return false;
    if (isAnyOf(p->name, PSKW_friction, PSKW_collision_friction))
        return setFloat(*this, compiler, p, collider, &PSBaseCollider::setFriction);
    if (isAnyOf(p->name, PSKW_bouncyness, PSKW_collision_bouncyness))
        return setFloat(*this, compiler, p, collider, &PSBaseCollider::setBouncyness);
    std::string word;
    if (isAnyOf(p->name, PSKW_intersection, PSKW_collision_intersection)) {
        // A failed read returns false without touching the collider.
        if (!readWord(*this, compiler, p, word)) return false;
        if (psKeywordIs(word, PSKW_point)) {
            collider->setIntersectionType(PSBaseCollider::IT_POINT);
            return true;
        }
        if (psKeywordIs(word, PSKW_box)) {
            collider->setIntersectionType(PSBaseCollider::IT_BOX);
            return true;
        }
        return false;
    }
    if (psKeywordIs(p->name, PSKW_collision_type)) {
        if (!readWord(*this, compiler, p, word)) return false;
        if (psKeywordIs(word, PSKW_bounce)) {
            collider->setCollisionType(PSBaseCollider::CT_BOUNCE);
            return true;
        }
        if (psKeywordIs(word, PSKW_flow)) {
            collider->setCollisionType(PSBaseCollider::CT_FLOW);
            return true;
        }
        return false;
    }
    return false;
}

bool PSBoxColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* box = affectorOf<PSBoxCollider>(node, p);
    if (!box) return false;
    if (isAnyOf(p->name, PSKW_box_width, PSKW_box_collider_width))
        return setFloat(*this, compiler, p, box, &PSBoxCollider::setWidth);
    if (isAnyOf(p->name, PSKW_box_height, PSKW_box_collider_height))
        return setFloat(*this, compiler, p, box, &PSBoxCollider::setHeight);
    if (isAnyOf(p->name, PSKW_box_depth, PSKW_box_collider_depth))
        return setFloat(*this, compiler, p, box, &PSBoxCollider::setDepth);
    if (psKeywordIs(p->name, PSKW_inner_collision))
        return setBool(*this, compiler, p, box, &PSBoxCollider::setInnerCollision);
    // Names the box does not know, such as friction, go to the shared reader, which resolves the
    // same node again as a PSBaseCollider.
    return sharedColliderProperty(compiler, node);
}

bool PSSphereColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* sphere = affectorOf<PSSphereCollider>(node, p);
    if (!sphere) return false;
    if (isAnyOf(p->name, PSKW_radius, PSKW_sphere_collider_radius))
        return setFloat(*this, compiler, p, sphere, &PSSphereCollider::setRadius);
    if (psKeywordIs(p->name, PSKW_inner_collision))
        return setBool(*this, compiler, p, sphere, &PSSphereCollider::setInnerCollision);
    // Shares the fallback used by the box: inner_collision is read here, and the remaining names
    // go to the base collider reader.
    return sharedColliderProperty(compiler, node);
}

bool PSPlaneColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* plane = affectorOf<PSPlaneCollider>(node, p);
    if (!plane) return false;
    if (isAnyOf(p->name, PSKW_normal, PSKW_plane_collider_normal))
        return setVector3(*this, compiler, p, plane, &PSPlaneCollider::setNormal);
    // Only the normal is specific to the plane; every other name goes to the shared reader.
    return sharedColliderProperty(compiler, node);
}

bool PSInterParticleColliderTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* collider = affectorOf<PSParticle3DInterParticleCollider>(node, p);
    if (!collider) return false;
    if (isAnyOf(p->name, PSKW_adjustment, PSKW_ip_adjustment))
        return setFloat(*this, compiler, p, collider, &PSParticle3DInterParticleCollider::setAdjustment);
    // A response word other than the two choices drops through to the final false, as does any
    // name other than adjustment and collision_response.
    if (isAnyOf(p->name, PSKW_collision_response, PSKW_ip_collision_response)) {
        std::string word;
        if (!readWord(*this, compiler, p, word)) return false;
        if (psKeywordIs(word, PSKW_average_velocity)) {
            collider->setInterParticleCollisionResponse(PSParticle3DInterParticleCollider::IPCR_AVERAGE_VELOCITY);
            return true;
        }
        if (psKeywordIs(word, PSKW_angle_based_velocity)) {
            collider->setInterParticleCollisionResponse(PSParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
            return true;
        }
    }
    return false;
}

bool PSCollisionAvoidanceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* avoidance = affectorOf<PSCollisionAvoidanceAffector>(node, p);
    // Both a different affector kind and any name other than avoidance_radius return false before
    // anything is read.
    if (!avoidance || !psKeywordIs(p->name, PSKW_avoidance_radius)) return false;
    return setFloat(*this, compiler, p, avoidance, &PSCollisionAvoidanceAffector::setRadius);
}

}  // namespace tessel
