#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

// The properties of the affectors that move particles by rules of their own.
// Each finds its affector in the context of the property's parent (the
// affector block); none takes child objects.

class PSAlignAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Has no properties of its own: every property is declined.
class PSFlockCenteringAffectorTranslator : public PSScriptTranslator {};

class PSVelocityMatchingAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSParticleFollowerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Each "path_follower_point" line appends one point.
class PSPathFollowerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSLineAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSRandomiserTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
