/*
 * Runs the scene test application end to end through its command line, covering several cases:
 * headless runs of a few frames for each device profile, a profile taken from the environment,
 * command lines that cannot run, a failing launch, a screenshot that cannot be saved, and a
 * missing display. Each case checks the exit status and whether the launch hook ran. Most also
 * check that the shared director caller is gone afterwards. The pixel cases reload the saved PNG
 * and sample three points. ScopedEnvironment keeps environment changes inside one test, and
 * pixelAt reads one pixel from the decoded image data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene_application.h"
#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/platform/linux/director_caller.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

// Restores an environment variable when the test ends.
class ScopedEnvironment {
public:
    // The old value is copied into a std::string because the pointer getenv returns may not stay
    // valid after setenv. A null value unsets the variable. Only the name pointer is kept, so the
    // caller's string must outlive the object.
    ScopedEnvironment(const char* name, const char* value) : _name(name) {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        if (old) _old = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the copied value, or unsets the variable if it was absent before, whatever the
    // test set in between.
    ~ScopedEnvironment() {
        if (_had) {
            setenv(_name, _old.c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::string _old;
    bool _had = false;
};

struct Rgb {
    int r, g, b;
};

// Pixels are packed row by row with 3 or 4 bytes each, so the offset is (y * width + x) *
// channels, computed in size_t. For example, x 2 and y 1 in a 640-wide RGBA image start at byte
// (640 + 2) * 4 = 2568. Only red, green and blue are returned.
Rgb pixelAt(const Image& image, int x, int y) {
    const int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * channels;
    return {p[0], p[1], p[2]};
}

// Each profile runs off-screen at its own pixel size; the game's fixed-width
// design puts the 100-point square at 100 x (width / 768) pixels.
TEST(ApplicationRunTest, HeadlessRunsDrawTheProfilesPixelsAndSaveTheLastFrame) {
    struct Case {
        const char* profile;
        int width;
        int height;
        ApplicationProtocol::Platform platform;
    } cases[] = {
        {"pad", 768, 1024, ApplicationProtocol::Platform::OS_IPAD},
        {"phone", 640, 960, ApplicationProtocol::Platform::OS_IPHONE},
        {"tall-phone", 750, 1334, ApplicationProtocol::Platform::OS_IPHONE},
    };
    testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // Each profile writes its own file in the scratch directory, so one case never reads
        // another's frame.
        const std::string shot = dir.path(std::string(c.profile) + ".png");
        int drawn = 0;
        {
            // The app lives only in this block, so it is destroyed before the draw count and the
            // director caller are checked.
            test::SceneApplication app;
            // The listener is added from the launch hook, so it counts every draw of the run that
            // follows.
            app.onLaunch = [&](Scene*) {
                Director::getInstance()->getEventDispatcher()->addCustomEventListener(
                    Director::EVENT_AFTER_DRAW, [&](EventCustom*) { ++drawn; });
            };
            EXPECT_EQ(app.runWith({"--headless", "--frames", "3", "--screenshot", shot, "--profile", c.profile}), 0);
            EXPECT_EQ(app.platformAtLaunch, c.platform);
        }
        EXPECT_EQ(drawn, 3);
        EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr) << "the run ended the director";

        auto* image = new Image();
        ASSERT_TRUE(image->initFromFile(shot));
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        // Integer division truncates: 768 gives 100, 640 gives 64000 / 768 = 83, and 750 gives
        // 75000 / 768 = 97.
        const int square = 100 * c.width / 768;
        // Samples 2 pixels in from the left edge and 3 up from the bottom, inside the square. The
        // next sample is 2 pixels past the square's right edge.
        const Rgb inSquare = pixelAt(*image, 2, c.height - 3);
        const Rgb pastSquare = pixelAt(*image, square + 2, c.height - 3);
        const Rgb topLeft = pixelAt(*image, 2, 2);
        EXPECT_EQ(inSquare.b, 255);
        EXPECT_EQ(inSquare.r, 0);
        EXPECT_EQ(pastSquare.r, 255);
        EXPECT_EQ(topLeft.r, 255);
        EXPECT_EQ(topLeft.b, 0);
        image->release();
        // Clears objects autoreleased during this run before the next profile starts.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

// The phone profile gives the same 640 by 960 frame as in the test above, with no --profile
// argument.
TEST(ApplicationRunTest, TheEnvironmentChoosesTheProfileWhenTheCommandLineDoesNot) {
    ScopedEnvironment profile(DeviceProfile::kEnvironmentVariable, "phone");
    Size frame;
    test::SceneApplication app;
    app.onLaunch = [&](Scene*) { frame = Director::getInstance()->getOpenGLView()->getFrameSize(); };
    EXPECT_EQ(app.runWith({"--headless", "--frames", "1"}), 0);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 960);
    EXPECT_EQ(app.platformAtLaunch, ApplicationProtocol::Platform::OS_IPHONE);
}

// An empty expected text is found in any output, so the --help case checks only its status of 0
// and that nothing launched.
TEST(ApplicationRunTest, CommandLinesThatCannotRunLaunchNothing) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;
    } cases[] = {
        {{"--headless"}, 2, "--headless needs --frames N\nusage: flood"},
        {{"--profile", "watch"}, 2, "no device profile"},
        {{"--help"}, 0, ""},
    };
    for (const Case& c : cases) {
        test::SceneApplication app;
        ::testing::internal::CaptureStderr();
        const int status = app.runWith(c.arguments);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.arguments[0];
        EXPECT_NE(errors.find(c.output), std::string::npos) << errors;
        EXPECT_FALSE(app.launched);
    }
}

TEST(ApplicationRunTest, AFailedLaunchEndsTheDirectorItWasGiven) {
    test::SceneApplication app;
    app.failLaunch = true;
    EXPECT_EQ(app.runWith({"--headless", "--frames", "2"}), 1);
    EXPECT_TRUE(app.launched);
    EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr);
}

TEST(ApplicationRunTest, AScreenshotThatCannotBeSavedFailsTheRun) {
    testing::ScratchDir dir;
    test::SceneApplication app;
    // The missing subdirectory makes saving the screenshot fail, and the run returns 1 even though
    // its frame was drawn.
    EXPECT_EQ(app.runWith({"--headless", "--frames", "1", "--screenshot", dir.path("missing/dir/shot.png")}), 1);
}

// Without a display the program says so in one line, names the headless
// way, and fails.
TEST(ApplicationRunTest, NoDisplayIsOneLineAndAFailure) {
    // With both display variables cleared and the x11 video driver forced, no window can be
    // opened.
    ScopedEnvironment display("DISPLAY", nullptr);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    test::SceneApplication app;
    ::testing::internal::CaptureStderr();
    const int status = app.runWith({"--frames", "1"});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(app.launched);
    // rfind at position 0 matches only at the start, so this checks that the message begins with
    // the prefix.
    EXPECT_EQ(errors.rfind("flood: no window can be opened (", 0), 0u) << errors;
    EXPECT_NE(errors.find("flood --headless --frames N\n"), std::string::npos) << errors;
    // The first newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

}  // namespace
}  // namespace tessel
