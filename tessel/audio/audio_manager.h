#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tessel/audio/audio_interrupt.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/core/application_notices.h"

namespace tessel {

class AuSoundEngine;

// Owns the audio set-up of the process: the session category chosen by a
// mode, the effects engine, and two long-audio channels (channel 0 plays the
// background music). Passes mute and enable down to the engine and the
// channels and restores audio after interruptions.
class AuAudioManager : public AuAudioInterruptProtocol, public AuLongAudioSourceDelegate {
public:
    // Modes: which session category is used and whether music may play.
    enum Mode {
        kModeAmbient = 0,            // music never plays
        kModeSoloAmbient = 1,
        kModeFxPlusMusicIfNoOtherAudio = 2,  // the default
        kModeMediaPlayback = 3,
        kModePlayAndRecord = 4,
    };
    // What happens to the channels when the application resigns. Stop and
    // resume stops the channels playing then and plays them again when it
    // becomes active; a channel the program paused keeps its pause (and its
    // place) for the program's own resume, and a stopped one stays stopped.
    enum ResignBehavior { kResignDoNothing = 0, kResignStopAndResume = 1, kResignStopAll = 2 };
    enum SharedState { kNotInitialised = 0, kInitialising = 1, kInitialised = 2 };

    // Created on first use with the configured mode (2 when none).
    static AuAudioManager* sharedManager();
    // The manager when one exists, without creating it.
    static AuAudioManager* existingManager();
    static int sharedManagerState();
    static void configure(int mode);
    // Creates the manager on a thread of its own (only while none exists
    // and none is being made).
    static void initAsynchronously(int mode);
    // Releases the manager (and waits for an asynchronous creation).
    static void end();

    ~AuAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionActive() const { return _audioSessionActive; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    AuLongAudioSource* audioSourceForChannel(int channel) const;
    AuLongAudioSource* audioSourceLoad(const std::string& path, int channel);

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void cdAudioSourceDidFinishPlaying(AuLongAudioSource* source) override;

    // With `autoHandle`, the application's notices from the platform layer
    // (focus lost, focus gained, quit) reach applicationWillResignActive,
    // applicationDidBecomeActive and applicationWillTerminate from then on.
    void setResignBehavior(int behavior, bool autoHandle);
    bool isObservingAppEvents() const { return _isObservingAppEvents; }
    int resignBehavior() const { return _resignBehavior; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() { audioSessionInterrupted(); }
    void endInterruption() { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return _interrupted; }

    AuSoundEngine* soundEngine() const { return _soundEngine; }
    AuLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

private:
    explicit AuAudioManager(int mode);
    void applicationNotice(ApplicationNotice notice);

    AuSoundEngine* _soundEngine = nullptr;
    std::vector<AuLongAudioSource*> _audioSourceChannels;
    AuLongAudioSource* _backgroundMusic = nullptr;
    std::string _audioSessionCategory;
    int _mode = kModeFxPlusMusicIfNoOtherAudio;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _isObservingAppEvents = false;
    bool _enabled = true;
    int _resignBehavior = kResignDoNothing;
};

}  // namespace tessel
