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
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased handler of the kind (names compared exactly), or null.
    PSEventHandler* createEventHandler(const std::string& type);

private:
    PSEventHandlerManager() = default;
};

}  // namespace tessel
