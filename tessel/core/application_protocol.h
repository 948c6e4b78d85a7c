#pragma once

#include <string>

namespace tessel {

// The device languages the engine tells apart.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

// What the engine asks of the application object; the game's application
// delegate implements the launch and life-cycle hooks.
class ApplicationProtocol {
public:
    enum class Platform : int {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    // Tears down the script-engine manager, then the autorelease pools.
    virtual ~ApplicationProtocol();

    // Sets up the first scene; false when the launch failed.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Reprograms the frame driver to call the director every `interval` seconds.
    virtual void setAnimationInterval(double interval) = 0;
    // Where an application sets the GL context attributes before its view
    // is created.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // Two letters, in a buffer that the next call overwrites.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight) = 0;

    // The application object of the process, as the core (the director
    // reprogramming the frame driver) reaches it: the platform's
    // application registers itself while it exists. Null when none does.
    static ApplicationProtocol* getRunning();
    static void setRunning(ApplicationProtocol* application);
};

}  // namespace tessel
