/*
 * Builds an emitter from an emitter block and reads its settings. translate looks up the type's
 * translator in the PSEmitterManager singleton and creates the emitter. It attaches the emitter to
 * the technique in the parent context, names it from the block's first value and stores it as the
 * block's context. Each property child goes first to translateCommonProperty, and to the kind
 * translator only if that declines it. Nested blocks named after a dynamic setting become dynamic
 * attributes; other blocks go to the kind translator or to general dispatch.
 */
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/translators/ps_dynamic_attribute_translator.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_manager.h"
#include "tessel/particle3d/translators/ps_emitter_translators.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

using AttributeSetter = void (PSEmitter::*)(PSDynamicAttribute*);

// Pairs a property name with the emitter setter that takes a dynamic attribute, so the
// plain-number form and the block form of a setting share one table.
struct DynamicSetting {
    PSKeyword keyword;
    AttributeSetter setter;
};

// Settings written either as one number or as a dynamic-attribute block.
const DynamicSetting kDynamicSettings[] = {
    {PSKW_emission_rate, &PSEmitter::setEmissionRateAttribute},
    {PSKW_time_to_live, &PSEmitter::setTimeToLiveAttribute},
    {PSKW_mass, &PSEmitter::setMassAttribute},
    {PSKW_velocity, &PSEmitter::setVelocityAttribute},
    {PSKW_duration, &PSEmitter::setDurationAttribute},
    {PSKW_repeat_delay, &PSEmitter::setRepeatDelayAttribute},
    {PSKW_angle, &PSEmitter::setAngleAttribute},
    {PSKW_all_particle_dimensions, &PSEmitter::setAllDimensionsAttribute},
    {PSKW_particle_width, &PSEmitter::setWidthAttribute},
    {PSKW_particle_height, &PSEmitter::setHeightAttribute},
    {PSKW_particle_depth, &PSEmitter::setDepthAttribute},
};

// Linear search in table order; null when the name is not a dynamic setting.
const DynamicSetting* dynamicSettingNamed(const std::string& name) {
    for (const DynamicSetting& setting : kDynamicSettings) {
        if (psKeywordIs(name, setting.keyword)) return &setting;
    }
    return nullptr;
}

bool isAnyOf(const std::string& name, PSKeyword a, PSKeyword b) { return psKeywordIs(name, a) || psKeywordIs(name, b); }

// Four floats of a colour property; three values pass the check but are
// not applied.
bool readColour(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Vec4& colour) {
    Vec4 read;
    if (!t.passValidateProperty(c, p, p->name, PSType::ThreeOrFour) ||
        !PSScriptTranslator::getVector4(p->values.begin(), p->values.end(), read))
        return false;
    // The caller's colour is written only when both validation and reading succeed.
    colour = read;
    return true;
}

void translateEmits(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, PSEmitter& emitter) {
    // Takes one or two values: the particle type word, then an optional name.
    if (!t.checkValueCountRange(c, p, p->name, 1, 2)) return;
    std::string word;
    if (!PSScriptTranslator::getString(p->values[0].get(), word)) return;
    // An unknown type word leaves the emits type unchanged, but a given name is still set.
    const int type = particleTypeWord(word);
    if (type >= 0) emitter.setEmitsType(type);
    std::string emitsName;
    if (p->values.size() == 2 && PSScriptTranslator::getString(p->values[1].get(), emitsName))
        emitter.setEmitsName(emitsName);
}

