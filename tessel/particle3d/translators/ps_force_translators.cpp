/*
 * Reads the script properties and nested attribute blocks of the force-style affectors. Each
 * translateChildProperty fetches its affector from the property's block with affectorOf. It
 * returns false when the block is not of its kind or the property is unknown or unreadable. The
 * linear and sine translators hand leftover properties to PSBaseForceAffectorTranslator for the
 * force vector and force application they share. Jet and vortex take their attribute either as one
 * number, wrapped by fixedAttribute, or as a nested block built by PSDynamicAttributeTranslator.
 * Force-field setters run between suppressGeneration(true) and suppressGeneration(false).
 */
#include "tessel/particle3d/translators/ps_force_translators.h"

#include <cstdint>

#include "tessel/particle3d/translators/ps_affector_kind_reading.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/translators/ps_dynamic_attribute_translator.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_gravity.h"
#include "tessel/particle3d/runtime/affectors/ps_jet.h"
#include "tessel/particle3d/runtime/affectors/ps_linear_force.h"
#include "tessel/particle3d/runtime/affectors/ps_sine_force.h"
#include "tessel/particle3d/runtime/affectors/ps_vortex.h"

namespace tessel {

using namespace affector_kind_reading;

namespace {

// A throwaway base translator: the call re-fetches the affector from the same node as a
// PSBaseForceAffector and returns that translator's verdict.
bool sharedForceProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSBaseForceAffectorTranslator shared;
    return shared.translateChildProperty(compiler, node);
}

// Reads the value and hands it to the field's setter with generation off,
// so nothing reaches the field while the script is read.
template <class Value, class Setter>
bool setFieldValue(PSForceFieldAffector* field, bool read, const Value& value, Setter setter) {
    // The read has already happened by the time this runs. A failed read returns false without
    // touching the field or its generation flag.
    if (!read) return false;
    field->suppressGeneration(true);
    (field->*setter)(value);
    field->suppressGeneration(false);
    return true;
}

}  // namespace

bool PSBaseForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* force = affectorOf<PSBaseForceAffector>(node, p);
    if (!force) return false;
    // Both keyword spellings are accepted. setVector3 does the read and the set, and its result
    // becomes this method's result.
    if (isAnyOf(p->name, PSKW_force_vector, PSKW_force_aff_vector))
        return setVector3(*this, compiler, p, force, &PSBaseForceAffector::setForceVector);
    if (isAnyOf(p->name, PSKW_force_application, PSKW_force_aff_application)) {
        std::string word;
        // Only the words for add and average are accepted. Any other word, or a failed read, falls
        // through to return false with the application unchanged.
        if (!readWord(*this, compiler, p, word)) return false;
        if (psKeywordIs(word, PSKW_add)) {
            force->setForceApplication(PSBaseForceAffector::FA_ADD);
            return true;
        }
        if (psKeywordIs(word, PSKW_average)) {
            force->setForceApplication(PSBaseForceAffector::FA_AVERAGE);
            return true;
        }
    }
    return false;
}

bool PSLinearForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    // The linear force has no properties of its own. This check only confirms the block's kind
    // before delegating.
    if (!affectorOf<PSLinearForceAffector>(node, p)) return false;
    return sharedForceProperty(compiler, node);
}

bool PSSineForceAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* sine = affectorOf<PSSineForceAffector>(node, p);
    if (!sine) return false;
    float value = 0.0f;
    // Each frequency bound has two keyword spellings. A matching keyword with an unreadable value
    // returns false rather than falling back to the shared properties.
    if (isAnyOf(p->name, PSKW_min_frequency, PSKW_sinef_aff_frequency_min)) {
        if (!readFloat(*this, compiler, p, value)) return false;
        sine->setFrequencyMin(value);
        return true;
    }
    if (isAnyOf(p->name, PSKW_max_frequency, PSKW_sinef_aff_frequency_max)) {
        if (!readFloat(*this, compiler, p, value)) return false;
        sine->setFrequencyMax(value);
        return true;
    }
    return sharedForceProperty(compiler, node);
}

bool PSGravityAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* gravity = affectorOf<PSGravityAffector>(node, p);
    float value = 0.0f;
    // The conditions short-circuit, so readFloat runs only for the gravity keyword on a gravity
    // block.
    if (!gravity || !psKeywordIs(p->name, PSKW_gravity) || !readFloat(*this, compiler, p, value)) return false;
    gravity->setGravity(value);
    return true;
}

bool PSJetAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* jet = affectorOf<PSJetAffector>(node, p);
    float value = 0.0f;
    if (!jet || !isAnyOf(p->name, PSKW_acceleration, PSKW_jet_aff_accel) || !readFloat(*this, compiler, p, value)) {
        return false;
    }
    // A plain number becomes a fixed dynamic attribute, the same slot a nested attribute block
    // fills in translateChildObject.
    jet->setDynAcceleration(fixedAttribute(value));
    return true;
}

// The attribute of a block whose class is one of the two words, with the
// affector of the enclosing block; the caller owns the attribute.
template <class Kind>
PSDynamicAttribute* attributeBlock(PSScriptCompiler* compiler, PSAbstractNode* node, PSKeyword a, PSKeyword b,
                                   Kind*& affector) {
    // block receives the enclosing object, which must exist whenever an affector is returned, so
    // its className can be tested.
    PSObjectAbstractNode* block = nullptr;
    affector = affectorOfBlock<Kind>(node, block);
    if (!affector || !isAnyOf(block->className, a, b)) return nullptr;
    // Any null result from translateBlock makes the caller return false, leaving the affector
    // unchanged.
    return PSDynamicAttributeTranslator::translateBlock(compiler, block);
}

