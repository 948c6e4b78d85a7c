/*
 * Builds observer event handlers from script blocks and fills in their kind-specific settings.
 * PSEventHandlerTranslator::translate looks up the kind's translator and creates the handler by
 * type name through the PSEventHandlerManager singleton. It attaches the handler to an enclosing
 * observer, names it, and records it as the block's node context before visiting any children.
 * Each kind translator then finds that handler again through the property's parent context, using
 * handlerOf. Each one returns false for anything it does not take, and translate turns that into
 * an unknown-property report. Placement-particle flags are read through a table that pairs each
 * keyword with a pointer-to-member setter.
 */
#include "tessel/particle3d/translators/ps_event_handler_translators.h"

#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

// The handler of the property's block, when it is of the kind.
template <class Kind>
Kind* handlerOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    // The out-parameter is always assigned, to null when the node is not a property. A non-null
    // result therefore implies a non-null property, which is why callers check only the handler
    // before reading p->name.
    property = asProperty(node);
    return property ? parentContextAs<Kind>(property) : nullptr;
}

// Returns -1 for a word that is none of the four component keywords, so the caller can tell
// "unknown" apart from every real component type.
int componentWord(const std::string& word) {
    if (psKeywordIs(word, PSKW_emitter_component)) return PSDoEnableComponentEventHandler::CT_EMITTER;
    if (psKeywordIs(word, PSKW_affector_component)) return PSDoEnableComponentEventHandler::CT_AFFECTOR;
    if (psKeywordIs(word, PSKW_observer_component)) return PSDoEnableComponentEventHandler::CT_OBSERVER;
    if (psKeywordIs(word, PSKW_technique_component)) return PSDoEnableComponentEventHandler::CT_TECHNIQUE;
    return -1;
}

using PlacementFlagSetter = void (PSDoPlacementParticleEventHandler::*)(bool);

// One boolean placement property: the keyword that names it and the handler member that receives
// the parsed value.
struct PlacementFlag {
    PSKeyword keyword;
    PlacementFlagSetter setter;
};

// Every row is read the same way, as a single boolean. A new inherit flag therefore needs only a
// row here, not another branch in the translator.
const PlacementFlag kPlacementFlags[] = {
    {PSKW_inherit_position, &PSDoPlacementParticleEventHandler::setInheritPosition},
    {PSKW_inherit_direction, &PSDoPlacementParticleEventHandler::setInheritDirection},
    {PSKW_inherit_orientation, &PSDoPlacementParticleEventHandler::setInheritOrientation},
    {PSKW_inherit_time_to_live, &PSDoPlacementParticleEventHandler::setInheritTimeToLive},
    {PSKW_inherit_mass, &PSDoPlacementParticleEventHandler::setInheritMass},
    {PSKW_inherit_texture_coord, &PSDoPlacementParticleEventHandler::setInheritTextureCoordinate},
    {PSKW_inherit_colour, &PSDoPlacementParticleEventHandler::setInheritColour},
    {PSKW_inherit_width, &PSDoPlacementParticleEventHandler::setInheritParticleWidth},
    {PSKW_inherit_height, &PSDoPlacementParticleEventHandler::setInheritParticleHeight},
    {PSKW_inherit_depth, &PSDoPlacementParticleEventHandler::setInheritParticleDepth},
};

}  // namespace

// The handler is made only when the block names a kind that has both a translator and a creatable
// handler. Otherwise the block and all its children are skipped without any report.
void PSEventHandlerTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object || object->name.empty()) return;
    const std::string type = object->name;
    PSEventHandlerManager* manager = PSEventHandlerManager::getInstance();
    // The translator is looked up before the handler is created, so an unknown kind name creates
    // nothing.
    PSScriptTranslator* kindTranslator = manager->getTranslator(type);
    if (!kindTranslator) return;
    PSEventHandler* handler = manager->createEventHandler(type);
    if (!handler) return;
    // target changes only after a successful creation, so a skipped block leaves it pointing at
    // the previous handler.
    target = handler;
    handler->setEventHandlerType(type);
    // A handler is attached only when the enclosing block's context is an observer.
    if (auto* observer = parentContextAs<PSObserver>(object)) observer->addEventHandler(handler);
    // Only the first value after the kind is used as the name. Any further values are ignored.
    if (!object->values.empty()) {
        std::string name;
        getString(object->values.front().get(), name);
        handler->setName(name);
    }
    // This must happen before the child loop, because each kind translator reaches this handler
    // through parentContextAs on the property's parent.
    setNodeContext(object, handler);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            // A nested block goes first to the kind translator. When that declines, it goes to the
            // general processNode.
            if (!kindTranslator->translateChildObject(compiler, child)) processNode(compiler, child);
        } else if (child->type == PSAbstractNodeType::Property) {
            // Any false return leads to the unknown-property report. That covers both a name the
            // kind does not know and a value that failed to read.
            if (!kindTranslator->translateChildProperty(compiler, child)) reportUnknownProperty(compiler, child);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

bool PSDoAffectorEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    // When node is not a property or its block is not a DoAffector handler, the call returns false
    // with nothing changed.
    auto* handler = handlerOf<PSDoAffectorEventHandler>(node, p);
    if (!handler) return false;
    if (psKeywordIs(p->name, PSKW_force_affector)) {
        std::string name;
        if (!readString(*this, compiler, p, name)) return false;
        handler->setAffectorName(name);
        return true;
    }
    if (psKeywordIs(p->name, PSKW_pre_post)) {
        bool prePost = false;
        if (!readBool(*this, compiler, p, prePost)) return false;
        handler->setPrePost(prePost);
        return true;
    }
    return false;
}

