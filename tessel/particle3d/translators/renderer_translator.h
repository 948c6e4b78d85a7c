#pragma once

#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

class PSRender;

// Turns a "renderer" block of a technique into a renderer of the kind its
// name gives, textured from the technique's material, and installs it.
class PSRendererTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSRender* target = nullptr;  // the renderer of the last translate (not retained)
};

}  // namespace tessel
