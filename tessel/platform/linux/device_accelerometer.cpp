/*
 * Keeps the accelerometer's settings in one lazily built process-wide state. Samples fed in while
 * the accelerometer is enabled are turned to the interface orientation and dispatched through the
 * director's event dispatcher. Samples fed in while it is disabled are dropped.
 */
#include "tessel/core/director.h"
#include "tessel/core/event_acceleration.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/log.h"
#include "tessel/platform/linux/device.h"

namespace tessel {

namespace {

struct AccelerometerState {
    bool enabled = false;
    // This flag limits the missing-sensor message to once per process, however often the
    // accelerometer is switched on.
    bool told = false;  // the missing sensor was reported
    float interval = 0.02f;
    // Reused for every sample.
    Acceleration acceleration;
};

AccelerometerState& state() {
    static AccelerometerState accelerometer;
    return accelerometer;
}

}  // namespace

void Device::setAccelerometerEnabled(bool enabled) {
    AccelerometerState& accelerometer = state();
    accelerometer.enabled = enabled;
    // Switching off, or switching on again, logs nothing.
    if (enabled && !accelerometer.told) {
        accelerometer.told = true;
        log("Device: this machine has no accelerometer; no acceleration events will come from it");
    }
}

void Device::setAccelerometerInterval(float interval) { state().interval = interval; }

bool Device::isAccelerometerEnabled() { return state().enabled; }

float Device::getAccelerometerInterval() { return state().interval; }

void Device::orientAxes(double& x, double& y, int orientation) {
    // Each output reads both inputs. Without these copies, landscape right would compute y from
    // the already changed x.
    const double x0 = x;
    const double y0 = y;
    switch (static_cast<Orientation>(orientation)) {
        case Orientation::PORTRAIT:
            break;
        case Orientation::LANDSCAPE_RIGHT:
            x = -y0;
            y = x0;
            break;
        case Orientation::LANDSCAPE_LEFT:
            x = y0;
            y = -x0;
            break;
        case Orientation::UPSIDE_DOWN:
            x = -y0;
            y = -x0;
            break;
        default:
            log("unknow orientation");
            break;
    }
}

void Device::deliverAccelerationSample(double x, double y, double z, double timestamp, Orientation orientation) {
    AccelerometerState& accelerometer = state();
    // A disabled accelerometer returns before the reused acceleration is touched.
    if (!accelerometer.enabled) return;
    Acceleration& acceleration = accelerometer.acceleration;
    acceleration.x = x;
    acceleration.y = y;
    acceleration.z = z;
    acceleration.timestamp = timestamp;
    // The raw axes are stored first and then turned in place. z and the timestamp are left as
    // given.
    orientAxes(acceleration.x, acceleration.y, static_cast<int>(orientation));
    EventAcceleration event(acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace tessel
