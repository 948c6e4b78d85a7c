/*
 * Drives OpenAL for short sounds: opens a device and context, makes up to 32 sources and a
 * growable table of buffers, and divides the sources into groups whose status entries pack a
 * source index with a lock bit. Buffers are loaded from files or raw data, either on the caller's
 * thread or on one loader thread. A recursive mutex serialises buffer-table access between the
 * two. A sound is played by picking a free source from a group in rotation, attaching the buffer
 * and starting it; the source's OpenAL name is the sound id. Every call first checks whether a
 * device was opened, so without one they all do nothing.
 */
#include "tessel/audio/sound_engine.h"

#include <cmath>

#include "tessel/audio/audio_file.h"
#include "tessel/audio/audio_notifications.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/long_audio_context.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/audio/sound_source.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

// Shared by every engine; read by openDevice when an engine is made.
float g_mixerSampleRate = 44100.0f;
bool g_mixerSampleRateSet = false;
std::string g_outputDeviceName;

using MixerOutputRateProc = ALvoid (*)(const ALdouble);

}  // namespace

void AuSoundEngine::setMixerSampleRate(float hertz) {
    g_mixerSampleRate = hertz;
    g_mixerSampleRateSet = true;
}

float AuSoundEngine::mixerSampleRate() { return g_mixerSampleRate; }

void AuSoundEngine::setOutputDeviceName(const std::string& name) { g_outputDeviceName = name; }

AuSoundEngine* AuSoundEngine::create() {
    auto* engine = new AuSoundEngine();
    engine->autorelease();
    return engine;
}

AuSoundEngine::AuSoundEngine() {
    // The table starts at kInitialBuffers slots; names are only generated if a device and context
    // exist.
    _buffers.resize(kInitialBuffers);
    openDevice();
    if (_device && _context) {
        generateBuffers(0, _buffers.size());
        generateSources();
        alGetError();
        // A single group holding every source is the default until defineSourceGroups replaces it.
        setUpSourceGroups({_sourceTotal});
        _functioning = true;
        // Reads the listener's starting gain, so an unmute before any setMasterGain restores the
        // real level.
        alGetListenerf(AL_GAIN, &_preMuteGain);
        // Some implementations do not read back what was set; callers that
        // fade need to know.
        if (_sourceTotal > 0) {
            float value = 0.0f;
            // Setting 0 and then 0.7 means a value read back as 0.7 can only come from the second
            // write, not from a default.
            alSourcef(_sources[0].name, AL_GAIN, 0.0f);
            alSourcef(_sources[0].name, AL_GAIN, 0.7f);
            alGetSourcef(_sources[0].name, AL_GAIN, &value);
            _getGainWorks = value == 0.7f;
            alSourcef(_sources[0].name, AL_GAIN, 1.0f);
        }
    }
}

void AuSoundEngine::openDevice() {
    if (!g_mixerSampleRateSet) g_mixerSampleRate = 44100.0f;
    // Looked up once per process because of the static; when the extension is missing the pointer
    // is null and the rate is not applied.
    static auto mixerOutputRate =
        reinterpret_cast<MixerOutputRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (mixerOutputRate) mixerOutputRate(g_mixerSampleRate);
    _device = alcOpenDevice(g_outputDeviceName.empty() ? nullptr : g_outputDeviceName.c_str());
    if (!_device) {
        log("audio: no output device could be opened; the game runs without sound");
        return;
    }
    _context = alcCreateContext(_device, nullptr);
    if (!_context || !alcMakeContextCurrent(_context)) {
        log("audio: no OpenAL context could be made; the game runs without sound");
        if (_context) alcDestroyContext(_context);
        _context = nullptr;
        alcCloseDevice(_device);
        _device = nullptr;
    }
}

// Stops at the first source that cannot be made or cleared, so _sourceTotal counts consecutive
// working slots from index 0 and the rest are reset to empty.
void AuSoundEngine::generateSources() {
    _sourceTotal = 0;
    alGetError();
    int i = 0;
    for (; i < kMaxSources; ++i) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(name, AL_BUFFER, AL_NONE);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            break;
        }
        _sources[i] = {true, name, 0};
        ++_sourceTotal;
    }
    for (; i < kMaxSources; ++i) _sources[i] = SourceInfo();
}

void AuSoundEngine::generateBuffers(std::size_t from, std::size_t to) {
    alGetError();
    for (std::size_t i = from; i < to; ++i) {
        BufferInfo& info = _buffers[i];
        info = BufferInfo();
        alGenBuffers(1, &info.name);
        // A slot whose name could not be made is marked failed (state 2) and stays in the table.
        if (alGetError() != AL_NO_ERROR) info.state = 2;
    }
}

