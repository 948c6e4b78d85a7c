#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tessel {

// Notification names of the audio engine.
extern const char* const kAuN_AudioManagerInitialised;
extern const char* const kAuN_BadAlContext;
extern const char* const kAuN_AsynchLoadComplete;

// A small process-wide notification board for the audio engine: observers
// register a function under a name and an owner; posting calls them on the
// posting thread. Safe from any thread; an observer may remove itself.
class AuNotificationCenter {
public:
    static AuNotificationCenter& instance();

    void addObserver(const std::string& name, const void* owner, std::function<void()> callback);
    void removeObserver(const void* owner);
    void post(const std::string& name);
    // Forgets every observer (tests).
    void reset();

private:
    struct Entry {
        std::string name;
        const void* owner;
        std::function<void()> callback;
    };
    std::mutex _mutex;
    std::vector<Entry> _entries;
};

}  // namespace tessel
