#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {
namespace test {

// One GL call that reached the driver: its name and its integer arguments
// (names, enums, locations, counts; float values are not recorded).
struct GLCall {
    std::string name;
    std::vector<int64_t> args;
};

// Records the GL calls the engine makes, without changing the engine: the test
// executable defines the wrapped GL entry points itself (its definitions win
// over the GL library's at link time), records each call and forwards it to the
// GL library's function. Wrapped: glUseProgram, glDeleteProgram,
// glBindAttribLocation, glLinkProgram, glActiveTexture, glBindTexture,
// glDeleteTextures, glBlendFunc, glEnable, glDisable,
// glEnableVertexAttribArray, glDisableVertexAttribArray, glVertexAttribPointer,
// glDrawArrays, glDrawElements (mode, count, type, byte offset), glBufferData
// (target, size, 1 when data was given, usage), glBufferSubData (target,
// offset, size), glTexImage2D and glCompressedTexImage2D (target, level,
// internal format, width, height; the latter also its size), glDepthMask,
// glCullFace and every glUniform* entry point.
class GLCallCounter {
public:
    // Forgets every recorded call.
    static void reset();
    // Stops (false) or resumes recording; recording allocates, so tests that
    // count allocations switch it off. On by default.
    static void setRecording(bool recording);
    // Calls of `name` since the last reset.
    static int count(const std::string& name);
    // Calls of `name` whose first argument was `firstArg`.
    static int count(const std::string& name, int64_t firstArg);
    // Calls of every wrapped uniform setter (glUniform*).
    static int uniformCount();
    // Every recorded call, oldest first.
    static const std::vector<GLCall>& calls();
};

}  // namespace test
}  // namespace tessel
