/*
 * Builds the console's command table and handles its log forwarding and socket output. The
 * constructor registers each command with a handler lambda, and runCommand looks a handler up by
 * name and calls it with the client descriptor and the argument text. attachToLog installs
 * forwardToConsole as the log forwarder and this console as the global target. log then queues
 * lines under the console's own mutex while forwarding is on, and the destructor detaches the
 * target under the global mutex. sendFormatted is the shared output path: printf-style formatting
 * into a stack buffer, followed by one send.
 */
#include "tessel/core/console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/string_utils.h"

namespace tessel {

namespace {

// The console that receives logged lines. Guarded so that a line logged on
// another thread never reaches a console being destroyed.
std::mutex g_logTargetMutex;
// Null means forwarded lines are dropped; only attachToLog sets it and only the owning console's
// destructor clears it.
Console* g_logTarget = nullptr;

// The lock is held for the whole call, so a destructor that wants to clear the target waits until
// a line already in progress has been queued.
void forwardToConsole(const char* line) {
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    if (g_logTarget) g_logTarget->log(line);
}

// Room for 16385 formatted characters plus the terminating NUL that vsnprintf always writes.
constexpr int kSendBufferSize = 16386;

// Runs the function later on the main thread through the director's scheduler; handlers use it for
// anything that touches engine state.
void postToMainThread(const std::function<void()>& function) {
    Director::getInstance()->getScheduler()->performFunctionInMainThread(function);
}

}  // namespace

// The commands go into a map keyed by name, so "help" lists them alphabetically whatever order
// they are registered in here.
Console::Console() {
    // The read set starts empty; commandExit clears a closing client's bit from it.
    FD_ZERO(&_read_set);

    addCommand("allocator", "Display allocator diagnostics for all allocators",
               [this](int fd, const std::string& args) { commandAllocator(fd, args); });
    addCommand("config", "Print the Configuration object",
               [this](int fd, const std::string& args) { commandConfig(fd, args); });
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               [this](int fd, const std::string& args) {
                   // Any other argument, an empty one included, only reports the state. The flag
                   // is atomic because log reads it on other threads.
                   if (args == "on") {
                       _sendDebugStrings = true;
                   } else if (args == "off") {
                       _sendDebugStrings = false;
                   } else {
                       sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings ? "on" : "off");
                   }
               });
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               [this](int fd, const std::string& args) { commandDirector(fd, args); });
    addCommand("exit", "Close connection to the console",
               [this](int fd, const std::string& args) { commandExit(fd, args); });
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               [this](int fd, const std::string& args) { commandFileUtils(fd, args); });
    // The new state is posted to the main thread, but a query reads the director's current state
    // on the calling thread.
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ", [](int fd, const std::string& args) {
        if (args == "on" || args == "off") {
            const bool show = args == "on";
            postToMainThread([show] { Director::getInstance()->setShowStats(show); });
        } else {
            sendFormatted(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
        }
    });
    addCommand("help", "Print this message", [this](int fd, const std::string& args) { commandHelp(fd, args); });
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               [this](int fd, const std::string& args) { commandProjection(fd, args); });
    addCommand("resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
               [this](int fd, const std::string& args) { commandResolution(fd, args); });
    addCommand("scenegraph", "Print the scene graph",
               [this](int fd, const std::string& args) { commandSceneGraph(fd, args); });
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               [this](int fd, const std::string& args) { commandTextures(fd, args); });
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported directives",
               [this](int fd, const std::string& args) { commandTouch(fd, args); });
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               [this](int fd, const std::string& /*args*/) { commandUpload(fd); });
    addCommand("version", "print version string ", [](int fd, const std::string& /*args*/) {
        sendFormatted(fd, "%s\n", getEngineVersion());
    });

    // Without a FileUtils instance the upload directory stays empty, so uploaded names are opened
    // relative to the process's working directory.
    if (FileUtils* fileUtils = FileUtils::getInstance()) _writablePath = fileUtils->getWritablePath();
}

Console::~Console() {
    // The worker thread is joined only when the console was marked running.
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
    // The target is cleared only while it is still this console, so a console attached later keeps
    // receiving lines. Dropping the forwarder as well stops the logger from calling
    // forwardToConsole at all.
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    if (g_logTarget == this) {
        g_logTarget = nullptr;
        setLogForwarder(nullptr);
    }
}

void Console::addCommand(const std::string& name, const std::string& help,
                         std::function<void(int, const std::string&)> callback) {
    // Registering an existing name replaces its help text and handler.
    _commands[name] = Command{name, help, std::move(callback)};
}

// An unknown name sends nothing to the client; answering it is left to the caller.
bool Console::runCommand(int fd, const std::string& name, const std::string& args) {
    auto it = _commands.find(name);
    if (it == _commands.end()) return false;
    it->second.callback(fd, args);
    return true;
}

// Replaces any console attached before, so at most one console receives logged lines.
void Console::attachToLog() {
    std::lock_guard<std::mutex> lock(g_logTargetMutex);
    g_logTarget = this;
    setLogForwarder(&forwardToConsole);
}

void Console::log(const char* text) {
    // A line logged while forwarding is off is lost rather than queued for later.
    if (!_sendDebugStrings || !text) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::getDebugStrings() {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // appending.
    return _debugStrings;
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[kSendBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole output would need, which can exceed what fits in the
    // buffer.
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result means a formatting error and zero means empty output; in both cases
    // nothing is sent.
    if (length <= 0) return;
    // For example, a 20000-character result is cut to the 16385 characters actually in the buffer.
    if (length > kSendBufferSize - 1) length = kSendBufferSize - 1;
    // A client that went away must not take the process down with SIGPIPE.
    ::send(fd, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
}

}  // namespace tessel
