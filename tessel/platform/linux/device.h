#pragma once

#include <cstdint>
#include <string>

#include "tessel/core/data.h"
#include "tessel/math/size.h"
#include "tessel/renderer/font_description.h"

namespace tessel {

class TextFont;

// Services of the device that engine code reaches through plain functions.
class Device {
public:
    // Where a text sits in its bitmap: the high four bits give the vertical
    // alignment (1 top, 2 bottom, 3 centre), the low four bits the
    // horizontal one (1 left, 2 right, 3 centre). Other byte values may be
    // passed; see textBitmapGeometry for how they are read.
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Draws UTF-8 text into a new zero-filled premultiplied RGBA8888 bitmap
    // (rows top to bottom) and returns its bytes, storing the bitmap's width
    // and height and setting hasPremultipliedAlpha. The font is the family
    // named by the description's font name at its font size, else the system
    // font of that size. Fails with an empty Data and the outputs untouched
    // for a null or malformed text, when no font can be had, or when the
    // bitmap would be empty or wider or taller than 32767 pixels.
    static Data renderTextToRGBAData(const char* text, const FontDescription& description, TextAlign align,
                                     int& width, int& height, bool& hasPremultipliedAlpha);

    // The size, in whole pixels, that UTF-8 text needs with the font when
    // wrapped at the constraint's width (no limit when it is 0 or less). All
    // lines count, however tall the constraint. Zero for malformed text.
    static Size calculateStringSize(const std::string& text, const TextFont& font, const Size& constraint);

    // Switches the accelerometer's readings (acceleration events) on or off,
    // and sets the time between two readings (0.02 s at first). A desktop has
    // no accelerometer: the first switch on says so in the log.
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float interval);
    static bool isAccelerometerEnabled();
    static float getAccelerometerInterval();

    // The interface orientations, as the status bar reports them.
    enum class Orientation : int { PORTRAIT = 1, UPSIDE_DOWN = 2, LANDSCAPE_RIGHT = 3, LANDSCAPE_LEFT = 4 };
    // One sample of the sensor (x, y, z in g, timestamp in seconds), taken
    // the way a device's sensor hands it over: while the accelerometer is
    // enabled its axes are turned to the interface orientation (a desktop
    // window stands upright: portrait) and it is dispatched as an
    // acceleration event; while disabled it is dropped. Tests feed samples
    // here.
    static void deliverAccelerationSample(double x, double y, double z, double timestamp,
                                          Orientation orientation = Orientation::PORTRAIT);
    // x and y of a sample as the interface in that orientation sees them:
    // landscape right (-y, x), landscape left (y, -x), upside down (-y, -x).
    // Any other value logs "unknow orientation" and leaves them.
    static void orientAxes(double& x, double& y, int orientation);

    Device() = delete;
};

// The bitmap a rendered text gets and where its lines go in it.
struct TextBitmapGeometry {
    int width = 0;        // the whole bitmap, stroke margins included
    int height = 0;
    int verticalStart = 0;  // rows between the text box's top and the first line
    int margin = 0;         // room for the stroke on every side
};

// The box is the constraint where it is non-zero and larger than the
// measured text, else the measured size; the stroke margin (stroke size
// rounded up) is added on every side. A box taller than the text moves the
// text down by the difference, by half of it for vertical centre, and not at
// all for top. Sizes beyond int saturate.
TextBitmapGeometry textBitmapGeometry(const Size& constraint, const Size& measured, Device::TextAlign align,
                                      bool strokeEnabled, float strokeSize);

}  // namespace tessel
