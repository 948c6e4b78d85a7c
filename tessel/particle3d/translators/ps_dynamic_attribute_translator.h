#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSDynamicAttribute;

// Turns a block such as 'emission_rate dyn_random { min 10 max 20 }' into a
// new dynamic attribute, left in the block's context for the holder's
// translator. Holders make one on the stack per block.
class PSDynamicAttributeTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // Translates the block and hands the attribute to the caller, who owns
    // it from then on (the block's context is cleared); null for a node that
    // is no object.
    static PSDynamicAttribute* translateBlock(PSScriptCompiler* compiler, PSAbstractNode* node);

private:
    PSDynamicAttribute* _attribute = nullptr;  // the one being built (not owned)
};

}  // namespace tessel
