#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSEventHandler;

// Makes an event handler of the enclosing observer from a
// 'handler <kind> [name] { ... }' block; every property is the kind's.
class PSEventHandlerTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSEventHandler* target = nullptr;  // the last handler made (not retained)
};

// The kinds' own properties; each configures the handler of the property's
// block and tells whether it handled the property. Kinds without settings
// use the base, which handles nothing.
class PSDoExpireEventHandlerTranslator : public PSScriptTranslator {};
class PSDoFreezeEventHandlerTranslator : public PSScriptTranslator {};
class PSDoStopSystemEventHandlerTranslator : public PSScriptTranslator {};

class PSDoAffectorEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoEnableComponentEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoPlacementParticleEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoScaleEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
