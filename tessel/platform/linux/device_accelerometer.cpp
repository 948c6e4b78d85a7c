#include "tessel/core/log.h"
#include "tessel/platform/linux/device.h"

namespace tessel {

void Device::setAccelerometerEnabled(bool enabled) {
    log("Device: no accelerometer on this machine (asked to switch it %s)", enabled ? "on" : "off");
}

void Device::setAccelerometerInterval(float interval) {
    log("Device: no accelerometer on this machine (asked for an interval of %g s)", static_cast<double>(interval));
}

}  // namespace tessel
