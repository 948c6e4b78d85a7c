#pragma once

#include <string>
#include <unordered_map>

#include "tessel/core/ref.h"

namespace tessel {

class GLProgram;
struct BuiltinProgramSource;

// Compiles the engine's built-in programs once and hands them out by key.
// Created on first use, which needs a current GL context.
class GLProgramCache : public Ref {
public:
    // The singleton; the first call builds every built-in program.
    static GLProgramCache* getInstance();
    // Releases the singleton and every program it holds.
    static void destroyInstance();

    // The program registered under the key, or null.
    GLProgram* getGLProgram(const std::string& key) const;

    // Builds every built-in program (shaders.h) and registers each under its key.
    void loadBuiltinPrograms();
    // Builds one program from its sources and registers it under its key,
    // unless the key is taken. A program that does not compile or link is
    // logged and not registered: false.
    bool loadProgram(const BuiltinProgramSource& source);

    ~GLProgramCache() override;

private:
    GLProgramCache() = default;

    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace tessel
