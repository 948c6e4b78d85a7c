#pragma once

#include <string>

#include "tessel/core/application_protocol.h"

namespace tessel {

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
    // director is purged and returns 0. A failed launch returns 1 and runs
    // no frame.
    int run();

    void setAnimationInterval(double interval) override;
    // From the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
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
