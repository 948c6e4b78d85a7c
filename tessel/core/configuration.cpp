/*
 * Provides the lazily created configuration singleton. getInstance allocates without throwing and
 * seeds the dictionary with engine entries, getValue looks up keys with a caller default, and
 * getInfo prints the whole dictionary.
 */
#include "tessel/core/configuration.h"

#include <cstring>
#include <new>

#include "tessel/core/string_utils.h"

namespace tessel {

namespace {
Configuration* s_sharedConfiguration = nullptr;
}

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        // If allocation fails, getInstance returns null and a later call tries again.
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration) s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() { safeReleaseNull(s_sharedConfiguration); }

Configuration::Configuration() = default;

Configuration::~Configuration() = default;

bool Configuration::init() {
    _valueDict["tessel.version"] = Value(getEngineVersion());
    _valueDict["tessel.compiled_with_profiler"] = Value(false);
    _valueDict["tessel.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["tessel.build_type"] = Value("RELEASE");
    return true;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return _glExtensions != nullptr && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    const auto it = _valueDict.find(key);
    // The default comes back by reference, so a temporary default must not be kept beyond the
    // caller's full expression.
    return it == _valueDict.end() ? defaultValue : it->second;
}

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace tessel
