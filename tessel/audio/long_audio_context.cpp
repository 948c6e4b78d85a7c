#include "tessel/audio/long_audio_context.h"

#include <AL/alc.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "tessel/core/log.h"

namespace tessel {
namespace {

using SetThreadContextProc = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using GetThreadContextProc = ALCcontext*(ALC_APIENTRY*)();

struct ThreadContextProcs {
    SetThreadContextProc set = nullptr;
    GetThreadContextProc get = nullptr;
};

// Looked up once: an extension of the library, not of a device.
const ThreadContextProcs& threadContextProcs() {
    static const ThreadContextProcs procs = [] {
        ThreadContextProcs p;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
            p.set = reinterpret_cast<SetThreadContextProc>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
            p.get = reinterpret_cast<GetThreadContextProc>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
            if (!p.set || !p.get) p = ThreadContextProcs();
        }
        return p;
    }();
    return procs;
}

std::mutex g_contextsMutex;
std::vector<std::weak_ptr<AuLongAudioContext>>& liveContexts() {
    static std::vector<std::weak_ptr<AuLongAudioContext>> contexts;
    return contexts;
}

}  // namespace

std::shared_ptr<AuLongAudioContext> AuLongAudioContext::forCurrentDevice() {
    ALCcontext* current = alcGetCurrentContext();
    if (!current) return nullptr;
    ALCdevice* device = alcGetContextsDevice(current);
    if (!device) return nullptr;
    std::lock_guard<std::mutex> lock(g_contextsMutex);
    auto& contexts = liveContexts();
    contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                  [](const std::weak_ptr<AuLongAudioContext>& c) { return c.expired(); }),
                   contexts.end());
    for (const auto& weak : contexts) {
        std::shared_ptr<AuLongAudioContext> live = weak.lock();
        if (live && live->_device == device) return live;
    }
    ALCcontext* own = threadContextProcs().set ? alcCreateContext(device, nullptr) : nullptr;
    if (!own) {
        // Music then follows the effects' master gain and mute, as one
        // context makes it.
        log("audio: music shares the sound effects' OpenAL context, so the effects volume scales it");
        return std::shared_ptr<AuLongAudioContext>(new AuLongAudioContext(device, current, false));
    }
    std::shared_ptr<AuLongAudioContext> made(new AuLongAudioContext(device, own, true));
    contexts.push_back(made);
    return made;
}

AuLongAudioContext::~AuLongAudioContext() {
    if (!_owned) return;
    // Never current here: players clear it from their threads before they go.
    alcDestroyContext(_context);
}

AuThreadContextScope::AuThreadContextScope(ALCcontext* context) {
    const ThreadContextProcs& procs = threadContextProcs();
    if (!context || !procs.set) return;
    _previous = procs.get();
    if (_previous == context) return;
    _ok = procs.set(context) == ALC_TRUE;
    _changed = _ok;
}

AuThreadContextScope::~AuThreadContextScope() {
    if (_changed) threadContextProcs().set(_previous);
}

bool AuThreadContextScope::setThreadContext(ALCcontext* context) {
    const ThreadContextProcs& procs = threadContextProcs();
    return procs.set && procs.set(context) == ALC_TRUE;
}

}  // namespace tessel
