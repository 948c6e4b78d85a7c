#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

// The properties the linear and sine forces share.
class PSBaseForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSLinearForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSineForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSGravityAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSJetAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    // A dynamic-attribute block for the kind's attribute.
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSVortexAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    // A dynamic-attribute block for the kind's attribute.
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Settings are stored while the script is read; the field is built from
// them when the technique prepares.
class PSForceFieldAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

}  // namespace tessel
