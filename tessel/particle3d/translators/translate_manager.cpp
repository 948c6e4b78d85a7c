/*
 * Maps parsed particle and material script objects to their translators and runs a whole compiled
 * script through them. classify names an object's class from its own class name and, for nested
 * classes, from its parent's class. getTranslator turns that class into one of the translator
 * members, and processNode calls it for each non-abstract object handed to it. The two translate
 * entry points point the system or material translator at a target for the run and clear it
 * afterwards. The particle path first wipes the node contexts.
 */
#include "tessel/particle3d/translators/translate_manager.h"

#include "tessel/core/reset_purges.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/ps_translator_support.h"
#include "tessel/particle3d/script/script_keywords.h"

namespace tessel {

namespace {

// The one manager of the process; null before the first getInstance and after destroyInstance.
PSTranslateManager* s_translateManager = nullptr;

}  // namespace

void clearNodeContexts(const PSAbstractNodeList& nodes) {
    // Block nesting is bounded by the parser, so the recursion is too.
    for (const auto& node : nodes) {
        // Every node is reset, not only objects, and the children of each object are walked in
        // turn.
        node->context = nullptr;
        if (auto* object = asObject(node.get())) clearNodeContexts(object->children);
    }
}

PSTranslateManager* PSTranslateManager::getInstance() {
    if (!s_translateManager) {
        s_translateManager = new PSTranslateManager();
        // Registered only when a manager is created, so after a purge the next call builds a new
        // manager and registers again.
        registerResetPurge(&PSTranslateManager::destroyInstance);
    }
    return s_translateManager;
}

void PSTranslateManager::destroyInstance() {
    PSTranslateManager* manager = s_translateManager;
    // Cleared before the delete, so a getInstance reached while the manager is being destroyed
    // builds a new one rather than returning it. With no manager, deleting null does nothing.
    s_translateManager = nullptr;
    delete manager;
}

PSTranslateManager::ObjectClass PSTranslateManager::classify(const PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Object) return ObjectClass::None;
    const std::string& name = static_cast<const PSObjectAbstractNode*>(node)->className;
    // The class of the enclosing object; a rule naming one fails without it.
    const PSAbstractNode* parent = node->parent;
    const bool hasParentObject = parent && parent->type == PSAbstractNodeType::Object;
    const auto parentIs = [&](PSKeyword first, PSKeyword second) {
        if (!hasParentObject) return false;
        const std::string& parentClass = static_cast<const PSObjectAbstractNode*>(parent)->className;
        return psKeywordIs(parentClass, first) || psKeywordIs(parentClass, second);
    };

    // system and material match at any depth, whatever the parent; the other classes need the
    // right parent. Example: renderer under a technique gives Renderer, and renderer at top level
    // gives None.
    if (psKeywordIs(name, PSKW_system)) return ObjectClass::System;
    if (psKeywordIs(name, PSKW_material)) return ObjectClass::Material;
    if (psKeywordIs(name, PSKW_technique) && parentIs(PSKW_system, PSKW_alias)) return ObjectClass::Technique;
    if (psKeywordIs(name, PSKW_renderer) && parentIs(PSKW_technique, PSKW_alias)) return ObjectClass::Renderer;
    if (psKeywordIs(name, PSKW_emitter) && parentIs(PSKW_technique, PSKW_alias)) return ObjectClass::Emitter;
    if (psKeywordIs(name, PSKW_affector) && parentIs(PSKW_technique, PSKW_alias)) return ObjectClass::Affector;
    if (psKeywordIs(name, PSKW_behaviour) && parentIs(PSKW_technique, PSKW_alias)) return ObjectClass::Behaviour;
    if (psKeywordIs(name, PSKW_observer) && parentIs(PSKW_technique, PSKW_alias)) return ObjectClass::Observer;
    if (psKeywordIs(name, PSKW_handler) && parentIs(PSKW_observer, PSKW_alias)) return ObjectClass::Handler;
    return ObjectClass::None;
}

PSScriptTranslator* PSTranslateManager::getTranslator(PSAbstractNode* node) {
    switch (classify(node)) {
        case ObjectClass::System:
            // These point into the manager itself and are valid only until destroyInstance deletes
            // it.
            return &_systemTranslator;
        case ObjectClass::Material:
            return &_materialTranslator;
        case ObjectClass::Technique:
            return &_techniqueTranslator;
        case ObjectClass::Emitter:
            return &_emitterTranslator;
        case ObjectClass::Affector:
            return &_affectorTranslator;
        case ObjectClass::Behaviour:
            return &_behaviourTranslator;
        case ObjectClass::Observer:
            return &_observerTranslator;
        case ObjectClass::Handler:
            return &_eventHandlerTranslator;
        case ObjectClass::Renderer:
            return &_rendererTranslator;
        default:
            return nullptr;
    }
}

void PSTranslateManager::translateParticleSystem(PSParticleSystem3D* system, const PSAbstractNodeList& nodes) {
    // A null system returns before anything is touched, node contexts included.
    if (!system) return;
    PSScriptCompiler* compiler = PSScriptCompiler::getInstance();
    // The tree may be cached from an earlier system; its blocks must not
    // find that system's objects.
    clearNodeContexts(nodes);
    for (const auto& node : nodes) {
        // Set before every node, so each top-level block is translated into this system whatever
        // an earlier block's translation left in target.
        _systemTranslator.target = system;
        _systemTranslator.translate(compiler, node.get());
    }
    // The system may go before the manager; a stray system block met later
    // then changes nothing.
    _systemTranslator.target = nullptr;
}

void PSTranslateManager::translateMaterialSystem(PSMaterialCache* cache, const PSAbstractNodeList& nodes) {
    PSScriptCompiler* compiler = PSScriptCompiler::getInstance();
    for (const auto& node : nodes) {
        // As with the system, the cache is set again before every node.
        _materialTranslator.setMaterialSystem(cache);
        _materialTranslator.translate(compiler, node.get());
    }
    // The cache may go before the manager; keep no pointer to it.
    _materialTranslator.setMaterialSystem(nullptr);
}

}  // namespace tessel
