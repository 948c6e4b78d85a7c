#pragma once

#include <AL/alc.h>

#include <memory>

namespace tessel {

// The OpenAL context long audio (music) plays through: a second context on
// the output device of the effects engine. The effects' master gain is the
// listener gain of the engine's context, and the engine mutes by setting it
// to 0; in a context of its own the music hears neither, so its level is the
// channel's volume alone. One output device still mixes both.
//
// One context per device, made when the first player on it is, and kept
// until the effects engine closes the device (releaseForDevice), so that
// changing the music does not make it again: a context costs OpenAL Soft
// about 8 MB (its voices), an idle thread of its own and tens of
// milliseconds to make. Players hold it while they live. Each thread reaches
// it as its own current context (the thread-local context extension), so
// the effects engine's context stays current for everything else.
class AuLongAudioContext {
public:
    // The context on the device of the calling thread's current context,
    // made on first use. Null when no context is current. When the device
    // cannot have a second context, or thread-local contexts are not
    // offered, the players share the effects context itself.
    static std::shared_ptr<AuLongAudioContext> forCurrentDevice();

    // The device is about to close: its context goes once no player holds it.
    static void releaseForDevice(ALCdevice* device);

    ~AuLongAudioContext();
    AuLongAudioContext(const AuLongAudioContext&) = delete;
    AuLongAudioContext& operator=(const AuLongAudioContext&) = delete;

    ALCcontext* context() const { return _context; }
    ALCdevice* device() const { return _device; }
    // False when this stands for the effects context (see above).
    bool separate() const { return _owned; }

private:
    AuLongAudioContext(ALCdevice* device, ALCcontext* context, bool owned)
        : _device(device), _context(context), _owned(owned) {}

    ALCdevice* _device;
    ALCcontext* _context;
    bool _owned;
};

// Makes a context current for the calling thread while alive, and gives the
// thread its previous one back after. A null context (the music shares the
// effects' context) leaves the thread as it is.
class AuThreadContextScope {
public:
    explicit AuThreadContextScope(ALCcontext* context);
    ~AuThreadContextScope();
    AuThreadContextScope(const AuThreadContextScope&) = delete;
    AuThreadContextScope& operator=(const AuThreadContextScope&) = delete;

    // False when the context could not be made current: OpenAL calls would
    // then reach another context (whose names may be the same numbers), so
    // callers make none.
    bool ok() const { return _ok; }

    // Makes the context the calling thread's own until changed again (a
    // streaming thread's whole life); null clears it. False when it cannot.
    static bool setThreadContext(ALCcontext* context);

private:
    ALCcontext* _previous = nullptr;
    bool _changed = false;
    bool _ok = true;
};

}  // namespace tessel
