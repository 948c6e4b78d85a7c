#pragma once

#include <sys/select.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class Node;

// The debug console the director creates with itself: a table of fifteen
// named commands, each with a help text and a handler that acts on the
// engine and replies on a client's socket. Nothing here listens for clients
// or reads command lines; a listener would call a handler with the client's
// descriptor and the text after the command name. Handlers that change
// engine state post their work to the main thread. While forwarding is on,
// every logged line is also queued for the console's clients.
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // (client descriptor, argument text); handlers without arguments ignore it.
        std::function<void(int, const std::string&)> callback;
    };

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

    // The commands by name, in ascending byte order of the names.
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // Calls the named command's handler; false for an unknown name.
    bool runCommand(int fd, const std::string& name, const std::string& args);

    // Formats at most 16385 characters and sends them without the terminator.
    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The files "upload" writes go here (the writable path when constructed).
    const std::string& getUploadDirectory() const { return _writablePath; }
    void setUploadDirectory(const std::string& path) { _writablePath = path; }

    // The command handlers.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd);

private:
    void addCommand(const std::string& name, const std::string& help,
                    std::function<void(int, const std::string&)> callback);
    void printFileUtils(int fd);
    void sendSceneGraph(int fd);
    int printSceneGraph(int fd, Node* node, int level);
    // A fresh simulated touch id, drawn from the C library's generator.
    int nextTouchId();

    int _listenfd = -1;
    std::vector<int> _fds;
    std::thread _thread;  // never started: nothing listens
    fd_set _read_set;
    bool _running = false;
    bool _endThread = false;
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    int _touchId = 0;
};

}  // namespace tessel
