#pragma once

#include "tessel/particle3d/material_translator.h"
#include "tessel/particle3d/renderer_translator.h"
#include "tessel/particle3d/script_nodes.h"
#include "tessel/particle3d/script_translator.h"

namespace tessel {

class PSMaterialCache;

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

    // Translates every top-level node of a compiled material script into the cache.
    void translateMaterialSystem(PSMaterialCache* cache, const PSAbstractNodeList& nodes);

private:
    PSTranslateManager() = default;

    PSMaterialTranslator _materialTranslator;
    PSRendererTranslator _rendererTranslator;
};

}  // namespace tessel