bool PSDoEnableComponentEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler,
                                                                       PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* handler = handlerOf<PSDoEnableComponentEventHandler>(node, p);
    // Expects up to three values: a component word, a component name and an enable flag.
    if (!handler || !psKeywordIs(p->name, PSKW_enable_component)) return false;
    // At most three values are allowed, and at least one must be present, since the component word
    // is read unconditionally below.
    if (!checkMaxValues(compiler, p, p->name, 3) || p->values.empty()) return false;
    std::string word;
    if (!getString(p->values[0].get(), word)) return false;
    const int component = componentWord(word);
    // An unknown component word does not fail the property. The component type is left as it was,
    // and reading continues with the name.
    if (component >= 0) handler->setComponentType(component);
    std::string name;
    // Values are applied one at a time. A property that fails at the name or the flag still leaves
    // the component type already set on the handler.
    if (p->values.size() < 2 || !getString(p->values[1].get(), name)) return false;
    handler->setComponentName(name);
    bool enable = false;
    if (p->values.size() < 3 || !getBoolean(p->values[2].get(), enable)) return false;
    handler->setEnableComponent(enable);
    return true;
}

bool PSDoPlacementParticleEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler,
                                                                         PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* handler = handlerOf<PSDoPlacementParticleEventHandler>(node, p);
    if (!handler) return false;
    if (psKeywordIs(p->name, PSKW_force_emitter)) {
        std::string name;
        if (!readString(*this, compiler, p, name)) return false;
        handler->setForceEmitterName(name);
        return true;
    }
    // The particle count is read as unsigned, so a value that readUInt rejects leaves the
    // handler's count untouched.
    if (psKeywordIs(p->name, PSKW_number_of_particles)) {
        unsigned count = 0;
        if (!readUInt(*this, compiler, p, count)) return false;
        handler->setNumberOfParticles(count);
        return true;
    }
    // Checked only after the two non-boolean keywords; the first row whose keyword matches
    // consumes the property.
    for (const PlacementFlag& flag : kPlacementFlags) {
        if (!psKeywordIs(p->name, flag.keyword)) continue;
        bool value = false;
        if (!readBool(*this, compiler, p, value)) return false;
        (handler->*(flag.setter))(value);
        return true;
    }
    return false;
}

bool PSDoScaleEventHandlerTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* handler = handlerOf<PSDoScaleEventHandler>(node, p);
    if (!handler) return false;
    if (psKeywordIs(p->name, PSKW_scale_fraction)) {
        float fraction = 0.0f;
        if (!readFloat(*this, compiler, p, fraction)) return false;
        handler->setScaleFraction(fraction);
        return true;
    }
    if (psKeywordIs(p->name, PSKW_scale_type)) {
        std::string word;
        if (!readString(*this, compiler, p, word)) return false;
        // Each scale type accepts two keyword spellings. Any other word returns false without
        // changing the handler.
        if (psKeywordIs(word, PSKW_time_to_live) || psKeywordIs(word, PSKW_st_time_to_live)) {
            handler->setScaleType(PSDoScaleEventHandler::ST_TIME_TO_LIVE);
        } else if (psKeywordIs(word, PSKW_velocity) || psKeywordIs(word, PSKW_st_velocity)) {
            handler->setScaleType(PSDoScaleEventHandler::ST_VELOCITY);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace tessel
