/*
 * Keeps a process-wide list of name, owner and callback entries behind one mutex. addObserver
 * appends an entry, removeObserver drops every entry of an owner, and post calls the callbacks
 * whose name matches. post copies the matching callbacks under the lock and calls them after
 * releasing it, so a callback may add or remove observers without deadlocking.
 */
#include "tessel/audio/audio_notifications.h"

#include <algorithm>

namespace tessel {

const char* const kAuN_AudioManagerInitialised = "kAuN_AudioManagerInitialised";
const char* const kAuN_BadAlContext = "kAuN_BadAlContext";
const char* const kAuN_AsynchLoadComplete = "kAuN_AsynchLoadComplete";

AuNotificationCenter& AuNotificationCenter::instance() {
    static AuNotificationCenter center;
    return center;
}

void AuNotificationCenter::addObserver(const std::string& name, const void* owner, std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Duplicates are kept: registering the same name and owner twice makes post call the callback
    // twice.
    _entries.push_back({name, owner, std::move(callback)});
}

void AuNotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
                   _entries.end());
}

void AuNotificationCenter::post(const std::string& name) {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& e : _entries)
            if (e.name == name) calls.push_back(e.callback);
    }
    // A callback removed by an earlier callback in this pass still runs, because the copies were
    // taken before any of them was called.
    for (auto& call : calls) call();
}

void AuNotificationCenter::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
}

}  // namespace tessel
