/*
 * Streams a long sound file through one OpenAL source and a ring of kRingBuffers buffers. The
 * constructor opens the stream and the long audio context and makes the source and buffers; only
 * then does it clear _error and start the streaming thread. The thread wakes every 20 ms and,
 * while _active, calls service under _mutex, which unqueues played buffers and refills free ones
 * with fillOne. The main-thread calls take the same lock and run their OpenAL calls under an
 * AuThreadContextScope for the player's context. The end of the file is reported to the main
 * thread through the scheduler.
 */
#include "tessel/audio/file_player.h"

#include <AL/alc.h>

#include <chrono>

#include "tessel/audio/audio_stream.h"
#include "tessel/audio/long_audio_context.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/core/director.h"
#include "tessel/core/scheduler.h"

namespace tessel {

AuFilePlayer::AuFilePlayer(const std::string& path) : _path(path) {
    _stream = AudioStream::open(path);
    // Each early return leaves _error true and no thread running, so play, pause, prepare and the
    // time calls return at once.
    if (!_stream) return;
    _output = AuLongAudioContext::forCurrentDevice();
    if (!_output) return;
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return;
    // Clears any pending error, so the check below sees only the error from alGenSources.
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        _source = 0;
        return;
    }
    alGenBuffers(kRingBuffers, _buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        // If the buffers fail, the source goes too and _source is left 0, so the destructor skips
        // the OpenAL cleanup.
        alDeleteSources(1, &_source);
        _source = 0;
        _buffers.fill(0);
        return;
    }
    // Music is not positioned in space.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    // One buffer's worth of bytes: with 4-byte frames, 8192 × 4 = 32768. It is sized once so
    // refills allocate nothing.
    _scratch.resize(static_cast<std::size_t>(kFramesPerBuffer * _stream->bytesPerFrame()));
    _error = false;
    // Started last, once _error is false and every field the thread reads is set.
    _thread = std::thread([this] { run(); });
}

AuFilePlayer::~AuFilePlayer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // _quit is set under the lock, so the thread cannot miss it between its check and its
        // wait.
        _quit = true;
    }
    _wake.notify_all();
    // Joined before the source is deleted, so no service pass can touch deleted OpenAL names.
    if (_thread.joinable()) _thread.join();
    AuThreadContextScope scope(ownContext());
    if (_source && scope.ok()) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, AL_NONE);
        alDeleteSources(1, &_source);
        alDeleteBuffers(kRingBuffers, _buffers.data());
    }
    // Drops the retain taken in play.
    if (_scheduler) _scheduler->release();
}

ALCcontext* AuFilePlayer::ownContext() const {
    // Null when the context is shared with the effects; the scope then does nothing and calls go
    // to the current context.
    return _output && _output->separate() ? _output->context() : nullptr;
}

ALCcontext* AuFilePlayer::openALContext() const { return _output ? _output->context() : nullptr; }

void AuFilePlayer::run() {
    // The long audio context is this thread's own for its whole life; the
    // effects' context stays current for every other thread.
    ALCcontext* own = ownContext();
    // If the player's context cannot be made current, the thread keeps running but never services,
    // so nothing plays.
    const bool reachable = !own || AuThreadContextScope::setThreadContext(own);
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_quit) {
            // A buffer holds about 0.2 s, so waking every 20 ms keeps the ring full.
            _wake.wait_for(lock, std::chrono::milliseconds(20));
            // Checked again after waking, so the destructor's notify ends the loop without another
            // service pass.
            if (_quit) break;
            if (_active && reachable) service();
        }
    }
    if (own && reachable) AuThreadContextScope::setThreadContext(nullptr);
}

bool AuFilePlayer::fillOne(ALuint buffer) {
    std::size_t got = _stream->read(_scratch.data(), _scratch.size());
    // At the end of the data, if loops are left (or the count is -1, which is never decremented)
    // it rewinds to frame 0 and reads again; with 0 loops left it marks the end.
    if (got == 0) {
        if (_loopsLeft == 0) {
            _decoderEnded = true;
            return false;
        }
        if (_loopsLeft > 0) --_loopsLeft;
        _stream->seekToFrame(0);
        _decodeFrame = 0;
        got = _stream->read(_scratch.data(), _scratch.size());
        // A file that yields nothing even after the rewind also ends, so a zero-length file cannot
        // loop forever.
        if (got == 0) {
            _decoderEnded = true;
            return false;
        }
    }
    alBufferData(buffer, _stream->format(), _scratch.data(), static_cast<ALsizei>(got), _stream->sampleRate());
    alSourceQueueBuffers(_source, 1, &buffer);
    int frames = static_cast<int>(got / static_cast<std::size_t>(_stream->bytesPerFrame()));
    // _queued never exceeds kRingBuffers, because only ring buffers not already queued are filled.
    _queue[static_cast<std::size_t>(_queued++)] = {buffer, _decodeFrame, frames};
    _decodeFrame += frames;
    return true;
}

