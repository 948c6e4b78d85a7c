#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSEmitter;

// Makes an emitter of the enclosing technique from an
// 'emitter <kind> [name] { ... }' block: the properties every emitter has
// and the dynamic-attribute blocks here, the rest by the kind's translator.
class PSEmitterTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSEmitter* target = nullptr;  // the last emitter made (not retained)
};

// The kinds' own properties; each configures the emitter of the property's
// block and tells whether it knew the property.
class PSBoxEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSCircleEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSLineEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSMeshSurfaceEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSPointEmitterTranslator : public PSScriptTranslator {};

class PSPositionEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSlaveEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSphereSurfaceEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
