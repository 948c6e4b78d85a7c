#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSParticleSystem3D;

// Configures the system being loaded from a named top-level object (any
// class) and hands its child objects on: techniques, materials.
class PSParticleSystem3DTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool isSystemTranslator() const override { return true; }

    // The system being loaded; set by the translate manager around each
    // script, null otherwise (a stray system block then changes nothing).
    PSParticleSystem3D* target = nullptr;
};

// Makes a technique from a "technique" block and adds it to the system.
class PSTechniqueTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSParticleSystem3D* target = nullptr;  // the last technique made (not retained)
};

}  // namespace tessel
