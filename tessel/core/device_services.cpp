/*
 * Keeps the installed device services in one file-local pointer, which get returns unchanged.
 */
#include "tessel/core/device_services.h"

namespace tessel {

namespace {
// Null until install runs, so callers of get must check it.
DeviceServices* g_deviceServices = nullptr;
}

// Overwrites any earlier pointer without deleting it.
void DeviceServices::install(DeviceServices* services) { g_deviceServices = services; }

DeviceServices* DeviceServices::get() { return g_deviceServices; }

}  // namespace tessel
