/*
 * Builds the engine's built-in GL programs once and hands them out by key. Some of them also get
 * colourless twins, built only on request. getInstance makes the singleton and runs
 * loadBuiltinPrograms, which compiles each source through buildProgram, registers it via
 * loadProgram, then notes which registered programs have a twin. The cache holds one reference to
 * each registered program and each built twin, and releases them in the destructor.
 */
#include "tessel/renderer/gl_program_cache.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tessel/core/configuration.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/shaders.h"

namespace tessel {

namespace {

// The attribute name the uniform-colour program's callers bind besides a_position.
constexpr const char* kUniformColorVertexAttribute = "aVertex";

// How many lights of each kind the lit 3D sources are compiled for.
std::string lightHeader() {
    // The three maxima come from Configuration when the program is built and are compiled into the
    // source as defines.
    const Configuration* configuration = Configuration::getInstance();
    char text[160];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxDirectionalLightNum(), configuration->getMaxPointLightNum(),
                  configuration->getMaxSpotLightNum());
    return text;
}

}  // namespace

GLProgramCache* GLProgramCache::s_instance = nullptr;

GLProgramCache* GLProgramCache::getInstance() {
    if (!s_instance) {
        s_instance = new GLProgramCache();
        // Built-in programs load straight after construction, so the first call needs a current GL
        // context.
        s_instance->loadBuiltinPrograms();
    }
    return s_instance;
}

void GLProgramCache::destroyInstance() { safeReleaseNull(s_instance); }

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) entry.second->release();
    for (UntintedVariant& entry : _untintedVariants) safeRelease(entry.variant);
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::loadBuiltinPrograms() {
    for (const BuiltinProgramSource& source : builtinProgramSources()) loadProgram(source);
    // The twins are found by program, so the programs they stand in for are
    // noted now; the twins themselves are built when first drawn with.
    for (const UntintedProgramSource& source : untintedProgramSources()) {
        const GLProgram* program = getGLProgram(source.programKey);
        // A twin whose program did not build or register is skipped, so getUntintedVariant returns
        // null for that program.
        if (!program) continue;
        const bool known = std::any_of(_untintedVariants.begin(), _untintedVariants.end(),
                                       [program](const UntintedVariant& v) { return v.program == program; });
        // Only the first source listed for a program is kept; later entries for the same program
        // are ignored.
        if (!known) _untintedVariants.push_back(UntintedVariant{program, &source, nullptr, false});
    }
}

GLProgram* GLProgramCache::getUntintedVariant(const GLProgram* program) {
    for (UntintedVariant& entry : _untintedVariants) {
        if (entry.program != program) continue;
        // Built once: a success is reused, and a failure sets failed so later draws get null
        // without compiling again.
        if (!entry.variant && !entry.failed) {
            entry.variant = buildProgram(entry.source->source);
            entry.failed = entry.variant == nullptr;
        }
        return entry.variant;
    }
    return nullptr;
}

GLProgram* GLProgramCache::buildProgram(const BuiltinProgramSource& source) {
    std::string vertexSource = source.vertexSource ? source.vertexSource : "";
    std::string fragmentSource = source.fragmentSource ? source.fragmentSource : "";
    if (source.needsLightHeader) {
        const std::string header = lightHeader();
        vertexSource.insert(0, header);
        fragmentSource.insert(0, header);
    }

    auto* program = new GLProgram();
    // A stage with no source pointer is passed on as null rather than as an empty string.
    bool built = program->initWithSources(source.vertexSource ? vertexSource.c_str() : nullptr,
                                          source.fragmentSource ? fragmentSource.c_str() : nullptr);
    if (built) {
        if (std::string(source.key) == SHADER_NAME_POSITION_U_COLOR) {
            // Attribute bindings take effect only when the program links, so location 0 is bound
            // before link() is called.
            program->bindAttribLocation(kUniformColorVertexAttribute, 0);
        }
        built = program->link();
    }
    if (!built) {
        log("GLProgramCache: the program \"%s\" does not build and is not registered", source.key);
        program->release();
        return nullptr;
    }
    program->lookUpBuiltinUniforms();
    return program;
}

bool GLProgramCache::loadProgram(const BuiltinProgramSource& source) {
    GLProgram* program = buildProgram(source);
    if (!program) return false;
    // When the key is already taken, the new program is released and the registered one is kept,
    // yet the call still returns true.
    if (!_programs.emplace(source.key, program).second) program->release();
    return true;
}

}  // namespace tessel
