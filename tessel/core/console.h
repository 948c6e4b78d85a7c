#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

// The debug console the director creates with itself. While forwarding is
// on, every logged line is queued for the console's clients.
class Console : public Ref {
public:
    Console();
    ~Console() override;

    // Queues a copy of the text while forwarding is on; any thread.
    void log(const char* text);

    // Makes this console the receiver of `tessel::log`'s lines until it is
    // destroyed.
    void attachToLog();

    void setForwardDebugStrings(bool forward) { _sendDebugStrings = forward; }
    bool isForwardingDebugStrings() const { return _sendDebugStrings; }

    // A copy of the queued lines.
    std::vector<std::string> getDebugStrings();

private:
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
};

}  // namespace tessel
