#pragma once

#include "tessel/core/configuration.h"

namespace tessel {
namespace test {

// Reaches the configuration's vertex-array-object flag from a derived class,
// the one place its protected fields may be named.
struct ConfigurationAccess : Configuration {
    static bool Configuration::*vaoField() { return &ConfigurationAccess::_supportsShareableVAO; }
    static bool Configuration::*s3tcField() { return &ConfigurationAccess::_supportsS3TC; }
    static bool Configuration::*atitcField() { return &ConfigurationAccess::_supportsATITC; }
    static bool Configuration::*pvrtcField() { return &ConfigurationAccess::_supportsPVRTC; }
};

// Switches the configuration's vertex-array-object support after the GPU
// was queried, so that both drawing paths run on the same GPU with
// everything else (texture limits included) as gathered.
inline void setVertexArrayObjectsSupported(bool supported) {
    Configuration::getInstance()->*ConfigurationAccess::vaoField() = supported;
}

// Says the GPU takes S3TC, ATC and PVRTC blocks (or not), so that container
// readers keep the blocks for it instead of decoding them.
inline void setCompressedTexturesSupported(bool supported) {
    Configuration* configuration = Configuration::getInstance();
    configuration->*ConfigurationAccess::s3tcField() = supported;
    configuration->*ConfigurationAccess::atitcField() = supported;
    configuration->*ConfigurationAccess::pvrtcField() = supported;
}

}  // namespace test
}  // namespace tessel
