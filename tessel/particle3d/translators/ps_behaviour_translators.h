#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSBehaviour;

// Makes a behaviour template of the enclosing technique from a
// 'behaviour <type> { ... }' block; the type's translator reads the body.
class PSBehaviourTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSBehaviour* target = nullptr;  // the last behaviour made (not retained)
};

// The slave behaviour has no settings of its own.
class PSSlaveBehaviourTranslator : public PSScriptTranslator {};

}  // namespace tessel
