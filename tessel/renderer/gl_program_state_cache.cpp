/*
 * Keeps one lazily made GLProgramState per program pointer, each created with a reference owned by
 * the cache and released when destroyInstance deletes the cache; a later getInstance then starts
 * an empty cache.
 */
#include "tessel/renderer/gl_program_state_cache.h"

#include "tessel/renderer/gl_program_state.h"

namespace tessel {

namespace {
GLProgramStateCache* g_instance = nullptr;
}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!g_instance) g_instance = new GLProgramStateCache();
    return g_instance;
}

void GLProgramStateCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    for (auto& entry : _states) entry.second->release();
}

GLProgramState* GLProgramStateCache::getStateForProgram(GLProgram* program) {
    // A null program gets no state and is never stored.
    if (!program) return nullptr;
    auto it = _states.find(program);
    if (it != _states.end()) return it->second;
    auto* state = new GLProgramState();
    state->init(program);
    // The cache holds the only reference.
    _states.emplace(program, state);
    return state;
}

}  // namespace tessel
