/*
 * Turns the top-level system block and its technique blocks into particle-system objects. The
 * system translator works only on the system it was handed in target. It stores that system in the
 * block's context and hands child objects to the general node dispatch. The technique translator
 * reads that context to find its parent, creates a new PSParticleSystem3D as the technique, and
 * adds it as a child. It stores the technique in its own block's context, so the renderer,
 * observer and other blocks inside it can reach it. Technique properties are matched in one chain,
 * and unknown ones are reported unless they are on an ignore list.
 */
#include "tessel/particle3d/translators/ps_system_translators.h"

#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

void PSParticleSystem3DTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    // With no system to fill, the whole block is skipped, including its child blocks.
    PSParticleSystem3D* system = target;
    if (!object || object->name.empty() || !system) return;
    // The context is set before the children are processed, so technique blocks find this system
    // as their parent.
    setNodeContext(object, system);
    system->setName(object->name);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            // Child objects (techniques, materials) are dispatched as they appear, interleaved
            // with the property handling below.
            processNode(compiler, child);
            continue;
        }
        PSPropertyAbstractNode* property = asProperty(child);
        if (!property) {
            reportUnexpectedNode(compiler, child);
            continue;
        }
        const std::string& name = property->name;
        // One vector property sets all three scale axes; nothing is applied if it does not read as
        // three numbers.
        if (psKeywordIs(name, PSKW_scale)) {
            Vec3 scale;
            if (readVector3(*this, compiler, property, scale)) {
                system->setScaleX(scale.x);
                system->setScaleY(scale.y);
                system->setScaleZ(scale.z);
            }
        } else if (psKeywordIs(name, PSKW_scale_velocity)) {
            float scaleVelocity = 0.0f;
            if (readFloat(*this, compiler, property, scaleVelocity)) system->setParticleSystemScaleVelocity(scaleVelocity);
        } else if (psKeywordIs(name, PSKW_keep_local)) {
            bool keepLocal = false;
            // Properties with any other name are neither applied nor reported at system level.
            if (readBool(*this, compiler, property, keepLocal)) system->setKeepLocal(keepLocal);
        }
    }
}

namespace {

// Keywords a technique accepts and ignores.
bool isIgnoredTechniqueKeyword(const std::string& name) {
    // These keywords are accepted silently, so scripts that use them raise no unknown-property
    // report.
    for (PSKeyword keyword :
         {PSKW_emitted_affector_quota, PSKW_emitted_system_quota, PSKW_lod_index, PSKW_spatial_hashing_cell_dimension,
          PSKW_spatial_hashing_cell_overlap, PSKW_spatial_hashtable_size, PSKW_spatial_hashing_update_interval,
          PSKW_use_alias}) {
        if (psKeywordIs(name, keyword)) return true;
    }
    return false;
}

void translateTechniqueProperty(PSScriptTranslator& translator, PSScriptCompiler* compiler,
                                PSPropertyAbstractNode* property, PSParticleSystem3D* technique) {
    const std::string& name = property->name;
    bool flag = false;
    float number = 0.0f;
    unsigned count = 0;
    // Each reader validates and parses the value, and the setter runs only on success. On failure
    // the technique keeps its previous value.
    if (psKeywordIs(name, PSKW_enabled)) {
        if (readBool(translator, compiler, property, flag)) technique->setEnabled(flag);
    } else if (psKeywordIs(name, PSKW_position)) {
        Vec3 position;
        if (readVector3(translator, compiler, property, position)) technique->setPosition3D(position);
    } else if (psKeywordIs(name, PSKW_keep_local)) {
        if (readBool(translator, compiler, property, flag)) technique->setKeepLocal(flag);
    } else if (psKeywordIs(name, PSKW_visual_particle_quota)) {
        // The technique caps what the script asks for ("-1" reads as 2^32 - 1).
        if (readUInt(translator, compiler, property, count)) technique->setParticleQuota(count);
    } else if (psKeywordIs(name, PSKW_emitted_emitter_quota)) {
        if (readUInt(translator, compiler, property, count)) technique->setEmittedEmitterQuota(count);
    } else if (psKeywordIs(name, PSKW_emitted_technique_quota)) {
        if (readUInt(translator, compiler, property, count)) technique->setEmittedTechniqueQuota(count);
    } else if (psKeywordIs(name, PSKW_material)) {
        std::string materialName;
        if (!readString(translator, compiler, property, materialName)) return;
        // The name is stored even when no material of that name is cached yet.
        technique->setMaterialName(materialName);
        // Only a material already cached gives its blend function.
        if (PSMaterial* material = PSMaterialCache::getInstance()->getMaterial(materialName))
            technique->setBlendFunc(material->blendFunc);
    } else if (psKeywordIs(name, PSKW_default_particle_width)) {
        if (readFloat(translator, compiler, property, number)) technique->setDefaultWidth(number);
    } else if (psKeywordIs(name, PSKW_default_particle_height)) {
        if (readFloat(translator, compiler, property, number)) technique->setDefaultHeight(number);
    } else if (psKeywordIs(name, PSKW_default_particle_depth)) {
        if (readFloat(translator, compiler, property, number)) technique->setDefaultDepth(number);
    } else if (psKeywordIs(name, PSKW_max_velocity)) {
        if (readFloat(translator, compiler, property, number)) technique->setMaxVelocity(number);
    } else if (!isIgnoredTechniqueKeyword(name)) {
        translator.reportUnknownProperty(compiler, property);
    }
}

}  // namespace

void PSTechniqueTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object) return;
    // A technique without a system context above it is still built, but it is added to nothing.
    auto* system = parentContextAs<PSParticleSystem3D>(object);
    // A system that is full takes no more: the block is not even built.
    if (system && !system->acceptsMoreTechniques()) return;
    // Techniques are themselves PSParticleSystem3D instances nested as children of the system.
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    if (!technique) return;
    target = technique;
    // The technique is added to the system before its block is read, so it becomes the system's
    // child even if its properties later fail.
    if (system) system->addChild(technique);
    technique->setName(object->name);
    // Child blocks such as renderers and observers find this technique through the context set
    // here.
    setNodeContext(object, technique);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            processNode(compiler, child);
        } else if (PSPropertyAbstractNode* property = asProperty(child)) {
            // Child objects and properties are handled in script order. A renderer block therefore
            // sees only the material properties that came before it.
            translateTechniqueProperty(*this, compiler, property, technique);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

}  // namespace tessel
