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
// The contexts made, one per open device. Never destroyed: at exit the
// library may have cleaned up its contexts already.
std::vector<std::shared_ptr<AuLongAudioContext>>& liveContexts() {
    static auto* contexts = new std::vector<std::shared_ptr<AuLongAudioContext>>();
    return *contexts;
}

}  // namespace

std::shared_ptr<AuLongAudioContext> AuLongAudioContext::forCurrentDevice() {
    ALCcontext* current = alcGetCurrentContext();
    if (!current) return nullptr;
    ALCdevice* device = alcGetContextsDevice(current);
    if (!device) return nullptr;
    std::lock_guard<std::mutex> lock(g_contextsMutex);
    auto& contexts = liveContexts();
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if ((*it)->_device != device) continue;
        if (alcGetContextsDevice((*it)->_context) == device) return *it;
        // A device closed without releasing its context, and a new one at
        // the same address: the old context went with the old device (the
        // library refuses it from now on, so letting it go is harmless).
        contexts.erase(it);
        break;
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

void AuLongAudioContext::releaseForDevice(ALCdevice* device) {
    std::shared_ptr<AuLongAudioContext> leaving;
    {
        std::lock_guard<std::mutex> lock(g_contextsMutex);
        auto& contexts = liveContexts();
        auto it = std::find_if(contexts.begin(), contexts.end(),
                               [device](const std::shared_ptr<AuLongAudioContext>& c) { return c->_device == device; });
        if (it == contexts.end()) return;
        leaving = std::move(*it);
        contexts.erase(it);
    }
    // Destroyed here, outside the lock, unless a player still holds it.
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
