/*
 * Builds a behaviour from a behaviour block. It looks up the type's translator and factory in the
 * PSBehaviourManager singleton and adds the new behaviour as a template of the technique in the
 * parent context. It then routes each child of the block through that translator.
 */
#include "tessel/particle3d/translators/ps_behaviour_translators.h"

#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/ps_behaviour_manager.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

void PSBehaviourTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object || object->name.empty()) return;
    const std::string type = object->name;
    PSBehaviourManager* manager = PSBehaviourManager::getInstance();
    PSScriptTranslator* kindTranslator = manager->getTranslator(type);
    // The translator is checked before creation, so an unregistered type makes no behaviour at
    // all.
    if (!kindTranslator) return;
    PSBehaviour* behaviour = manager->createBehaviour(type);
    if (!behaviour) return;
    target = behaviour;
    behaviour->setBehaviourType(type);
    // With no technique in the parent context, the behaviour is still made and left in target,
    // attached to nothing.
    if (auto* technique = parentContextAs<PSParticleSystem3D>(object)) technique->addBehaviourTemplate(behaviour);
    // Set before the loop because the kind translators look up their behaviour through the child's
    // parent context.
    setNodeContext(object, behaviour);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            // A block the kind translator declines falls back to general processNode dispatch. A
            // declined property is reported as unknown, and any other node kind is reported as
            // unexpected.
            if (!kindTranslator->translateChildObject(compiler, child)) processNode(compiler, child);
        } else if (child->type == PSAbstractNodeType::Property) {
            if (!kindTranslator->translateChildProperty(compiler, child)) reportUnknownProperty(compiler, child);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

}  // namespace tessel
