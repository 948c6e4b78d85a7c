#include "tessel/core/console.h"

#include "tessel/core/log.h"

namespace tessel {

namespace {

// The console that receives logged lines. Guarded so that a line logged on
// another thread never reaches a console being destroyed.
std::mutex g_logTargetMutex;
Console* g_logTarget = nullptr;

void forwardToConsole(const char* line) {
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    if (g_logTarget) g_logTarget->log(line);
}

}  // namespace

Console::Console() = default;

Console::~Console() {
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    if (g_logTarget == this) {
        g_logTarget = nullptr;
        setLogForwarder(nullptr);
    }
}

void Console::attachToLog() {
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    g_logTarget = this;
    setLogForwarder(&forwardToConsole);
}

void Console::log(const char* text) {
    if (!_sendDebugStrings || !text) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::getDebugStrings() {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _debugStrings;
}

}  // namespace tessel