bool PSJetAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSJetAffector* jet = nullptr;
    // Accepts a nested block named with either acceleration keyword and replaces the jet's
    // acceleration attribute with it.
    PSDynamicAttribute* attribute = attributeBlock(compiler, node, PSKW_acceleration, PSKW_jet_aff_accel, jet);
    if (!attribute) return false;
    jet->setDynAcceleration(attribute);
    return true;
}

bool PSVortexAffectorTranslator::translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSVortexAffector* vortex = nullptr;
    // Accepts a nested block named with either rotation-speed keyword.
    PSDynamicAttribute* attribute = attributeBlock(compiler, node, PSKW_rotation_speed, PSKW_vortex_aff_speed, vortex);
    if (!attribute) return false;
    vortex->setRotationSpeedAttribute(attribute);
    return true;
}

bool PSVortexAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* vortex = affectorOf<PSVortexAffector>(node, p);
    if (!vortex) return false;
    if (isAnyOf(p->name, PSKW_rotation_axis, PSKW_vortex_aff_vector))
        return setVector3(*this, compiler, p, vortex, &PSVortexAffector::setRotationVector);
    float value = 0.0f;
    // A keyword match with an unreadable value also ends at return false, so the caller reports it
    // as unknown.
    if (isAnyOf(p->name, PSKW_rotation_speed, PSKW_vortex_aff_speed) && readFloat(*this, compiler, p, value)) {
        vortex->setRotationSpeedAttribute(fixedAttribute(value));
        return true;
    }
    return false;
}

bool PSForceFieldAffectorTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* field = affectorOf<PSForceFieldAffector>(node, p);
    if (!field) return false;
    const std::string& name = p->name;
    float number = 0.0f;
    unsigned whole = 0;
    bool flag = false;
    Vec3 vector;
    // The type word is read before generation is suppressed, so a failed read leaves the suppress
    // flag untouched.
    if (psKeywordIs(name, PSKW_forcefield_type)) {
        std::string word;
        if (!readWord(*this, compiler, p, word)) return false;
        field->suppressGeneration(true);
        // An unknown word still passes through the suppress and unsuppress pair, but it sets
        // nothing and returns false.
        bool known = true;
        if (psKeywordIs(word, PSKW_realtime)) {
            field->setForceFieldType(PSForceField::FF_REALTIME_CALC);
        } else if (psKeywordIs(word, PSKW_matrix)) {
            field->setForceFieldType(PSForceField::FF_MATRIX_CALC);
        } else {
            known = false;
        }
        field->suppressGeneration(false);
        return known;
    }
    if (psKeywordIs(name, PSKW_delta))
        return setFieldValue(field, readFloat(*this, compiler, p, number), number, &PSForceFieldAffector::setDelta);
    // The force keyword sets the field's scale force.
    if (psKeywordIs(name, PSKW_force))
        return setFieldValue(field, readFloat(*this, compiler, p, number), number, &PSForceFieldAffector::setScaleForce);
    if (psKeywordIs(name, PSKW_octaves)) {
        // The read is a separate statement because the cast copies whole. Inside the argument
        // list, that copy could be taken before readUInt runs.
        const bool read = readUInt(*this, compiler, p, whole);
        return setFieldValue(field, read, static_cast<uint16_t>(whole), &PSForceFieldAffector::setOctaves);
    }
    if (psKeywordIs(name, PSKW_frequency)) {
        const bool read = readFloat(*this, compiler, p, number);
        // Read as float, then widened to double for the setter. The read comes first for the same
        // reason as the octave count.
        return setFieldValue(field, read, static_cast<double>(number), &PSForceFieldAffector::setFrequency);
    }
    if (psKeywordIs(name, PSKW_amplitude)) {
        const bool read = readFloat(*this, compiler, p, number);
        return setFieldValue(field, read, static_cast<double>(number), &PSForceFieldAffector::setAmplitude);
    }
    if (psKeywordIs(name, PSKW_persistence)) {
        const bool read = readFloat(*this, compiler, p, number);
        return setFieldValue(field, read, static_cast<double>(number), &PSForceFieldAffector::setPersistence);
    }
    if (psKeywordIs(name, PSKW_forcefield_size)) {
        const bool read = readUInt(*this, compiler, p, whole);
        // Read as unsigned, then passed as a 32-bit size.
        return setFieldValue(field, read, static_cast<uint32_t>(whole), &PSForceFieldAffector::setForceFieldSize);
    }
    if (psKeywordIs(name, PSKW_worldsize))
        return setFieldValue(field, readVector3(*this, compiler, p, vector), vector, &PSForceFieldAffector::setWorldSize);
    if (psKeywordIs(name, PSKW_ignore_negative_x))
        return setFieldValue(field, readBool(*this, compiler, p, flag), flag, &PSForceFieldAffector::setIgnoreNegativeX);
    if (psKeywordIs(name, PSKW_ignore_negative_y))
        return setFieldValue(field, readBool(*this, compiler, p, flag), flag, &PSForceFieldAffector::setIgnoreNegativeY);
    if (psKeywordIs(name, PSKW_ignore_negative_z))
        return setFieldValue(field, readBool(*this, compiler, p, flag), flag, &PSForceFieldAffector::setIgnoreNegativeZ);
    if (psKeywordIs(name, PSKW_movement))
        return setFieldValue(field, readVector3(*this, compiler, p, vector), vector, &PSForceFieldAffector::setMovement);
    if (psKeywordIs(name, PSKW_movement_frequency)) {
        const bool read = readFloat(*this, compiler, p, number);
        // Passed as a float, by reference, like delta and force; it still needs the read first,
        // because number is reused across branches.
        return setFieldValue(field, read, number, &PSForceFieldAffector::setMovementFrequency);
    }
    return false;
}

}  // namespace tessel
