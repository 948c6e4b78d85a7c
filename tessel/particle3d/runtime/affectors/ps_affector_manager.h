#pragma once

#include <string>

namespace tessel {

class PSAffector;
class PSScriptTranslator;

// Creates affectors by their script type name.
class PSAffectorManager {
public:
    static PSAffectorManager* getInstance();

    // The script translator of the type (names compared exactly), or null:
    // null for unknown names and for kinds whose translator is not built yet.
    // Defined with the translators (ps_kind_translators.cpp): the runtime
    // itself reads no scripts.
    PSScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased affector of the kind (names compared exactly); null
    // for "Dummy01", "Dummy02", unknown names and kinds not built yet.
    PSAffector* createAffector(const std::string& type);

private:
    PSAffectorManager() = default;
};

}  // namespace tessel