// True when the property is one every emitter has (handled or skipped).
bool translateCommonProperty(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                             PSEmitter& emitter) {
    const std::string& name = p->name;
    bool flag = false;
    float number = 0.0f;
    unsigned index = 0;
    Vec3 vector;
    Quaternion quaternion;
    Vec4 colour;
    // A plain number becomes a fixed attribute holding it. For example, 'emission_rate 20' passes
    // a fixed attribute of value 20 to setEmissionRateAttribute. The block form is handled in
    // translate.
    if (const DynamicSetting* setting = dynamicSettingNamed(name)) {
        if (readFloat(t, c, p, number)) {
            auto* fixed = new (std::nothrow) PSDynamicAttributeFixed();
            if (fixed) {
                fixed->setValue(number);
                (emitter.*(setting->setter))(fixed);
            }
        }
    } else if (psKeywordIs(name, PSKW_enabled)) {
        if (readBool(t, c, p, flag)) emitter.setEnabled(flag);
    } else if (psKeywordIs(name, PSKW_position)) {
        if (readVector3(t, c, p, vector)) emitter.setPosition(vector);
    } else if (psKeywordIs(name, PSKW_direction)) {
        if (readVector3(t, c, p, vector)) emitter.setParticleDirection(vector);
    } else if (psKeywordIs(name, PSKW_orientation)) {
        if (readQuaternion(t, c, p, quaternion)) emitter.setParticleOrientation(quaternion);
    } else if (isAnyOf(name, PSKW_start_orientation_range, PSKW_range_start_orientation)) {
        if (readQuaternion(t, c, p, quaternion)) emitter.setParticleOrientationRangeStart(quaternion);
    } else if (isAnyOf(name, PSKW_end_orientation_range, PSKW_range_end_orientation)) {
        if (readQuaternion(t, c, p, quaternion)) emitter.setParticleOrientationRangeEnd(quaternion);
    } else if (isAnyOf(name, PSKW_start_texture_coords_range, PSKW_start_texture_coords)) {
        // The unsigned index is narrowed to 16 bits, so it is kept modulo 65536; for example,
        // 65537 gives 1.
        if (readUInt(t, c, p, index)) emitter.setParticleTextureCoordsRangeStart(static_cast<uint16_t>(index));
    } else if (isAnyOf(name, PSKW_end_texture_coords_range, PSKW_end_texture_coords)) {
        if (readUInt(t, c, p, index)) emitter.setParticleTextureCoordsRangeEnd(static_cast<uint16_t>(index));
    } else if (psKeywordIs(name, PSKW_texture_coords)) {
        if (readUInt(t, c, p, index)) emitter.setParticleTextureCoords(static_cast<uint16_t>(index));
    } else if (psKeywordIs(name, PSKW_colour)) {
        if (readColour(t, c, p, colour)) emitter.setParticleColor(colour);
    } else if (psKeywordIs(name, PSKW_start_colour_range)) {
        if (readColour(t, c, p, colour)) emitter.setParticleColorRangeStart(colour);
    } else if (psKeywordIs(name, PSKW_end_colour_range)) {
        if (readColour(t, c, p, colour)) emitter.setParticleColorRangeEnd(colour);
    } else if (psKeywordIs(name, PSKW_emits)) {
        translateEmits(t, c, p, emitter);
    } else if (psKeywordIs(name, PSKW_auto_direction)) {
        if (readBool(t, c, p, flag)) emitter.setAutoDirection(flag);
    } else if (psKeywordIs(name, PSKW_keep_local)) {
        if (readBool(t, c, p, flag)) emitter.setKeepLocal(flag);
    } else if (psKeywordIs(name, PSKW_force_emission)) {
        if (readBool(t, c, p, flag)) emitter.setForceEmission(flag);
    } else {
        return false;
    }
    // A matched name returns true even when its value failed to read, so a bad common value is
    // never passed on to the kind translator.
    return true;
}

}  // namespace

void PSEmitterTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object) return;
    const std::string type = object->name;
    PSEmitterManager* manager = PSEmitterManager::getInstance();
    PSScriptTranslator* kindTranslator = manager->getTranslator(type);
    // An unregistered type makes no emitter.
    if (!kindTranslator) return;
    auto* technique = parentContextAs<PSParticleSystem3D>(object);
    // A technique that is full takes no more: the block is not even built.
    if (technique && !technique->acceptsMoreEmitters()) return;
    PSEmitter* emitter = manager->createEmitter(type);
    if (!emitter) return;
    target = emitter;
    emitter->setEmitterType(type);
    // Without a technique in the parent context, the emitter is made but attached to nothing;
    // target still points at it.
    if (technique) technique->addEmitter(emitter);
    if (!object->values.empty()) {
        std::string name;
        // Only the first value is read as the name; a value that is not a string leaves the
        // emitter unnamed.
        if (getString(object->values.front().get(), name)) emitter->setName(name);
    }
    // Set before the loop because the kind translators find the emitter through the parent
    // context.
    setNodeContext(object, emitter);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (PSObjectAbstractNode* block = asObject(child)) {
            // Blocks are matched by className. For example, 'emission_rate dyn_random { ... }'
            // passes the attribute built by translateBlock to setEmissionRateAttribute.
            if (const DynamicSetting* setting = dynamicSettingNamed(block->className)) {
                if (PSDynamicAttribute* attribute = PSDynamicAttributeTranslator::translateBlock(compiler, block))
                    (emitter->*(setting->setter))(attribute);
            } else if (!psKeywordIs(block->className, PSKW_camera_dependency) &&
                       !kindTranslator->translateChildObject(compiler, block)) {
                processNode(compiler, block);
            }
        } else if (PSPropertyAbstractNode* property = asProperty(child)) {
            // The kind translator's result is not used, so a property that neither reader takes is
            // dropped without a report here.
            if (!translateCommonProperty(*this, compiler, property, *emitter))
                kindTranslator->translateChildProperty(compiler, property);
        }
    }
}

}  // namespace tessel
