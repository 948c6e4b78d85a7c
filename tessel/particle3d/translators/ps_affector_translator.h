#pragma once

#include <string>

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSAffector;

// Makes an affector of the enclosing technique from an
// 'affector <kind> [name] { ... }' block. The properties every affector has
// are read here, before the kind may see them; every other property and
// every child object goes to the kind's translator (from the affector
// manager), which finds the affector in the context of the property's
// parent node.
class PSAffectorTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSAffector* target = nullptr;  // the last affector made (not retained)

protected:
    // The kind's translator and a new affector of the kind, from the
    // affector manager.
    virtual PSScriptTranslator* kindTranslator(const std::string& type);
    virtual PSAffector* createAffector(const std::string& type);
};

}  // namespace tessel
