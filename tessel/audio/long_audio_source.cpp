#include "tessel/audio/long_audio_source.h"

#include "tessel/audio/audio_file.h"
#include "tessel/audio/audio_manager.h"
#include "tessel/audio/file_player.h"

namespace tessel {

AuLongAudioSource* AuLongAudioSource::create() {
    auto* source = new AuLongAudioSource();
    source->autorelease();
    return source;
}

AuLongAudioSource::~AuLongAudioSource() = default;

void AuLongAudioSource::load(const std::string& path) {
    if (_state == 1 && path == _filePath) {
        pause();
        rewind();
    } else {
        _player.reset();
        _filePath = path;
        _player = std::make_unique<AuFilePlayer>(AuUtilities::fullPathFromRelativePath(path));
        if (!_player->error()) {
            _player->prepare();
            _player->setFinishHandler([this] { audioPlayerDidFinishPlaying(); });
            if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        }
    }
    _player->setVolume(_mute ? 0.0f : _volume);
    _player->setNumberOfLoops(_numberOfLoops);
    _state = 1;
}

void AuLongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) _player->play();
}

void AuLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) _player->stop();
}

void AuLongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

void AuLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        // A disabled channel goes back to the beginning and stays silent
        // there (loading the file it holds again rewinds it too).
        if (_enabled) _player->play();
    }
    _stopped = false;
}

void AuLongAudioSource::resume() {
    if (_stopped || !_enabled) return;
    _paused = false;
    if (_player) _player->play();
}

bool AuLongAudioSource::isPlaying() const { return _state != 0 && _player && _player->isPlaying(); }

void AuLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _player) _player->setVolume(volume);
}

void AuLongAudioSource::setNumberOfLoops(int64_t loops) {
    if (_player) _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void AuLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void AuLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) {
        // A disabled channel stays silent at the start of its file rather
        // than starting it again.
        pause();
        if (_player) _player->setCurrentTime(0.0);
    }
}

void AuLongAudioSource::audioPlayerDidFinishPlaying() {
    if (!_delegate) return;
    // The delegate's listener may end the audio manager, which owns this
    // channel: the channel (and its player, whose callback this is) goes
    // once the delegate has returned.
    retain();
    _delegate->cdAudioSourceDidFinishPlaying(this);
    release();
}

void AuLongAudioSource::audioPlayerEndInterruption() {
    if (_backgroundMusic) {
        AuAudioManager* manager = AuAudioManager::existingManager();
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    if (_player) _player->play();
}

}  // namespace tessel