void AuFilePlayer::service() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL unqueues the oldest buffer first, so dropping the front entry keeps _queue in step
    // with the source.
    while (processed-- > 0 && _queued > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        for (int i = 1; i < _queued; ++i) _queue[static_cast<std::size_t>(i - 1)] = _queue[static_cast<std::size_t>(i)];
        --_queued;
    }
    // Free ring buffers are the ones not in the queue.
    for (ALuint buffer : _buffers) {
        // Once the decoder has ended, nothing more is filled until a flush or rewind clears the
        // flag.
        if (_decoderEnded) break;
        bool inQueue = false;
        for (int i = 0; i < _queued; ++i) inQueue = inQueue || _queue[static_cast<std::size_t>(i)].buffer == buffer;
        if (!inQueue && !fillOne(buffer)) break;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // Everything queued has played and nothing is left to decode, so the player stops, rewinds to
    // frame 0, restores the loop count so a later play starts afresh, and then reports the finish.
    if (_queued == 0 && _decoderEnded) {
        _active = false;
        _stream->seekToFrame(0);
        _decodeFrame = 0;
        _decoderEnded = false;
        _loopsLeft = _numberOfLoops;
        postFinished();
    } else if (state != AL_PLAYING && _queued > 0) {
        // First start, or the ring ran dry and the source stopped.
        alSourcePlay(_source);
    }
}

void AuFilePlayer::postFinished() {
    if (!_scheduler) return;
    std::weak_ptr<Alive> alive = _alive;
    // Captures only a weak_ptr to _alive: if the player is destroyed first, lock fails and this is
    // never used.
    _scheduler->performFunctionInMainThread([this, alive] {
        if (alive.lock()) finishedOnMainThread();
    });
}

void AuFilePlayer::finishedOnMainThread() {
    // A copy: the handler may replace itself, or end the channel that owns
    // this player, freeing it.
    const std::function<void()> handler = _finishHandler;
    if (handler) handler();
}

void AuFilePlayer::prepare() {
    if (_error) return;
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // Fills only an empty queue, so prepare twice, or after play, queues nothing extra.
    if (_queued == 0) {
        for (ALuint buffer : _buffers)
            if (!fillOne(buffer)) break;
    }
}

bool AuFilePlayer::play() {
    if (_error) return false;
    // The director's scheduler brings the finish back to the main thread;
    // the streaming thread reads it under the lock.
    Scheduler* scheduler = _scheduler ? nullptr : Director::getInstance()->getScheduler();
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_scheduler && scheduler) {
            _scheduler = scheduler;
            _scheduler->retain();
        }
        if (_active) return true;
        _active = true;
        // This first service fills the ring and starts the source at once, instead of waiting up
        // to 20 ms for the thread.
        service();
    }
    _wake.notify_all();
    return true;
}

int64_t AuFilePlayer::positionLocked() {
    // With nothing queued, the position is where the next decode starts.
    if (_queued == 0) return _decodeFrame;
    ALint offset = 0;
    // The sample offset counts frames from the head of the queue and is walked across the buffers:
    // with 8192-frame buffers starting at 16384, an offset of 9000 gives 16384 + 8192 + 808.
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    int64_t left = offset;
    for (int i = 0; i < _queued; ++i) {
        const Queued& q = _queue[static_cast<std::size_t>(i)];
        if (left < q.frames) return q.firstFrame + left;
        left -= q.frames;
    }
    return _decodeFrame;
}

void AuFilePlayer::flushLocked(int64_t frame) {
    // Detaching the buffers empties the source's queue, so every ring buffer is free for the next
    // service.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, AL_NONE);
    _queued = 0;
    _decoderEnded = false;
    _stream->seekToFrame(frame);
    _decodeFrame = frame;
}

void AuFilePlayer::pause() {
    if (_error) return;
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // Read before the flush, so a later play resumes from the frame being heard, not from where
    // the decoder had got to.
    int64_t at = positionLocked();
    _active = false;
    flushLocked(at);
}

// Stop keeps the position, exactly as pause does.
void AuFilePlayer::stop() { pause(); }

bool AuFilePlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

double AuFilePlayer::currentTime() {
    if (_error) return 0.0;
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return 0.0;
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<double>(positionLocked()) / _stream->sampleRate();
}

void AuFilePlayer::setCurrentTime(double seconds) {
    if (_error) return;
    AuThreadContextScope scope(ownContext());
    if (!scope.ok()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // Negative and NaN times both become 0, since !(NaN > 0) holds.
    if (!(seconds > 0.0)) seconds = 0.0;
    // For example, 1.5 s at 44100 Hz is frame 66150.
    int64_t frame = static_cast<int64_t>(seconds * _stream->sampleRate());
    flushLocked(frame);
    // A seek to the very start restores the full loop count; any other seek keeps the loops left.
    if (frame == 0) _loopsLeft = _numberOfLoops;
    // While playing, it refills and restarts at once, because the flush stopped the source.
    if (_active) service();
}

void AuFilePlayer::setVolume(float volume) {
    // Stored even without a source.
    _volume = volume;
    if (!_source) return;
    AuThreadContextScope scope(ownContext());
    if (scope.ok()) alSourcef(_source, AL_GAIN, volume);
}

void AuFilePlayer::setNumberOfLoops(int64_t loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    _loopsLeft = loops;
    // A short file may already be decoded to its end by prepare; with loops
    // to go the decoder starts over at the next refill.
    if (loops != 0) _decoderEnded = false;
}

}  // namespace tessel
