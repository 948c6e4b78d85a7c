#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessel {

class AudioStream;
class AuLongAudioContext;
class Scheduler;

// Plays one long sound file (music) through an OpenAL source of its own, in
// the long audio context (a context of its own on the effects' device, so
// the effects' master gain and mute leave it alone): a thread of its own
// decodes the file into a small ring of buffers as they are used up, so the
// file is never decoded whole. Stopping keeps the
// position; the number of loops counts extra plays (-1 repeats forever).
// The finish handler runs on the main thread, through the director's
// scheduler. Refill passes allocate nothing.
//
// Main thread only, apart from its own streaming thread.
class AuFilePlayer {
public:
    static constexpr int kRingBuffers = 4;
    static constexpr int kFramesPerBuffer = 8192;

    explicit AuFilePlayer(const std::string& path);
    ~AuFilePlayer();
    AuFilePlayer(const AuFilePlayer&) = delete;
    AuFilePlayer& operator=(const AuFilePlayer&) = delete;

    // True when the file could not be opened or decoded, or no output exists.
    bool error() const { return _error; }
    const std::string& path() const { return _path; }

    // Fills the ring so that play starts without waiting for the decoder.
    void prepare();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    double currentTime();
    void setCurrentTime(double seconds);

    void setVolume(float volume);
    float volume() const { return _volume; }
    void setNumberOfLoops(int64_t loops);
    int64_t numberOfLoops() const { return _numberOfLoops; }

    void setFinishHandler(std::function<void()> handler) { _finishHandler = std::move(handler); }

    // The OpenAL source (tests), and the context it lives in.
    ALuint sourceName() const { return _source; }
    ALCcontext* openALContext() const;

private:
    struct Queued {
        ALuint buffer = 0;
        int64_t firstFrame = 0;  // where in the file the buffer starts
        int frames = 0;
    };
    // Token the main-thread callback checks so it never outlives the player.
    struct Alive {};

    void run();
    // Unqueues used buffers and refills them; called with the lock held.
    void service();
    bool fillOne(ALuint buffer);
    int64_t positionLocked();
    void flushLocked(int64_t frame);
    void postFinished();
    void finishedOnMainThread();
    // The context the calling thread must make current for this player's
    // calls; null when the music shares the effects' current context.
    ALCcontext* ownContext() const;

    std::string _path;
    bool _error = true;
    std::unique_ptr<AudioStream> _stream;
    std::shared_ptr<AuLongAudioContext> _output;
    ALuint _source = 0;
    std::array<ALuint, kRingBuffers> _buffers{};
    std::array<Queued, kRingBuffers> _queue{};  // in queue order
    int _queued = 0;
    std::vector<uint8_t> _scratch;
    int64_t _decodeFrame = 0;  // the file frame the next decoded buffer starts at
    int64_t _loopsLeft = 0;
    bool _decoderEnded = false;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _thread;
    bool _quit = false;
    bool _active = false;

    float _volume = 1.0f;
    int64_t _numberOfLoops = 0;
    std::function<void()> _finishHandler;
    Scheduler* _scheduler = nullptr;
    std::shared_ptr<Alive> _alive = std::make_shared<Alive>();
};

}  // namespace tessel
