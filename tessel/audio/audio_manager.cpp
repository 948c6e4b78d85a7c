/*
 * Runs one shared audio manager under a recursive mutex: sharedManager makes it on first call,
 * initAsynchronously makes it on a thread, and end joins that thread and releases it. The manager
 * maps a mode to a session category and to whether music may play, owns the sound engine and two
 * retained long-audio channels, and passes mute and enable to all of them. Focus notices stop
 * channels and later replay them by the resign behaviour, and session interruptions detach the
 * OpenAL context and restore it on resume. Channel 0 is the background music, whose finish reaches
 * the completion listener.
 */
#include "tessel/audio/audio_manager.h"

#include <AL/alc.h>

#include <mutex>
#include <thread>

#include "tessel/audio/audio_notifications.h"
#include "tessel/audio/audio_session.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/core/application_notices.h"

namespace tessel {
namespace {

// Recursive because initAsynchronously calls configure while already holding it.
std::recursive_mutex g_managerMutex;
AuAudioManager* g_sharedManager = nullptr;
// Goes to initialising in initAsynchronously, to initialised once sharedManager builds the
// manager, and back to not initialised in end.
int g_sharedState = AuAudioManager::kNotInitialised;
bool g_configured = false;
int g_configuredMode = AuAudioManager::kModeFxPlusMusicIfNoOtherAudio;
std::thread g_asynchInitialiser;

// Retries after an interruption: at most 10 more tries, 0.5 s apart.
constexpr int kActivationRetries = 10;
constexpr double kActivationRetryWait = 0.5;

}  // namespace

AuAudioManager* AuAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    if (!g_sharedManager) {
        // configure only counts before the first creation; later it changes nothing for the
        // existing manager.
        int mode = g_configured ? g_configuredMode : kModeFxPlusMusicIfNoOtherAudio;
        g_sharedManager = new AuAudioManager(mode);
        g_sharedState = kInitialised;
        AuNotificationCenter::instance().post(kAuN_AudioManagerInitialised);
    }
    return g_sharedManager;
}

AuAudioManager* AuAudioManager::existingManager() {
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    return g_sharedManager;
}

int AuAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    return g_sharedState;
}

void AuAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    g_configuredMode = mode;
    g_configured = true;
}

void AuAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    // A second call, or one after sharedManager already ran, is ignored along with its mode.
    if (g_sharedState != kNotInitialised) return;
    g_sharedState = kInitialising;
    configure(mode);
    // The thread's sharedManager waits for this lock, so creation starts only after this function
    // returns.
    g_asynchInitialiser = std::thread([] { sharedManager(); });
}

void AuAudioManager::end() {
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
        // Taken out under the lock but joined outside it: the creating thread needs the lock in
        // sharedManager, so joining while holding it would deadlock.
        initialiser.swap(g_asynchInitialiser);
    }
    if (initialiser.joinable()) initialiser.join();
    std::lock_guard<std::recursive_mutex> lock(g_managerMutex);
    // Drops the manager's reference; the shared pointer is cleared whether or not others still
    // hold it.
    if (g_sharedManager) g_sharedManager->release();
    g_sharedManager = nullptr;
    // Tests start from scratch; the device keeps the state of a created manager.
    g_sharedState = kNotInitialised;
    g_configured = false;
}

AuAudioManager::AuAudioManager(int mode) {
    // Runs before the engine and channels exist; setMode only touches the session.
    setMode(mode);
    _soundEngine = AuSoundEngine::create();
    _soundEngine->retain();
    // Two channels, each retained here and released in the destructor; only channel 0 is flagged
    // as background music.
    for (int i = 0; i < 2; ++i) {
        AuLongAudioSource* channel = AuLongAudioSource::create();
        channel->retain();
        channel->setBackgroundMusic(i == 0);
        _audioSourceChannels.push_back(channel);
    }
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);
    // The lambda captures this, so the destructor removes the observer.
    AuNotificationCenter::instance().addObserver(kAuN_BadAlContext, this, [this] { badAlContextHandler(); });
}

