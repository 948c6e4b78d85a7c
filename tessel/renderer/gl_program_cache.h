#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class GLProgram;
struct BuiltinProgramSource;
struct UntintedProgramSource;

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

    // The colourless twin (shaders.h) of a built-in program that has one,
    // built on first use; null for any other program, or when the twin does
    // not build. Only the renderer's draws of opaque white quads use it.
    GLProgram* getUntintedVariant(const GLProgram* program);
    // The same without making the cache: null while there is none.
    static GLProgram* untintedVariantOf(const GLProgram* program) {
        return s_instance && program ? s_instance->getUntintedVariant(program) : nullptr;
    }

    ~GLProgramCache() override;

private:
    GLProgramCache() = default;
    // A linked program with its built-in uniforms found, or null (logged).
    static GLProgram* buildProgram(const BuiltinProgramSource& source);

    struct UntintedVariant {
        const GLProgram* program = nullptr;  // the built-in program
        const UntintedProgramSource* source = nullptr;
        GLProgram* variant = nullptr;
        bool failed = false;  // tried once: not tried again every draw
    };

    static GLProgramCache* s_instance;

    std::unordered_map<std::string, GLProgram*> _programs;
    std::vector<UntintedVariant> _untintedVariants;
};

}  // namespace tessel
