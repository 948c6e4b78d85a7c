#pragma once

#include <functional>
#include <string>

namespace tessel {

// Stand-in for the device's audio session: the category chosen by the audio
// manager's mode, whether the session is active, whether other programs'
// audio is playing (which decides whether music may play) and the output
// route. On the desktop nothing else plays through it, so other audio is
// off and the route is the speaker unless the platform layer says otherwise.
class AuAudioSession {
public:
    static const char* const kCategoryAmbient;
    static const char* const kCategorySoloAmbient;
    static const char* const kCategoryPlayback;
    static const char* const kCategoryPlayAndRecord;

    static AuAudioSession& shared();
    // Back to the defaults (tests).
    void reset();

    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }

    // Asks the activation hook; false when it refuses.
    bool setActive(bool active);
    bool active() const { return _active; }

    bool otherAudioPlaying() const { return _otherAudioPlaying; }
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }

    const std::string& currentRoute() const { return _route; }
    void setCurrentRoute(const std::string& route) { _route = route; }

    // Decides whether an activation succeeds (by default every one does).
    void setActivationHook(std::function<bool(bool active)> hook) { _activationHook = std::move(hook); }
    // Waits between activation retries (by default the calling thread sleeps).
    void setSleeper(std::function<void(double seconds)> sleeper) { _sleeper = std::move(sleeper); }
    void sleep(double seconds);

private:
    AuAudioSession() { reset(); }

    std::string _category;
    bool _active = false;
    bool _otherAudioPlaying = false;
    std::string _route;
    std::function<bool(bool)> _activationHook;
    std::function<void(double)> _sleeper;
};

}  // namespace tessel
