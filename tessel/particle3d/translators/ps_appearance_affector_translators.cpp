/*
 * Kind translators for the colour, scale, scale-velocity, geometry-rotator, texture-animator and
 * texture-rotator affectors. Each method takes the affector from the context of the node's parent,
 * cast to its own kind, and returns true only when it claims the node. A false result makes the
 * affector translator try elsewhere or report the node. A property with one float becomes a fixed
 * attribute through setFixed. A nested block of the same name becomes a dynamic attribute through
 * setFromBlock, which claims the block even when no attribute comes of it.
 */
#include "tessel/particle3d/translators/ps_appearance_affector_translators.h"

#include <cstdint>
#include <iterator>

#include "tessel/particle3d/translators/ps_affector_kind_reading.h"
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_geometry_rotator.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_scale_velocity_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"
#include "tessel/particle3d/runtime/affectors/ps_texture_rotator.h"

namespace tessel {

using namespace affector_kind_reading;

namespace {

// Keeps only the low 16 bits, so a cell of 70000 becomes 4464.
uint16_t low16(unsigned value) { return static_cast<uint16_t>(value & 0xffffu); }

}  // namespace

bool PSColorAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSColorAffector>(node, p);
    if (!affector) return false;
    if (isAnyOf(p->name, PSKW_time_colour, PSKW_colour_aff_time_colour)) {
        // Four or five values are accepted; with four, alpha stays 0. For example, "0.5 1 0 0"
        // adds the colour (1, 0, 0, 0) at time 0.5.
        if (!checkValueCountRange(compiler, p, p->name, 4, 5)) return false;
        // time, red, green, blue and alpha in order; a value that does not
        // read leaves its part at 0 and the others keep their places.
        float parts[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        std::size_t i = 0;
        for (auto it = p->values.begin(); it != p->values.end() && i < 5; ++it, ++i) getFloat(it->get(), parts[i]);
        affector->addColor(parts[0], Vec4(parts[1], parts[2], parts[3], parts[4]));
        return true;
    }
    if (psKeywordIs(p->name, PSKW_colour_operation)) {
        std::string word;
        // A word that cannot be read, or that is neither set nor multiply, returns false, so the
        // property is reported as unknown.
        if (!readString(*this, compiler, p, word)) return false;
        if (psKeywordIs(word, PSKW_set)) {
            affector->setColorOperation(PSColorAffector::CAO_SET);
            return true;
        }
        if (psKeywordIs(word, PSKW_multiply)) {
            affector->setColorOperation(PSColorAffector::CAO_MULTIPLY);
            return true;
        }
    }
    return false;
}

bool PSScaleAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSScaleAffector>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    if (psKeywordIs(name, PSKW_xyz_scale))
        return setFixed(*this, compiler, p, affector, &PSScaleAffector::setScaleXYZAttribute);
    if (psKeywordIs(name, PSKW_x_scale))
        return setFixed(*this, compiler, p, affector, &PSScaleAffector::setScaleXAttribute);
    if (psKeywordIs(name, PSKW_y_scale))
        return setFixed(*this, compiler, p, affector, &PSScaleAffector::setScaleYAttribute);
    if (psKeywordIs(name, PSKW_z_scale))
        return setFixed(*this, compiler, p, affector, &PSScaleAffector::setScaleZAttribute);
    if (psKeywordIs(name, PSKW_since_start_system))
        return setBool(*this, compiler, p, affector, &PSScaleAffector::setSinceStartSystem);
    return false;
}

bool PSScaleAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* block = nullptr;
    auto* affector = affectorOfBlock<PSScaleAffector>(node, block);
    if (!affector) return false;
    const std::string& name = block->className;
    // The same keywords as the properties, written as blocks so the value can be a dynamic
    // attribute instead of a fixed one.
    if (psKeywordIs(name, PSKW_xyz_scale))
        return setFromBlock(compiler, block, affector, &PSScaleAffector::setScaleXYZAttribute);
    if (psKeywordIs(name, PSKW_x_scale))
        return setFromBlock(compiler, block, affector, &PSScaleAffector::setScaleXAttribute);
    if (psKeywordIs(name, PSKW_y_scale))
        return setFromBlock(compiler, block, affector, &PSScaleAffector::setScaleYAttribute);
    if (psKeywordIs(name, PSKW_z_scale))
        return setFromBlock(compiler, block, affector, &PSScaleAffector::setScaleZAttribute);
    return false;
}

bool PSScaleVelocityAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSScaleVelocityAffector>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    if (psKeywordIs(name, PSKW_velocity_scale))
        return setFixed(*this, compiler, p, affector, &PSScaleVelocityAffector::setVelocityScaleAttribute);
    if (psKeywordIs(name, PSKW_since_start_system))
        return setBool(*this, compiler, p, affector, &PSScaleVelocityAffector::setSinceStartSystem);
    if (psKeywordIs(name, PSKW_stop_at_flip))
        return setBool(*this, compiler, p, affector, &PSScaleVelocityAffector::setStopAtFlip);
    return false;
}

