/*
 * Builds affectors from 'affector' blocks. translate uses the block's name as the type, and the
 * affector manager supplies both the kind's translator and a new affector of that type. The
 * affector is added to the technique found in the parent node's context, named from the block's
 * first value, and set as the block's context. Each property goes first to the properties every
 * affector shares and then to the kind. Each child object goes to the kind and then to
 * processNode. Anything left unclaimed is reported.
 */
#include "tessel/particle3d/translators/ps_affector_translator.h"

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_affector_manager.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

int specialisationWord(const std::string& word) {
    // -1 means the word is not a known specialisation; the caller then leaves the affector
    // unchanged.
    if (psKeywordIs(word, PSKW_special_default)) return PSAffector::AFSP_DEFAULT;
    if (psKeywordIs(word, PSKW_special_ttl_increase)) return PSAffector::AFSP_TTL_INCREASE;
    if (psKeywordIs(word, PSKW_special_ttl_decrease)) return PSAffector::AFSP_TTL_DECREASE;
    return -1;
}

// True when the property is one every affector has (applied or skipped).
bool translateCommonProperty(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                             PSAffector& affector) {
    const std::string& name = p->name;
    if (psKeywordIs(name, PSKW_enabled)) {
        bool enabled = false;
        if (readBool(t, c, p, enabled)) affector.setEnabled(enabled);
    } else if (psKeywordIs(name, PSKW_position)) {
        Vec3 position;
        if (readVector3(t, c, p, position)) affector.setPosition(position);
    } else if (psKeywordIs(name, PSKW_mass_affector)) {
        float mass = 0.0f;
        if (readFloat(t, c, p, mass)) affector.setMass(mass);
    } else if (psKeywordIs(name, PSKW_affect_specialisation)) {
        std::string word;
        // Returns true even when the word cannot be read, so the property counts as handled and
        // the kind never sees it.
        if (!readString(t, c, p, word)) return true;
        const int specialisation = specialisationWord(word);
        if (specialisation >= 0) affector.setAffectSpecialisation(static_cast<uint32_t>(specialisation));
    } else if (psKeywordIs(name, PSKW_exclude_emitter)) {
        // Each readable value names one emitter to exclude; values that cannot be read are
        // skipped.
        if (!t.checkHasValues(c, p, name)) return true;
        for (const auto& value : p->values) {
            std::string emitterName;
            if (PSScriptTranslator::getString(value.get(), emitterName)) affector.addEmitterToExclude(emitterName);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

PSScriptTranslator* PSAffectorTranslator::kindTranslator(const std::string& type) {
    return PSAffectorManager::getInstance()->getTranslator(type);
}

PSAffector* PSAffectorTranslator::createAffector(const std::string& type) {
    return PSAffectorManager::getInstance()->createAffector(type);
}

void PSAffectorTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object) return;
    const std::string type = object->name;
    PSScriptTranslator* kind = kindTranslator(type);
    // An unknown type creates nothing, and none of the block's children are visited.
    if (!kind) return;
    PSAffector* affector = createAffector(type);
    if (!affector) return;
    target = affector;
    affector->setAffectorType(type);
    // Added before any property is read.
    if (auto* technique = parentContextAs<PSParticleSystem3D>(object)) technique->addAffector(affector);
    if (!object->values.empty()) {
        std::string name;
        // Only the first value is used as the name.
        getString(object->values.front().get(), name);
        affector->setName(name);
    }
    // Kind translators find the affector through this context, via the parent of each property.
    setNodeContext(object, affector);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            // Child objects that the kind declines go to processNode for general dispatch.
            if (!kind->translateChildObject(compiler, child)) processNode(compiler, child);
        } else if (PSPropertyAbstractNode* property = asProperty(child)) {
            if (!translateCommonProperty(*this, compiler, property, *affector) &&
                !kind->translateChildProperty(compiler, property))
                reportUnknownProperty(compiler, property);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

}  // namespace tessel
