#pragma once

#include <string>

namespace tessel {

class PSEmitter;
class PSScriptTranslator;

// Creates emitters by their script type name.
class PSEmitterManager {
public:
    static PSEmitterManager* getInstance();

    // The script translator of the kind (names compared exactly), or null.
    // Defined with the translators (ps_kind_translators.cpp): the runtime
    // itself reads no scripts.
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased emitter of the kind (names compared exactly), or null.
    PSEmitter* createEmitter(const std::string& type);

private:
    PSEmitterManager() = default;
};

}  // namespace tessel
