#pragma once

namespace tessel {

// Formats at most 16380 characters, appends a newline, writes the line to
// standard output and hands it to the forwarder, if one is installed (the
// director's console installs one). Safe from any thread and before start-up:
// it never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);

}  // namespace tessel
