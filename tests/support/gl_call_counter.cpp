/*
 * Records wrapped GL calls in one process-wide list and answers counting queries over it. Each
 * wrapper built by TESSEL_WRAP_GL first records its name and chosen integer arguments, then
 * forwards to the GL library's definition, found once per entry point on its first call and kept
 * in a function-local static. setRecording gates only the appending: lookups and forwarding happen
 * whether or not recording is on. Every query scans the whole list from the oldest call, and reset
 * empties it, so counts cover only calls made since the last reset.
 */
#include "gl_call_counter.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace tessel {
namespace test {

namespace {

// A function-local static exists from its first use, so a GL call made while another file's
// statics are still being initialised still has a list to append to.
std::vector<GLCall>& recorded() {
    static std::vector<GLCall> calls;
    return calls;
}

// On from start-up, so calls made before a test's first reset are kept until that reset.
bool g_recording = true;

void record(const char* name, std::initializer_list<int64_t> args) {
    // With recording off, no GLCall or argument vector is built, so a wrapped call allocates
    // nothing here.
    if (g_recording) recorded().push_back(GLCall{name, std::vector<int64_t>(args)});
}

// The GL library's own definition of `name`: the next one after this
// executable's in the lookup order.
template <typename Function>
Function nextDefinition(const char* name) {
    // RTLD_NEXT skips this executable's own definition of the name and searches the objects after
    // it in lookup order, so the wrapper never resolves to itself.
    void* symbol = dlsym(RTLD_NEXT, name);
    // A missing definition stops the program with a message instead of leaving a null pointer to
    // be called.
    if (!symbol) {
        std::fprintf(stderr, "gl_call_counter: no GL definition of %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

void GLCallCounter::reset() { recorded().clear(); }

void GLCallCounter::setRecording(bool recording) { g_recording = recording; }

int GLCallCounter::count(const std::string& name) {
    int n = 0;
    // Each call costs a full scan of the list.
    for (const GLCall& call : recorded()) n += call.name == name ? 1 : 0;
    return n;
}

int GLCallCounter::count(const std::string& name, int64_t firstArg) {
    int n = 0;
    for (const GLCall& call : recorded()) {
        // The emptiness check keeps a call recorded without arguments from being read at index 0;
        // such a call never matches.
        n += call.name == name && !call.args.empty() && call.args[0] == firstArg ? 1 : 0;
    }
    return n;
}

int GLCallCounter::uniformCount() {
    int n = 0;
    // rfind with position 0 is a prefix test, so glUniformMatrix4fv counts as well as glUniform1i.
    for (const GLCall& call : recorded()) n += call.name.rfind("glUniform", 0) == 0 ? 1 : 0;
    return n;
}

// The same vector that recording appends to, so a later call or reset changes what a held
// reference sees.
const std::vector<GLCall>& GLCallCounter::calls() { return recorded(); }

}  // namespace test
}  // namespace tessel

using tessel::test::nextDefinition;
using tessel::test::record;

// Defines `name` with the given parameter list: records the call with the
// listed integer arguments, then forwards all arguments to the GL library.
#define TESSEL_WRAP_GL(name, params, args, ...)                              \
    extern "C" void GL_APIENTRY name params {                               \
        record(#name, {__VA_ARGS__});                                        \
        static const auto real = nextDefinition<decltype(&::name)>(#name); \
        real args;                                                           \
    }

// glDeleteTextures records the first texture name only when n is above 0, so an empty array is
// never read; float setters such as glUniform1f record only the location (and the count for the
// vector forms).
TESSEL_WRAP_GL(glUseProgram, (GLuint program), (program), program)
TESSEL_WRAP_GL(glDeleteProgram, (GLuint program), (program), program)
TESSEL_WRAP_GL(glLinkProgram, (GLuint program), (program), program)
TESSEL_WRAP_GL(glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name),
               (program, index, name), program, index)
TESSEL_WRAP_GL(glActiveTexture, (GLenum unit), (unit), unit)
TESSEL_WRAP_GL(glBindTexture, (GLenum target, GLuint texture), (target, texture), target,
               texture)
TESSEL_WRAP_GL(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures),
               n > 0 ? textures[0] : 0, n)
TESSEL_WRAP_GL(glBlendFunc, (GLenum source, GLenum destination), (source, destination), source,
               destination)
TESSEL_WRAP_GL(glEnable, (GLenum capability), (capability), capability)
TESSEL_WRAP_GL(glDisable, (GLenum capability), (capability), capability)
TESSEL_WRAP_GL(glEnableVertexAttribArray, (GLuint index), (index), index)
TESSEL_WRAP_GL(glDisableVertexAttribArray, (GLuint index), (index), index)
TESSEL_WRAP_GL(glVertexAttribPointer,
               (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                const void* pointer),
               (index, size, type, normalized, stride, pointer), index, size, type, normalized,
               stride, reinterpret_cast<intptr_t>(pointer))
TESSEL_WRAP_GL(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count),
               mode, first, count)
TESSEL_WRAP_GL(glUniform1i, (GLint location, GLint x), (location, x), location, x)
TESSEL_WRAP_GL(glUniform1f, (GLint location, GLfloat x), (location, x), location)
TESSEL_WRAP_GL(glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y), location)
TESSEL_WRAP_GL(glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z),
               (location, x, y, z), location)
TESSEL_WRAP_GL(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w),
               (location, x, y, z, w), location)
TESSEL_WRAP_GL(glUniform1fv, (GLint location, GLsizei count, const GLfloat* v),
               (location, count, v), location, count)
TESSEL_WRAP_GL(glUniform2fv, (GLint location, GLsizei count, const GLfloat* v),
               (location, count, v), location, count)
TESSEL_WRAP_GL(glUniform3fv, (GLint location, GLsizei count, const GLfloat* v),
               (location, count, v), location, count)
TESSEL_WRAP_GL(glUniform4fv, (GLint location, GLsizei count, const GLfloat* v),
               (location, count, v), location, count)
TESSEL_WRAP_GL(glUniform1iv, (GLint location, GLsizei count, const GLint* v),
               (location, count, v), location, count)
TESSEL_WRAP_GL(glUniformMatrix3fv,
               (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
               (location, count, transpose, v), location, count, transpose)
TESSEL_WRAP_GL(glUniformMatrix4fv,
               (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
               (location, count, transpose, v), location, count, transpose)
TESSEL_WRAP_GL(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
               (mode, count, type, indices), mode, count, type,
               reinterpret_cast<intptr_t>(indices))
TESSEL_WRAP_GL(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
               (target, size, data, usage), target, size, data != nullptr ? 1 : 0, usage)
TESSEL_WRAP_GL(glBufferSubData,
               (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
               (target, offset, size, data), target, offset, size)
TESSEL_WRAP_GL(glTexImage2D,
               (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels),
               (target, level, internalFormat, width, height, border, format, type, pixels), target, level,
               internalFormat, width, height)
TESSEL_WRAP_GL(glCompressedTexImage2D,
               (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,
                GLsizei size, const void* data),
               (target, level, internalFormat, width, height, border, size, data), target, level, internalFormat,
               width, height, size)
TESSEL_WRAP_GL(glDepthMask, (GLboolean flag), (flag), flag)
TESSEL_WRAP_GL(glCullFace, (GLenum mode), (mode), mode)
