/*
 * Each query calls one support member of the configuration singleton and answers false when no
 * instance exists.
 */
#include "tessel/renderer/image_gpu_support.h"

#include "tessel/core/configuration.h"

namespace tessel::image_gpu_support {
namespace {

// Without a configuration nothing counts as supported: software paths.
template <typename Query>
bool ask(Query query) {
    const Configuration* configuration = Configuration::getInstance();
    // A pointer to a member function lets one helper serve every capability; the short-circuit
    // keeps a null configuration from being dereferenced.
    return configuration && (configuration->*query)();
}

}  // namespace

bool pvrtc() { return ask(&Configuration::supportsPVRTC); }
bool etc1() { return ask(&Configuration::supportsETC); }
bool s3tc() { return ask(&Configuration::supportsS3TC); }
bool atitc() { return ask(&Configuration::supportsATITC); }
bool npot() { return ask(&Configuration::supportsNPOT); }
bool bgra8888() { return ask(&Configuration::supportsBGRA8888); }

}  // namespace tessel::image_gpu_support
