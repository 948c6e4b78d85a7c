#pragma once

#include <functional>

namespace tessel {

// What the platform layer tells the modules below it about the
// application's life: it loses the focus (will resign active), gets it back
// (did become active), or quits (will terminate). The platform posts each
// beside the application's own hooks; a module that wants to hear of them
// (the audio manager, when asked to handle resigning itself) observes them.
enum class ApplicationNotice {
    WillResignActive,
    DidBecomeActive,
    WillTerminate,
};

using ApplicationNoticeObserver = std::function<void(ApplicationNotice)>;

// Observers are kept by owner: adding again for the same owner replaces its
// function. An observer may add or remove observers while it is told.
void addApplicationNoticeObserver(const void* owner, ApplicationNoticeObserver observer);
void removeApplicationNoticeObserver(const void* owner);
// Tells every observer, in the order they were added, on the calling thread;
// one that an earlier one removed is not told.
void postApplicationNotice(ApplicationNotice notice);

}  // namespace tessel
