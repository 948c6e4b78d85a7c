#pragma once

#include "tessel/particle3d/translators/material_translator.h"
#include "tessel/particle3d/translators/ps_affector_translator.h"
#include "tessel/particle3d/translators/ps_behaviour_translators.h"
#include "tessel/particle3d/translators/ps_emitter_translators.h"
#include "tessel/particle3d/translators/ps_event_handler_translators.h"
#include "tessel/particle3d/translators/ps_observer_translators.h"
#include "tessel/particle3d/translators/ps_system_translators.h"
#include "tessel/particle3d/translators/renderer_translator.h"
#include "tessel/particle3d/script/script_nodes.h"
#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSMaterialCache;
class PSParticleSystem3D;

// Owns the translators of the top-level script object classes and names,
// for any object node, the translator that handles it.
class PSTranslateManager {
public:
    // The object classes the manager tells apart, by class name and, for the
    // classes that live inside another, the class of the parent object.
    enum class ObjectClass {
        None,  // not translated: unknown classes, "alias" and everything in it
        System,
        Material,
        Technique,  // inside "system" or "alias"
        Renderer,   // inside "technique" or "alias"
        Emitter,    // inside "technique" or "alias"
        Affector,   // inside "technique" or "alias"
        Behaviour,  // inside "technique" or "alias"
        Observer,   // inside "technique" or "alias"
        Handler,    // inside "observer" or "alias"
    };

    // Created on first use; destroyInstance deletes it and its translators.
    static PSTranslateManager* getInstance();
    static void destroyInstance();

    virtual ~PSTranslateManager() = default;

    // Which class rule the node meets first; None for a node that is no object.
    static ObjectClass classify(const PSAbstractNode* node);
    // The translator of the node's class, or null (no object, a class with
    // no translator here).
    virtual PSScriptTranslator* getTranslator(PSAbstractNode* node);

    // Translates every top-level node of a compiled particle script into the
    // system: each named top-level object configures it.
    void translateParticleSystem(PSParticleSystem3D* system, const PSAbstractNodeList& nodes);
    // Translates every top-level node of a compiled material script into the cache.
    void translateMaterialSystem(PSMaterialCache* cache, const PSAbstractNodeList& nodes);

private:
    PSTranslateManager() = default;

    PSParticleSystem3DTranslator _systemTranslator;
    PSTechniqueTranslator _techniqueTranslator;
    PSEmitterTranslator _emitterTranslator;
    PSAffectorTranslator _affectorTranslator;
    PSMaterialTranslator _materialTranslator;
    PSEventHandlerTranslator _eventHandlerTranslator;
    PSObserverTranslator _observerTranslator;
    PSBehaviourTranslator _behaviourTranslator;
    PSRendererTranslator _rendererTranslator;
};

}  // namespace tessel