AuAudioManager::~AuAudioManager() {
    _backgroundMusic->stop();
    // A channel someone else still holds tells nobody.
    _backgroundMusic->setDelegate(nullptr);
    AuNotificationCenter::instance().removeObserver(this);
    if (_isObservingAppEvents) removeApplicationNoticeObserver(this);
    audioSessionSetActive(false);
    // The channels' players use a context on the engine's device, so they go
    // first.
    for (AuLongAudioSource* channel : _audioSourceChannels) channel->release();
    _soundEngine->release();
}

void AuAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
        // Modes 0, 1, 3 and 4 fix the category; any other value takes the default branch.
        case kModeAmbient:
            _audioSessionCategory = AuAudioSession::kCategoryAmbient;
            _willPlayBackgroundMusic = false;
            break;
        case kModeSoloAmbient:
            _audioSessionCategory = AuAudioSession::kCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case kModeMediaPlayback:
            _audioSessionCategory = AuAudioSession::kCategoryPlayback;
            _willPlayBackgroundMusic = true;
            break;
        case kModePlayAndRecord:
            _audioSessionCategory = AuAudioSession::kCategoryPlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
        default:
            // Decided by what plays at this moment: with other audio on, mode 2 gives the ambient
            // category and no music.
            if (isOtherAudioPlaying()) {
                _audioSessionCategory = AuAudioSession::kCategoryAmbient;
                _willPlayBackgroundMusic = false;
            } else {
                _audioSessionCategory = AuAudioSession::kCategorySoloAmbient;
                _willPlayBackgroundMusic = true;
            }
            break;
    }
    // Applied on every call, which is how applicationDidBecomeActive undoes the ambient category
    // set on resign.
    audioSessionSetCategory(_audioSessionCategory);
}

bool AuAudioManager::audioSessionSetActive(bool active) {
    // The flag only changes when the session accepts the change.
    if (!AuAudioSession::shared().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool AuAudioManager::audioSessionSetCategory(const std::string& category) {
    return AuAudioSession::shared().setCategory(category);
}

bool AuAudioManager::isOtherAudioPlaying() const { return AuAudioSession::shared().otherAudioPlaying(); }

// A session reporting an empty current route counts as muted.
bool AuAudioManager::isDeviceMuted() const { return AuAudioSession::shared().currentRoute().empty(); }

AuLongAudioSource* AuAudioManager::audioSourceForChannel(int channel) const {
    // Channels outside 0 and 1 give null, and audioSourceLoad then loads nothing.
    if (channel < 0 || static_cast<std::size_t>(channel) >= _audioSourceChannels.size()) return nullptr;
    return _audioSourceChannels[static_cast<std::size_t>(channel)];
}

AuLongAudioSource* AuAudioManager::audioSourceLoad(const std::string& path, int channel) {
    AuLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(path);
    return source;
}

void AuAudioManager::preloadBackgroundMusic(const std::string& path) { _backgroundMusic->load(path); }

void AuAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    _backgroundMusic->load(path);
    // -1 loops without end, 0 plays once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // Muted or in a mode without music, the track is still loaded and set up but not started.
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void AuAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }
void AuAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }
void AuAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

void AuAudioManager::resumeBackgroundMusic() {
    // Only a paused track resumes; a stopped one needs playBackgroundMusic again.
    if (!_willPlayBackgroundMusic || _mute) return;
    if (_backgroundMusic->paused()) _backgroundMusic->resume();
}

bool AuAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void AuAudioManager::setMute(bool mute) {
    // Repeated values return early, so the engine and channels hear only changes.
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (AuLongAudioSource* channel : _audioSourceChannels) channel->setMute(mute);
}

void AuAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (AuLongAudioSource* channel : _audioSourceChannels) channel->setEnabled(enabled);
}

void AuAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

void AuAudioManager::cdAudioSourceDidFinishPlaying(AuLongAudioSource*) {
    if (!_backgroundMusicCompletionListener) return;
    // A copy, and this manager held: the listener may replace or clear
    // itself, or end the manager (which then goes once it has returned).
    const std::function<void()> listener = _backgroundMusicCompletionListener;
    retain();
    listener();
    release();
}

void AuAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    // The platform layer posts the application's focus and quit notices;
    // once asked to, the manager hears them for the rest of its life.
    if (autoHandle && !_isObservingAppEvents) {
        _isObservingAppEvents = true;
        // The lambda captures this; the destructor removes the observer only when this flag is
        // set.
        addApplicationNoticeObserver(this, [this](ApplicationNotice notice) { applicationNotice(notice); });
    }
    // The behaviour is stored even without autoHandle; the program then calls the application
    // hooks itself.
    _resignBehavior = behavior;
}

void AuAudioManager::applicationNotice(ApplicationNotice notice) {
    // Held while it acts: what it stops may call back into code that ends
    // the manager.
    retain();
    switch (notice) {
        case ApplicationNotice::WillResignActive:
            applicationWillResignActive();
            break;
        case ApplicationNotice::DidBecomeActive:
            applicationDidBecomeActive();
            break;
        case ApplicationNotice::WillTerminate:
            applicationWillTerminate();
            break;
    }
    release();
}

void AuAudioManager::applicationWillResignActive() {
    // Lets applicationDidBecomeActive ignore a focus gain with no matching loss.
    _resigned = true;
    audioSessionSetCategory(AuAudioSession::kCategoryAmbient);
    if (_resignBehavior == kResignStopAll) {
        for (AuLongAudioSource* channel : _audioSourceChannels) channel->stop();
    } else if (_resignBehavior == kResignStopAndResume) {
        for (AuLongAudioSource* channel : _audioSourceChannels) {
            if (channel->isPlaying()) {
                // Marked so the return plays it again; its time is noted when it has a player.
                channel->setSystemPaused(true);
                if (AuFilePlayer* player = channel->audioSourcePlayer())
                    channel->setSystemPauseLocation(player->currentTime());
            } else {
                // Cleared so a mark left from an earlier resign does not replay this channel.
                channel->setSystemPaused(false);
                // Paused by the program (a pause screen, or its own focus
                // hook, which runs first): already silent, and stopping it
                // would leave nothing for the program's resume to resume.
                if (channel->paused() && !channel->stopped()) continue;
            }
            // Reached by playing channels and by channels neither playing nor paused by the
            // program.
            channel->stop();
        }
    }
}

void AuAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // Restores the mode's category, and for the default mode decides music again by whether other
    // audio now plays.
    setMode(_mode);
    // When music is no longer allowed, marked channels stay stopped and keep their mark.
    if (_resignBehavior == kResignStopAndResume && _willPlayBackgroundMusic) {
        for (AuLongAudioSource* channel : _audioSourceChannels) {
            if (!channel->systemPaused()) continue;
            channel->play();
            channel->setSystemPaused(false);
        }
    }
}

void AuAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void AuAudioManager::audioSessionInterrupted() {
    // Repeats are ignored until audioSessionResumed clears the flag.
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        // Reading the error clears any error the detach left pending.
        alcGetError(nullptr);
    }
}

void AuAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < kActivationRetries; ++retry) {
        AuAudioSession::shared().sleep(kActivationRetryWait);
        active = audioSessionSetActive(true);
    }
    // The context is restored whether or not the session came back, and only when none is current
    // and the engine has one.
    if (!alcGetCurrentContext() && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alcGetError(nullptr);
    }
}

void AuAudioManager::badAlContextHandler() {
    // A bad-context notice during an interruption with no current context is taken as the
    // interruption's end.
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace tessel