// Keeps existing slots and only generates names for the new ones from the old size up.
bool AuSoundEngine::resizeBuffers(std::size_t total) {
    std::size_t old = _buffers.size();
    _buffers.resize(total);
    generateBuffers(old, total);
    return true;
}

AuSoundEngine::~AuSoundEngine() {
    // The loader thread is joined first so it cannot load into buffers that are about to be
    // deleted.
    joinLoader();
    // The deletions below act on the current context. Names count from 1 in
    // every context, so through another engine's context they would delete
    // that engine's sources and buffers, and through none (an interruption)
    // they would delete nothing.
    ALCcontext* const previous = alcGetCurrentContext();
    if (_context && previous != _context) alcMakeContextCurrent(_context);
    if (_functioning) {
        for (int i = 0; i < _sourceTotal; ++i) {
            alSourceStop(_sources[i].name);
            alSourcei(_sources[i].name, AL_BUFFER, AL_NONE);
            alDeleteSources(1, &_sources[i].name);
        }
        for (BufferInfo& info : _buffers)
            if (info.name) alDeleteBuffers(1, &info.name);
        // Any error from the deletions is kept for lastErrorCode().
        _lastErrorCode = alGetError();
    }
    if (_context) {
        // Our context stops being current before it goes, and the device
        // after it; another engine's context is current again.
        alcMakeContextCurrent(previous == _context ? nullptr : previous);
        alcDestroyContext(_context);
    }
    if (_device) {
        // The music's context on this device goes before the device does
        // (players let go of theirs when they go).
        AuLongAudioContext::releaseForDevice(_device);
        alcCloseDevice(_device);
    }
}

// Each group takes the next consecutive run of sources, and every entry starts unlocked. For sizes
// {4, 2} group 0 gets entries {0,2,4,6} for sources 0–3 and group 1 gets {8,10} for sources 4 and
// 5.
void AuSoundEngine::setUpSourceGroups(const std::vector<int>& sizes) {
    _sourceGroups.clear();
    _sourceGroups.resize(sizes.size());
    int first = 0;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        SourceGroup& group = _sourceGroups[g];
        group.status.resize(static_cast<std::size_t>(sizes[g]));
        for (int j = 0; j < sizes[g]; ++j) group.status[static_cast<std::size_t>(j)] = (first + j) << 1;
        first += sizes[g];
    }
}

bool AuSoundEngine::defineSourceGroups(const std::vector<int>& sizes) {
    // Summed in a long, and each size is checked for a negative before the total is compared with
    // the sources made.
    long total = 0;
    for (int size : sizes) {
        if (size < 0) return false;
        total += size;
    }
    if (total > _sourceTotal) {
        log("audio: source groups need %ld sources, only %d exist", total, _sourceTotal);
        return false;
    }
    // Sounds are stopped before the rebuild because every entry, with its lock bit, is recreated.
    if (!_sourceGroups.empty()) stopAllSounds();
    setUpSourceGroups(sizes);
    return true;
}

void AuSoundEngine::setSourceGroupNonInterruptible(int group, bool nonInterruptible) {
    if (group >= 0 && static_cast<std::size_t>(group) < _sourceGroups.size())
        _sourceGroups[static_cast<std::size_t>(group)].nonInterruptible = nonInterruptible;
}

void AuSoundEngine::setSourceGroupEnabled(int group, bool disabled) {
    if (group < 0 || static_cast<std::size_t>(group) >= _sourceGroups.size()) return;
    _sourceGroups[static_cast<std::size_t>(group)].disabled = disabled;
    if (disabled) stopSourceGroup(group);
}

bool AuSoundEngine::sourceGroupEnabled(int group) const {
    if (group < 0 || static_cast<std::size_t>(group) >= _sourceGroups.size()) return false;
    // Returns the stored disabled flag; an out-of-range group gives false.
    return _sourceGroups[static_cast<std::size_t>(group)].disabled;
}

void AuSoundEngine::stopSourceGroup(int group) {
    if (!_functioning || group < 0 || static_cast<std::size_t>(group) >= _sourceGroups.size()) return;
    // entry >> 1 drops the lock bit to get the source index.
    for (int entry : _sourceGroups[static_cast<std::size_t>(group)].status) alSourceStop(_sources[entry >> 1].name);
}

