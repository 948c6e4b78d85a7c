#pragma once

#include "tessel/core/configuration.h"

namespace tessel {
namespace test {

// Reaches the configuration's vertex-array-object flag from a derived class,
// the one place its protected fields may be named.
struct ConfigurationAccess : Configuration {
    static bool Configuration::*vaoField() { return &ConfigurationAccess::_supportsShareableVAO; }
};

// Switches the configuration's vertex-array-object support after the GPU
// was queried, so that both drawing paths run on the same GPU with
// everything else (texture limits included) as gathered.
inline void setVertexArrayObjectsSupported(bool supported) {
    Configuration::getInstance()->*ConfigurationAccess::vaoField() = supported;
}

}  // namespace test
}  // namespace tessel
