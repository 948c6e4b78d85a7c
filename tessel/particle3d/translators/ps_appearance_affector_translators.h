/*
 * Declares the translators for the colour, scale, scale-velocity, geometry-rotator,
 * texture-animator and texture-rotator affectors. Each is a PSScriptTranslator that overrides only
 * the hooks its kind needs. The affector block's translator hands them its property lines through
 * translateChildProperty and, for the classes that override it, its nested blocks through
 * translateChildObject.
 */
#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

// The properties and dynamic-attribute blocks of the affectors that change
// how particles look. Each finds its affector in the context of the node's
// parent (the affector block).

class PSColorAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Unlike the colour and texture-animator translators, this and the next two classes also override
// translateChildObject, so nested blocks of their affector reach them as well as property lines.
class PSScaleAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSScaleVelocityAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSGeometryRotatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSTextureAnimatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSTextureRotatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