bool AuSoundEngine::loadBuffer(int bufferId, const std::string& filePath) {
    if (filePath.empty()) return false;
    PcmData pcm;
    // The path is resolved by the file utilities before decoding; an empty path or an unreadable
    // file fails without touching the table.
    if (!readAudioFileForOpenAL(AuUtilities::fullPathFromRelativePath(filePath), pcm)) return false;
    return loadBufferFromData(bufferId, pcm.samples.data(), pcm.format, static_cast<int>(pcm.samples.size()),
                              pcm.frequency);
}

bool AuSoundEngine::loadBufferFromData(int bufferId, const void* samples, int format, int size, int frequency) {
    // Recursive because unloadBuffer and validateBufferId take the same lock while it is held
    // here.
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    if (bufferId < 0 || !_functioning) return false;
    if (bufferId >= kMaxBuffers) {
        log("audio: buffer id %d is beyond the %d the engine keeps", bufferId, kMaxBuffers);
        return false;
    }
    // The table grows in whole steps of kBufferGrowStep. With 64 slots and id 70, needed is 71 and
    // missing is 7, so (7+15)/16*16 = 16 slots are added, giving 80.
    std::size_t needed = static_cast<std::size_t>(bufferId) + 1;
    if (needed > _buffers.size()) {
        std::size_t missing = needed - _buffers.size();
        std::size_t step = static_cast<std::size_t>(kBufferGrowStep);
        if (!resizeBuffers(_buffers.size() + (missing + step - 1) / step * step)) return false;
    }
    BufferInfo& info = _buffers[static_cast<std::size_t>(bufferId)];
    // Null data marks the slot failed, so validateBufferId refuses it.
    if (!samples) {
        info.state = 2;
        return false;
    }
    // A slot already loaded or failed is unloaded first, which also gives it a fresh buffer name.
    if (info.state != 0 && !unloadBuffer(bufferId)) return false;
    alGetError();
    alBufferData(info.name, format, samples, size, frequency);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    info.format = format;
    info.size = size;
    info.frequency = frequency;
    // Only state 1 counts as playable for validateBufferId.
    info.state = 1;
    return true;
}

void AuSoundEngine::joinLoader() {
    std::lock_guard<std::mutex> lock(_asynchMutex);
    if (_loader.joinable()) _loader.join();
}

void AuSoundEngine::loadBuffersAsynchronously(const std::vector<AuBufferLoadRequest*>& requests) {
    std::lock_guard<std::mutex> lock(_asynchMutex);
    if (_loader.joinable()) _loader.join();
    // Pairs of id and full path are copied into the thread so it does not depend on the request
    // objects afterwards.
    std::vector<std::pair<int, std::string>> work;
    // Names are resolved here: the file utilities belong to the main thread.
    for (AuBufferLoadRequest* request : requests)
        if (request) work.emplace_back(request->soundId(), AuUtilities::fullPathFromRelativePath(request->filePath()));
    _asynchLoadProgress.store(0.0f);
    // The thread is joined before the next load and by the destructor.
    _loader = std::thread([this, work = std::move(work)] {
        float progress = 0.0f;
        for (const auto& [id, path] : work) {
            loadBuffer(id, path);
            // Each file adds 1/n; with no requests the loop does nothing and progress jumps
            // straight to 1 before the notification.
            progress += 1.0f / static_cast<float>(work.size());
            _asynchLoadProgress.store(progress);
        }
        _asynchLoadProgress.store(1.0f);
        AuNotificationCenter::instance().post(kAuN_AsynchLoadComplete);
    });
}

bool AuSoundEngine::unloadBuffer(int bufferId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    if (bufferId < 0 || static_cast<std::size_t>(bufferId) >= _buffers.size()) return false;
    BufferInfo& info = _buffers[static_cast<std::size_t>(bufferId)];
    if (!_functioning) return false;
    // Sources holding this buffer are stopped and detached first; their record is cleared only if
    // the detach raised no error.
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].attachedBuffer != info.name) continue;
        alSourceStop(_sources[i].name);
        alSourcei(_sources[i].name, AL_BUFFER, AL_NONE);
        if (alGetError() == AL_NO_ERROR) _sources[i].attachedBuffer = 0;
    }
    alGetError();
    alDeleteBuffers(1, &info.name);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    // The slot is reset to empty and given a new name, so it is ready for the next load under the
    // same id.
    info = BufferInfo();
    alGenBuffers(1, &info.name);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    return true;
}

bool AuSoundEngine::validateBufferId(int bufferId) const {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    return bufferId >= 0 && static_cast<std::size_t>(bufferId) < _buffers.size() &&
           _buffers[static_cast<std::size_t>(bufferId)].state == 1;
}

