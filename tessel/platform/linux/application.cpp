/*
 * Linux side of the application: it keeps a global pointer to the application and reads the user's
 * language from the locale environment variables. It reports the target platform from the device
 * profile and opens links by handing them to xdg-open in a child process. Language lookups run
 * preferredLocale, then languageOfLocale, then the table in languageTypeOf. openURL checks the
 * link's form with isURL and its scheme with hasAllowedScheme before spawning anything.
 */
#include "tessel/platform/linux/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tessel/core/log.h"
#include "tessel/platform/linux/device_profile.h"
#include "tessel/platform/linux/director_caller.h"

// The process environment, passed unchanged to the spawned opener.
extern char** environ;

namespace tessel {

namespace {

// The most recently constructed application; the destructor clears it only while it still points
// at that object.
Application* g_application = nullptr;

// The user's preferred language, as the locale environment names it.
std::string preferredLocale() {
    // Checked in this order; the first variable that is set, non-empty and has a non-empty first
    // entry wins. Example: LANGUAGE=":fr" yields an empty first entry, so LC_ALL and the rest are
    // tried next.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string locale(value);
            // LANGUAGE is a priority list: the first entry counts.
            const size_t colon = locale.find(':');
            if (colon != std::string::npos) locale.resize(colon);
            if (!locale.empty()) return locale;
        }
    }
    return std::string();
}

}  // namespace

Application::Application() {
    g_application = this;
    setRunning(this);
}

Application::~Application() {
    if (g_application == this) g_application = nullptr;
    if (getRunning() == this) setRunning(nullptr);
}

Application* Application::getInstance() { return g_application; }

void Application::setAnimationInterval(double interval) {
    DirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

std::string Application::languageOfLocale(const std::string& locale) {
    // Cuts at the first separator, or keeps the whole text when there is none: "pt_BR.UTF-8" gives
    // "pt", and "C" stays "C".
    const size_t end = locale.find_first_of("_.@-");
    return locale.substr(0, end);
}

LanguageType Application::languageTypeOf(const std::string& code) {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},    {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    for (const auto& language : kLanguages) {
        // An exact, case-sensitive match on the code; anything not in the table, an empty code
        // included, falls back to English.
        if (code == language.code) return language.type;
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage() { return languageTypeOf(languageOfLocale(preferredLocale())); }

const char* Application::getCurrentLanguageCode() {
    // One buffer is shared by every call: the returned pointer stays valid, but the next call
    // overwrites its text. At most two characters are copied, so "en_US" gives "en" and an empty
    // locale gives an empty string.
    static char code[3] = {0, 0, 0};
    const std::string language = languageOfLocale(preferredLocale());
    std::strncpy(code, language.c_str(), 2);
    code[2] = '\0';
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    return DeviceProfile::current().isPad ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

bool Application::isURL(const std::string& url) {
    const size_t colon = url.find(':');
    // A colon must exist and must neither start nor end the text: "mailto:" fails and "a:b"
    // passes.
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (const char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Spaces, control characters and DEL are rejected anywhere in the text; bytes from 0x80 up
        // pass.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool Application::hasAllowedScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // What the game links to: web pages, mail and the store. Other schemes
    // (local files, network shares, scripts) are not the game's to open.
    for (const char* allowed : {"http", "https", "mailto", "itms-apps"}) {
        if (scheme == allowed) return true;
    }
    return false;
}

bool Application::openURL(const std::string& url) {
    if (!isURL(url)) return false;
    if (!hasAllowedScheme(url)) {
        log("Application: not opening \"%s\": links of this kind are not allowed", url.c_str());
        return false;
    }
    // The link is one argument of the opener, never shell text.
    std::string opener = "xdg-open";
    char* argv[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH for the opener; a nonzero result means no child was started, so
    // there is nothing to reap.
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log("Application: cannot start %s to open a link", opener.c_str());
        return false;
    }
    // The opener may take as long as the browser it starts; the frame does
    // not wait for it. A thread of its own reaps it.
    std::thread([child] {
        int status = 0;
        // The wait is retried when a signal interrupts it; any other failure ends the thread.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener started, not that the link was opened.
    return true;
}

void Application::applicationScreenSizeChanged(int /*newWidth*/, int /*newHeight*/) {}

}  // namespace tessel