bool PSScaleVelocityAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* block = nullptr;
    auto* affector = affectorOfBlock<PSScaleVelocityAffector>(node, block);
    if (!affector) return false;
    // Only velocity_scale may be written as a block; any other child object is declined.
    if (psKeywordIs(block->className, PSKW_velocity_scale))
        return setFromBlock(compiler, block, affector, &PSScaleVelocityAffector::setVelocityScaleAttribute);
    return false;
}

bool PSGeometryRotatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSGeometryRotator>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    // Each property here accepts two keyword spellings.
    if (isAnyOf(name, PSKW_use_own_rotation, PSKW_geom_rot_use_own_rotation))
        return setBool(*this, compiler, p, affector, &PSGeometryRotator::setUseOwnRotationSpeed);
    if (isAnyOf(name, PSKW_rotation_speed, PSKW_geom_rot_rotation_speed))
        return setFixed(*this, compiler, p, affector, &PSGeometryRotator::setRotationSpeedAttribute);
    // The axis is read as a plain vector; only the speed can also come from a block.
    if (isAnyOf(name, PSKW_rotation_axis, PSKW_geom_rot_axis))
        return setVector3(*this, compiler, p, affector, &PSGeometryRotator::setRotationAxis);
    return false;
}

bool PSGeometryRotatorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* block = nullptr;
    auto* affector = affectorOfBlock<PSGeometryRotator>(node, block);
    if (!affector) return false;
    if (isAnyOf(block->className, PSKW_rotation_speed, PSKW_geom_rot_rotation_speed))
        return setFromBlock(compiler, block, affector, &PSGeometryRotator::setRotationSpeedAttribute);
    return false;
}

bool PSTextureAnimatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSTextureAnimator>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    // The step is read as a plain float, not as an attribute.
    if (isAnyOf(name, PSKW_time_step, PSKW_time_step_animation)) {
        float step = 0.0f;
        if (!readFloat(*this, compiler, p, step)) return false;
        affector->setAnimationTimeStep(step);
        return true;
    }
    if (isAnyOf(name, PSKW_texture_coords_start, PSKW_start_texture_coords_range)) {
        unsigned cell = 0;
        if (!readUInt(*this, compiler, p, cell)) return false;
        // Only the low 16 bits of the cell are kept.
        affector->setTextureCoordsStart(low16(cell));
        return true;
    }
    if (isAnyOf(name, PSKW_texture_coords_end, PSKW_end_texture_coords_range)) {
        unsigned cell = 0;
        if (!readUInt(*this, compiler, p, cell)) return false;
        affector->setTextureCoordsEnd(low16(cell));
        return true;
    }
    if (psKeywordIs(name, PSKW_texture_animation_type)) {
        std::string word;
        if (!readString(*this, compiler, p, word)) return false;
        int32_t type = -1;
        if (psKeywordIs(word, PSKW_loop)) type = PSTextureAnimator::TAT_LOOP;
        else if (psKeywordIs(word, PSKW_up_down)) type = PSTextureAnimator::TAT_UP_DOWN;
        else if (psKeywordIs(word, PSKW_random)) type = PSTextureAnimator::TAT_RANDOM;
        // A word other than loop, up_down or random is declined, and the type is left unchanged.
        if (type < 0) return false;
        affector->setTextureAnimationType(type);
        return true;
    }
    if (psKeywordIs(name, PSKW_texture_start_random)) {
        bool random = false;
        if (!readBool(*this, compiler, p, random)) return false;
        affector->setStartRandom(random);
        return true;
    }
    return false;
}

bool PSTextureRotatorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* affector = affectorOf<PSTextureRotator>(node, p);
    if (!affector) return false;
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_use_own_rotation, PSKW_tex_rot_use_own_rotation))
        return setBool(*this, compiler, p, affector, &PSTextureRotator::setUseOwnRotationSpeed);
    if (isAnyOf(name, PSKW_rotation_speed, PSKW_tex_rot_speed))
        return setFixed(*this, compiler, p, affector, &PSTextureRotator::setRotationSpeedAttribute);
    // rotation and rotation_speed go to separate attribute setters; both can also be written as
    // blocks.
    if (isAnyOf(name, PSKW_rotation, PSKW_tex_rot_rotation))
        return setFixed(*this, compiler, p, affector, &PSTextureRotator::setRotationAttribute);
    return false;
}

bool PSTextureRotatorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* block = nullptr;
    auto* affector = affectorOfBlock<PSTextureRotator>(node, block);
    if (!affector) return false;
    const std::string& name = block->className;
    // A block of either name is claimed even when setFromBlock makes no attribute from it.
    if (isAnyOf(name, PSKW_rotation_speed, PSKW_tex_rot_speed))
        return setFromBlock(compiler, block, affector, &PSTextureRotator::setRotationSpeedAttribute);
    if (isAnyOf(name, PSKW_rotation, PSKW_tex_rot_rotation))
        return setFromBlock(compiler, block, affector, &PSTextureRotator::setRotationAttribute);
    return false;
}

}  // namespace tessel
