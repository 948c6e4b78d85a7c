#pragma once

#include <unordered_map>

namespace tessel {

class GLProgram;
class GLProgramState;

// One shared program state per program: every node that asks for the state
// of a program gets the same one, with its values.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state; the director does this when it is purged.
    static void destroyInstance();

    // The shared state for the program, made on first request.
    GLProgramState* getStateForProgram(GLProgram* program);

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _states;
};

}  // namespace tessel
