#pragma once

namespace tessel {

// What the engine asks of the device itself (sensors). The device belongs to
// the platform layer, which installs its implementation at start-up; without
// one the requests do nothing.
class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    // Switches the accelerometer's readings (acceleration events) on or off.
    virtual void setAccelerometerEnabled(bool enabled) = 0;
    // The time between two readings, in seconds.
    virtual void setAccelerometerInterval(float interval) = 0;

    // Not owned; null uninstalls.
    static void install(DeviceServices* services);
    static DeviceServices* get();
};

}  // namespace tessel