float AuSoundEngine::bufferDurationInSeconds(int bufferId) const {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    if (!validateBufferId(bufferId)) return -1.0f;
    const BufferInfo& info = _buffers[static_cast<std::size_t>(bufferId)];
    float factor = 0.0f;
    // The factor is one over the bytes per frame, so size times factor is the frame count. A
    // stereo 16-bit buffer of 176400 bytes at 44100 Hz gives 0.25 × 176400 / 44100 = 1 second; an
    // unknown format gives 0.
    switch (info.format) {
        case kAuFormatMono8: factor = 1.0f; break;
        case kAuFormatMono16:
        case kAuFormatStereo8: factor = 0.5f; break;
        case kAuFormatStereo16: factor = 0.25f; break;
        default: break;
    }
    if (info.frequency <= 0) return 0.0f;
    return factor * static_cast<float>(info.size) / static_cast<float>(info.frequency);
}

int AuSoundEngine::bufferSizeInBytes(int bufferId) const {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    return validateBufferId(bufferId) ? _buffers[static_cast<std::size_t>(bufferId)].size : -1;
}

int AuSoundEngine::bufferFrequencyInHertz(int bufferId) const {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    return validateBufferId(bufferId) ? _buffers[static_cast<std::size_t>(bufferId)].frequency : -1;
}

bool AuSoundEngine::isSourcePlaying(ALuint source) const {
    // A failed query leaves AL_STOPPED, so the source counts as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

int AuSoundEngine::sourceIndexForGroup(int groupId) {
    if (groupId < 0 || static_cast<std::size_t>(groupId) >= _sourceGroups.size()) return static_cast<int>(kAuSoundNoSource);
    SourceGroup& group = _sourceGroups[static_cast<std::size_t>(groupId)];
    int total = static_cast<int>(group.status.size());
    if (total == 0) return static_cast<int>(kAuSoundNoSource);
    // Unlocked sources take turns in a fixed cycle, so when all are busy the
    // sound started longest ago is the one cut.
    int result = static_cast<int>(kAuSoundNoSource);
    // Scans from startIndex round the group once. With 4 entries and startIndex 2 it checks 2, 3,
    // 0, 1. Locked entries are skipped. In a non-interruptible group a playing source is skipped
    // too. If all are passed over the loop returns to startIndex and kAuSoundNoSource is returned.
    int current = group.startIndex;
    do {
        int entry = group.status[static_cast<std::size_t>(current)];
        if ((entry & 1) == 0) {
            int index = entry >> 1;
            if (!group.nonInterruptible || !isSourcePlaying(_sources[index].name)) {
                result = index;
                group.startIndex = current + 1;
                break;
            }
        }
        current = current + 1 >= total ? 0 : current + 1;
    } while (current != group.startIndex);
    group.currentIndex = current;
    // Picking the last entry sets startIndex to total; it wraps to 0 here.
    if (group.startIndex >= total) group.startIndex = 0;
    return result;
}

uint32_t AuSoundEngine::playSound(int bufferId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    // A load on the loader thread may grow the buffer table meanwhile.
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    // Disabled, non-functioning or an unloaded buffer all give kAuSoundMuted; an out-of-range
    // group falls through and gets kAuSoundNoSource from the source search.
    if (!_enabled || !_functioning || !validateBufferId(bufferId)) return kAuSoundMuted;
    if (sourceGroupId >= 0 && static_cast<std::size_t>(sourceGroupId) < _sourceGroups.size() &&
        _sourceGroups[static_cast<std::size_t>(sourceGroupId)].disabled)
        return kAuSoundMuted;
    int index = sourceIndexForGroup(sourceGroupId);
    if (index == static_cast<int>(kAuSoundNoSource)) return kAuSoundNoSource;
    SourceInfo& source = _sources[index];
    const BufferInfo& buffer = _buffers[static_cast<std::size_t>(bufferId)];
    alGetError();
    // A source taken from a still-playing sound is stopped before its buffer and settings change.
    if (isSourcePlaying(source.name)) alSourceStop(source.name);
    // Attaching a buffer makes OpenAL allocate; a source that already holds
    // this buffer keeps it, so replaying an effect allocates nothing.
    if (source.attachedBuffer != buffer.name) {
        alSourcei(source.name, AL_BUFFER, static_cast<ALint>(buffer.name));
        source.attachedBuffer = alGetError() == AL_NO_ERROR ? buffer.name : 0;
    }
    alSourcef(source.name, AL_PITCH, pitch);
    alSourcei(source.name, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.name, AL_GAIN, gain);
    // Pan is the source's x position; y and z stay 0.
    alSource3f(source.name, AL_POSITION, pan, 0.0f, 0.0f);
    alGetError();
    alSourcePlay(source.name);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) return source.name;
    // A play failure with no current context is announced so listeners can restore the context.
    if (!alcGetCurrentContext()) AuNotificationCenter::instance().post(kAuN_BadAlContext);
    return kAuSoundNoSource;
}

