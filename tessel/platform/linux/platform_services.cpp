// What the platform layer provides to the modules below it, installed at
// start-up: the file utilities' subclass (resource root, writable directory,
// property lists), the device's sensors, the system-font text rasterizer and
// the allocator's thresholds.
// The application and the settings store register themselves when they are
// created.

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "tessel/core/device_services.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/device.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/renderer/text_rasterizer.h"

namespace tessel {

namespace {

Data rasterizeText(const char* text, const FontDescription& description, uint8_t alignment, int& width,
                   int& height, bool& hasPremultipliedAlpha) {
    return Device::renderTextToRGBAData(text, description, static_cast<Device::TextAlign>(alignment), width,
                                        height, hasPremultipliedAlpha);
}

class LinuxDeviceServices final : public DeviceServices {
public:
    void setAccelerometerEnabled(bool enabled) override { Device::setAccelerometerEnabled(enabled); }
    void setAccelerometerInterval(float interval) override { Device::setAccelerometerInterval(interval); }
};

LinuxDeviceServices g_deviceServices;

// A frame frees and reallocates megabytes (the driver's vertex storage among
// them). With glibc's default thresholds those blocks are mapped and unmapped,
// or the heap top is returned, every frame, and the next frame faults the
// pages back in: that doubles the frame time of large scenes. Keeping them in
// the heap makes steady frames touch memory that is already there. A user's
// own GLIBC_TUNABLES for malloc win.
void raiseMallocThresholds() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.")) return;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

const bool g_installed = [] {
    raiseMallocThresholds();
    FileUtils::setFactory(&FileUtilsLinux::create);
    DeviceServices::install(&g_deviceServices);
    setTextRasterizer(&rasterizeText);
    return true;
}();

}  // namespace

}  // namespace tessel

// Named on the link line of everything that links the platform layer, so
// that the linker keeps this file although nothing calls into it by name.
extern "C" const int tessel_platform_services_anchor = 0;
