#pragma once

#include <string>

namespace tessel {

class PSObserver;
class PSScriptTranslator;

// Creates observers by their script type name.
class PSObserverManager {
public:
    static PSObserverManager* getInstance();

    // The script translator of the kind (names compared exactly), or null.
    // Defined with the translators (ps_kind_translators.cpp): the runtime
    // itself reads no scripts.
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased observer of the kind (names compared exactly), or null.
    PSObserver* createObserver(const std::string& type);

private:
    PSObserverManager() = default;
};

}  // namespace tessel
