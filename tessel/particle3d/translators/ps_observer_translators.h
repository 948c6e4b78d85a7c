#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSObserver;

// Makes an observer of the enclosing technique from an
// 'observer <kind> [name] { ... }' block; its "handler" blocks reach the
// event handler translator through processNode.
class PSObserverTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSObserver* target = nullptr;  // the last observer made (not retained)
};

// The kinds' own properties; each configures the observer of the property's
// block and tells whether it handled the property. Kinds without properties
// use the base, which handles nothing.
class PSOnClearObserverTranslator : public PSScriptTranslator {};
class PSOnCollisionObserverTranslator : public PSScriptTranslator {};
class PSOnEmissionObserverTranslator : public PSScriptTranslator {};
class PSOnExpireObserverTranslator : public PSScriptTranslator {};
class PSOnQuotaObserverTranslator : public PSScriptTranslator {};

class PSOnCountObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnEventFlagObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnPositionObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnRandomObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnTimeObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnVelocityObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
