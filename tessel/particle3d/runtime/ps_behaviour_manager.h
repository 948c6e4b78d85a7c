#pragma once

#include <string>

namespace tessel {

class PSBehaviour;
class PSScriptTranslator;

// Creates behaviours by their script type name.
class PSBehaviourManager {
public:
    static PSBehaviourManager* getInstance();

    // The script translator of the type: the slave translator for "Slave",
    // null for any other name.
    // Defined with the translators (ps_kind_translators.cpp): the runtime
    // itself reads no scripts.
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased behaviour: a slave behaviour for "Slave", null for
    // any other name (compared exactly).
    PSBehaviour* createBehaviour(const std::string& type);

private:
    PSBehaviourManager() = default;
};

}  // namespace tessel
