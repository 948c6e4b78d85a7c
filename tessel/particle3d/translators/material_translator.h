#pragma once

#include <cstddef>

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSMaterial;
class PSMaterialCache;

// The blocks one material has taken so far. Each kind stops at its cap, so
// a script of a hundred thousand texture units costs what the cap does.
struct PSMaterialBlockCounts {
    std::size_t techniques = 0;
    std::size_t passes = 0;
    std::size_t textureUnits = 0;
    bool reportedTechniques = false;
    bool reportedPasses = false;
    bool reportedTextureUnits = false;
};

// Builds one material from a top-level object of a material script: its
// techniques, their passes and the passes' texture units all fill that one
// record, later blocks overriding earlier values.
class PSMaterialTranslator : public PSScriptTranslator {
public:
    // Per material, far above what real materials use (one or two of each);
    // later blocks are skipped with a log line.
    static constexpr std::size_t kMaxTechniques = 64;
    static constexpr std::size_t kMaxPasses = 256;
    static constexpr std::size_t kMaxTextureUnits = 1024;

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
    // Without counts of the enclosing material the block counts on its own.
    explicit PSMaterialTechniqueTranslator(PSMaterialBlockCounts* counts = nullptr) : _counts(counts) {}
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

private:
    PSMaterialBlockCounts* _counts;
};

// A "pass" block: colours, lighting, blending and depth flags.
class PSMaterialPassTranslator : public PSScriptTranslator {
public:
    explicit PSMaterialPassTranslator(PSMaterialBlockCounts* counts = nullptr) : _counts(counts) {}
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

private:
    PSMaterialBlockCounts* _counts;
};

// A "texture_unit" block: the texture file and its address mode.
class PSMaterialTextureUnitTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
