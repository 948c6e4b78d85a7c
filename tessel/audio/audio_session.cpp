/*
 * Holds the process-wide audio session state in one function-local singleton: category, active
 * flag, whether other audio plays, the output route and two optional hooks. setActive defers to
 * the activation hook and sleep to the sleeper, and each falls back to a default when its hook is
 * unset.
 */
#include "tessel/audio/audio_session.h"

#include <chrono>
#include <thread>

namespace tessel {

const char* const AuAudioSession::kCategoryAmbient = "ambient";
const char* const AuAudioSession::kCategorySoloAmbient = "solo ambient";
const char* const AuAudioSession::kCategoryPlayback = "playback";
const char* const AuAudioSession::kCategoryPlayAndRecord = "play and record";

AuAudioSession& AuAudioSession::shared() {
    static AuAudioSession session;
    return session;
}

// Also clears both hooks, so after reset every activation succeeds and sleep blocks the calling
// thread.
void AuAudioSession::reset() {
    _category = kCategorySoloAmbient;
    _active = false;
    _otherAudioPlaying = false;
    _route = "Speaker";
    _activationHook = nullptr;
    _sleeper = nullptr;
}

// Any string is accepted, and the call always reports success.
bool AuAudioSession::setCategory(const std::string& category) {
    _category = category;
    return true;
}

bool AuAudioSession::setActive(bool active) {
    // A refusing hook leaves _active as it was.
    if (_activationHook && !_activationHook(active)) return false;
    _active = active;
    return true;
}

void AuAudioSession::sleep(double seconds) {
    if (_sleeper)
        _sleeper(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace tessel
