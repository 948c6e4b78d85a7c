#pragma once

#include "tessel/particle3d/script_translator.h"

namespace tessel {

class PSMaterial;
class PSMaterialCache;

// Builds one material from a top-level object of a material script: its
// techniques, their passes and the passes' texture units all fill that one
// record, later blocks overriding earlier values.
class PSMaterialTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    // The cache new materials go to; without one, the process's cache.
    void setMaterialSystem(PSMaterialCache* cache) { _materialCache = cache; }

    PSMaterial* target = nullptr;  // the material of the last translate (not retained)

private:
    PSMaterialCache* _materialCache = nullptr;
};

// A "technique" block of a material: hands its passes the material.
class PSMaterialTechniqueTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// A "pass" block: colours, lighting, blending and depth flags.
class PSMaterialPassTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// A "texture_unit" block: the texture file and its address mode.
class PSMaterialTextureUnitTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