AuSoundSource* AuSoundEngine::soundSourceForSound(int bufferId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    int index = sourceIndexForGroup(sourceGroupId);
    if (index == static_cast<int>(kAuSoundNoSource)) return nullptr;
    // The lock bit keeps the source search from handing this source to playSound while the caller
    // holds it.
    lockSource(index, true);
    AuSoundSource* source = AuSoundSource::create(_sources[index].name, index, this);
    if (!soundSourceAttachToBuffer(source, bufferId)) {
        // The pool would release it later; the lock is given back at once.
        lockSource(index, false);
        source->detachFromEngine();
        return nullptr;
    }
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

bool AuSoundEngine::soundSourceAttachToBuffer(AuSoundSource* soundSource, int bufferId) {
    std::lock_guard<std::recursive_mutex> lock(_bufferLoadMutex);
    if (!_functioning || !validateBufferId(bufferId)) return false;
    ALuint name = soundSource->sourceId();
    if (isSourcePlaying(name)) alSourceStop(name);
    alGetError();
    ALuint buffer = _buffers[static_cast<std::size_t>(bufferId)].name;
    alSourcei(name, AL_BUFFER, static_cast<ALint>(buffer));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) return false;
    // The attached buffer is recorded so playSound can skip re-attaching and unloadBuffer can
    // detach it.
    _sources[soundSource->sourceIndex()].attachedBuffer = buffer;
    soundSource->setAttachedBufferId(bufferId);
    return true;
}

// Clears the lock bit, returning the source to its group's rotation.
void AuSoundEngine::soundSourcePreRelease(AuSoundSource* source) { lockSource(static_cast<int>(source->sourceIndex()), false); }

// Changes only the first entry found with that index, setting or clearing bit 0.
void AuSoundEngine::lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& entry : group.status) {
            if ((entry >> 1) != sourceIndex) continue;
            entry = lock ? (entry | 1) : (entry & ~1);
            return;
        }
    }
}

void AuSoundEngine::stopSound(uint32_t soundId) {
    // The sound id is the source's OpenAL name, so it goes straight to OpenAL.
    if (_functioning) alSourceStop(soundId);
}

void AuSoundEngine::pauseSound(uint32_t soundId) {
    if (_functioning) alSourcePause(soundId);
}

void AuSoundEngine::resumeSound(uint32_t soundId) {
    if (!_functioning) return;
    ALint state = AL_STOPPED;
    alGetSourcei(soundId, AL_SOURCE_STATE, &state);
    // Only paused sources are restarted; stopped ones stay stopped.
    if (state == AL_PAUSED) alSourcePlay(soundId);
}

void AuSoundEngine::stopAllSounds() {
    if (!_functioning) return;
    for (int i = 0; i < _sourceTotal; ++i) alSourceStop(_sources[i].name);
}

void AuSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) pauseSound(_sources[i].name);
}

void AuSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) resumeSound(_sources[i].name);
}

float AuSoundEngine::masterGain() const {
    // While muted the listener gain is 0, so the saved gain is reported instead.
    if (_mute) return _preMuteGain;
    float gain = 0.0f;
    if (_functioning) alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void AuSoundEngine::setMasterGain(float gain) {
    if (_mute) {
        // A gain set while muted is stored and applied on unmute.
        _preMuteGain = gain;
        return;
    }
    if (_functioning) alListenerf(AL_GAIN, gain);
}

void AuSoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Read before _mute is set, so masterGain returns the live listener gain rather than the
        // old saved one.
        _preMuteGain = masterGain();
        _mute = true;
        if (_functioning) alListenerf(AL_GAIN, 0.0f);
    } else {
        // _mute is cleared first, otherwise setMasterGain would only store the gain again.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void AuSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Disabling stops every source; playSound then refuses until re-enabled.
    if (!enabled) stopAllSounds();
}

ALuint AuSoundEngine::sourceName(int index) const {
    return index >= 0 && index < _sourceTotal ? _sources[index].name : 0;
}

}  // namespace tessel
