#pragma once

#include <string>

namespace tessel {

class PSEventHandler;
class PSScriptTranslator;

// Creates event handlers by their script type name.
class PSEventHandlerManager {
public:
    static PSEventHandlerManager* getInstance();

    // The script translator of the kind (names compared exactly), or null.
    // Defined with the translators (ps_kind_translators.cpp): the runtime
    // itself reads no scripts.
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased handler of the kind (names compared exactly), or null.
    PSEventHandler* createEventHandler(const std::string& type);

private:
    PSEventHandlerManager() = default;
};

}  // namespace tessel
