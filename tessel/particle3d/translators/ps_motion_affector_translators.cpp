/*
 * Routes each property of a motion affector's block to a setter on that affector. Every
 * translateChildProperty follows the same pattern. It fetches the affector of its own kind from
 * the property's block and returns false when there is none. It then matches the property name
 * against a short keyword and a prefixed long form, and passes the property and the setter to a
 * shared reader. The boolean result tells the caller whether the property was taken. Any name with
 * no match yields false.
 */
#include "tessel/particle3d/translators/ps_motion_affector_translators.h"

#include "tessel/particle3d/translators/ps_affector_kind_reading.h"
#include "tessel/particle3d/runtime/affectors/ps_align_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_line_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_particle_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_path_follower.h"
#include "tessel/particle3d/runtime/affectors/ps_randomiser.h"
#include "tessel/particle3d/runtime/affectors/ps_velocity_matching_affector.h"

namespace tessel {

using namespace affector_kind_reading;

bool PSAlignAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    // affectorOf also hands back the property node through p. p is dereferenced only after an
    // affector came back, so a node of another shape, or a block built for another kind, stops at
    // the next line.
    auto* affector = affectorOf<PSAlignAffector>(node, p);
    if (!affector) return false;
    // The short and the prefixed keyword are interchangeable here. Whichever one matches, the same
    // setter runs with the same parsed value.
    if (isAnyOf(p->name, PSKW_resize, PSKW_align_aff_resize))
        return setBool(*this, compiler, p, affector, &PSAlignAffector::setResize);
    // Unmatched names are declined, not reported. The caller decides what an unhandled property
    // means.
    return false;
}

bool PSVelocityMatchingAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSVelocityMatchingAffector>(node, p);
    if (!affector) return false;
    if (isAnyOf(p->name, PSKW_radius, PSKW_velocity_matching_radius))
        return setFloat(*this, compiler, p, affector, &PSVelocityMatchingAffector::setRadius);
    return false;
}

bool PSParticleFollowerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSParticleFollower>(node, p);
    if (!affector) return false;
    if (isAnyOf(p->name, PSKW_min_distance, PSKW_follower_min_distance))
        return setFloat(*this, compiler, p, affector, &PSParticleFollower::setMinDistance);
    if (isAnyOf(p->name, PSKW_max_distance, PSKW_follower_max_distance))
        return setFloat(*this, compiler, p, affector, &PSParticleFollower::setMaxDistance);
    return false;
}

bool PSPathFollowerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSPathFollower>(node, p);
    if (!affector) return false;
    // There is a single keyword and no short alias. Each matching line calls addPoint, so points
    // keep the order of their lines in the block, and nothing here clears points added earlier.
    if (psKeywordIs(p->name, PSKW_path_follower_point))
        return setVector3(*this, compiler, p, affector, &PSPathFollower::addPoint);
    return false;
}

bool PSLineAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSLineAffector>(node, p);
    if (!affector) return false;
    // The name is bound once because up to four keyword pairs are tested against it.
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_max_deviation, PSKW_line_aff_max_deviation))
        return setFloat(*this, compiler, p, affector, &PSLineAffector::setMaxDeviation);
    if (isAnyOf(name, PSKW_time_step, PSKW_line_aff_time_step))
        return setFloat(*this, compiler, p, affector, &PSLineAffector::setTimeStep);
    if (isAnyOf(name, PSKW_end, PSKW_line_aff_end))
        return setVector3(*this, compiler, p, affector, &PSLineAffector::setEnd);
    if (isAnyOf(name, PSKW_drift, PSKW_line_aff_drift))
        return setFloat(*this, compiler, p, affector, &PSLineAffector::setDrift);
    return false;
}

bool PSRandomiserTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSRandomiser>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_max_deviation_x, PSKW_rand_aff_max_deviation_x))
        return setFloat(*this, compiler, p, affector, &PSRandomiser::setMaxDeviationX);
    if (isAnyOf(name, PSKW_max_deviation_y, PSKW_rand_aff_max_deviation_y))
        return setFloat(*this, compiler, p, affector, &PSRandomiser::setMaxDeviationY);
    if (isAnyOf(name, PSKW_max_deviation_z, PSKW_rand_aff_max_deviation_z))
        return setFloat(*this, compiler, p, affector, &PSRandomiser::setMaxDeviationZ);
    if (isAnyOf(name, PSKW_time_step, PSKW_rand_aff_time_step))
        return setFloat(*this, compiler, p, affector, &PSRandomiser::setTimeStep);
    // use_direction is the randomiser's only boolean. It reaches setRandomDirection rather than a
    // setter of the same name.
    if (isAnyOf(name, PSKW_use_direction, PSKW_rand_aff_direction))
        return setBool(*this, compiler, p, affector, &PSRandomiser::setRandomDirection);
    // Names shared with other affectors, such as the time step, still need the randomiser's own
    // keyword pair to be taken here.
    return false;
}

}  // namespace tessel
