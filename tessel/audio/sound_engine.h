#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessel/audio/audio_interrupt.h"

namespace tessel {

class AuBufferLoadRequest;
class AuSoundSource;

// Sound ids: an OpenAL source name, or one of these.
constexpr uint32_t kAuSoundMuted = 0xFEEDBAB;     // nothing was played
constexpr uint32_t kAuSoundNoSource = 0xFEEDFAC;  // no source was free

// Plays short sounds (effects) through OpenAL: opens the output device,
// keeps a fixed set of at most 32 sources divided into source groups and a
// growable table of buffers loaded from files. A sound is played by
// attaching a loaded buffer to a free source of a group; the source's OpenAL
// name is the sound id. Without an output device the engine is not
// functioning and every call is a harmless no-op.
class AuSoundEngine : public AuAudioInterruptProtocol {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBuffers = 64;
    static constexpr int kBufferGrowStep = 16;
    // Buffer ids beyond this are refused rather than growing the table.
    static constexpr int kMaxBuffers = 1 << 16;

    // Used by engines created afterwards; 44100 until set.
    static void setMixerSampleRate(float hertz);
    static float mixerSampleRate();
    // The output device engines open; empty (the default) opens the
    // system's default device.
    static void setOutputDeviceName(const std::string& name);

    static AuSoundEngine* create();
    ~AuSoundEngine() override;

    // Source groups of the given sizes replace the current ones, taking
    // consecutive ranges of the sources. Sizes that are negative or add up
    // to more than the sources there are are refused.
    bool defineSourceGroups(const std::vector<int>& sizes);
    std::size_t sourceGroupTotal() const { return _sourceGroups.size(); }
    void setSourceGroupNonInterruptible(int group, bool nonInterruptible);
    // True silences the group (and stops it); false lets it play again.
    void setSourceGroupEnabled(int group, bool disabled);
    bool sourceGroupEnabled(int group) const;
    void stopSourceGroup(int group);

    bool loadBuffer(int bufferId, const std::string& filePath);
    bool loadBufferFromData(int bufferId, const void* samples, int format, int size, int frequency);
    // Loads on a thread of its own; progress goes from 0 to 1 and
    // kAuN_AsynchLoadComplete is posted on that thread at the end.
    void loadBuffersAsynchronously(const std::vector<AuBufferLoadRequest*>& requests);
    bool unloadBuffer(int bufferId);
    bool validateBufferId(int bufferId) const;
    float bufferDurationInSeconds(int bufferId) const;
    int bufferSizeInBytes(int bufferId) const;
    int bufferFrequencyInHertz(int bufferId) const;
    int bufferTotal() const { return static_cast<int>(_buffers.size()); }

    uint32_t playSound(int bufferId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group held for the caller until the returned
    // (autoreleased) object goes away; null when none is free.
    AuSoundSource* soundSourceForSound(int bufferId, int sourceGroupId);

    void stopSound(uint32_t soundId);
    void pauseSound(uint32_t soundId);
    void resumeSound(uint32_t soundId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    float masterGain() const;
    void setMasterGain(float gain);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return _context; }
    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    // The OpenAL name of a source by index (0 when there is none).
    ALuint sourceName(int index) const;

    // Used by AuSoundSource.
    bool soundSourceAttachToBuffer(AuSoundSource* source, int bufferId);
    void soundSourcePreRelease(AuSoundSource* source);

private:
    struct BufferInfo {
        ALuint name = 0;
        int state = 0;  // 0 empty, 1 loaded, 2 failed
        int format = 0;
        int size = 0;
        int frequency = 0;
    };
    struct SourceInfo {
        bool usable = false;
        ALuint name = 0;
        ALuint attachedBuffer = 0;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        bool disabled = false;
        bool nonInterruptible = false;
        std::vector<int> status;  // (source index << 1) | locked
    };

    AuSoundEngine();
    void openDevice();
    void generateSources();
    void generateBuffers(std::size_t from, std::size_t to);
    bool resizeBuffers(std::size_t total);
    int sourceIndexForGroup(int group);
    void lockSource(int sourceIndex, bool lock);
    bool isSourcePlaying(ALuint source) const;
    void setUpSourceGroups(const std::vector<int>& sizes);
    void joinLoader();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    int _sourceTotal = 0;
    std::vector<SourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    float _preMuteGain = 1.0f;
    mutable std::recursive_mutex _bufferLoadMutex;
    std::mutex _asynchMutex;
    std::thread _loader;
    bool _mute = false;
    bool _enabled = true;
    bool _functioning = false;
    int _lastErrorCode = 0;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
};

}  // namespace tessel
