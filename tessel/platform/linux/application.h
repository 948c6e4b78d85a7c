#pragma once

#include <string>

#include "tessel/core/application_protocol.h"

namespace tessel {

class LaunchController;

// The application object on Linux. The game's application delegate derives
// from it; `run` launches the game and then drives frames until the director
// ends.
class Application : public ApplicationProtocol {
public:
    // Registers this object as the one getInstance returns.
    Application();
    ~Application() override;

    // The most recently constructed application, or null.
    static Application* getInstance();

    // Calls the launch hook; when it succeeds, runs the frame loop until the
    // director is purged, posts the will-terminate notice and returns 0. A
    // failed launch returns 1 and runs no frame.
    int run();
    // The program's way in. Reads the run options (RunOptions: --headless,
    // --frames N, --screenshot FILE, --profile NAME) from the command line
    // and the environment, lets the application set its GL context
    // attributes, opens the view they ask for at the device profile's pixel
    // size (a window, or an off-screen surface with --headless), hands it to
    // the director and runs as `run` does until the director ends, the frames
    // asked for are drawn or the window is closed. Exit status: 0 for a run
    // that ended so, and for --help; 1 when no view can be had (one line on
    // the standard error says why and how to run headless), the launch fails
    // or the screenshot cannot be saved; 2 for a command line that cannot be
    // run (the usage follows on the standard error). A launch controller,
    // when given, is told before the attributes are set and once the view
    // exists, before the director has it.
    int run(int argc, char** argv, LaunchController* controller = nullptr);

    void setAnimationInterval(double interval) override;
    // From the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    // A pad (5) for the pad profile, else a phone (4).
    Platform getTargetPlatform() override;
    // Hands the link to the desktop's opener without waiting for it; false
    // for text that is not a URL, for a scheme other than http, https,
    // mailto and itms-apps (logged), or when the opener cannot be started.
    bool openURL(const std::string& url) override;
    void applicationScreenSizeChanged(int newWidth, int newHeight) override;

    // The language component of a locale name ("zh_CN.UTF-8" gives "zh").
    static std::string languageOfLocale(const std::string& locale);
    static LanguageType languageTypeOf(const std::string& languageCode);
    // Whether the text has a URL's shape: a scheme, a colon, no blanks or
    // control characters.
    static bool isURL(const std::string& url);
    // Whether openURL hands out links of this URL's scheme (any case).
    static bool hasAllowedScheme(const std::string& url);
};

}  // namespace tessel
