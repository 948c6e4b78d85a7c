#include "tessel/core/application_notices.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tessel {

namespace {

struct Observer {
    const void* owner;
    ApplicationNoticeObserver function;
};

std::mutex g_mutex;

std::vector<Observer>& observers() {
    static std::vector<Observer> list;
    return list;
}

}  // namespace

void addApplicationNoticeObserver(const void* owner, ApplicationNoticeObserver observer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Observer& o : observers()) {
        if (o.owner == owner) {
            o.function = std::move(observer);
            return;
        }
    }
    observers().push_back({owner, std::move(observer)});
}

void removeApplicationNoticeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Observer>& list = observers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->owner == owner) {
            list.erase(it);
            return;
        }
    }
}

void postApplicationNotice(ApplicationNotice notice) {
    // A copy, told outside the lock: an observer may change the list (the
    // audio manager it calls may end, removing itself). Rare events, so the
    // copy costs nothing that matters.
    std::vector<Observer> told;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        told = observers();
    }
    for (const Observer& o : told) {
        // One removed by an earlier one in this round is not told.
        bool present = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            for (const Observer& now : observers()) present = present || now.owner == o.owner;
        }
        if (present && o.function) o.function(notice);
    }
}

}  // namespace tessel
