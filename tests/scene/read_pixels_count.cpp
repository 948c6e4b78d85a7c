/*
 * Defines glReadPixels inside the test program itself. Each call bumps an atomic counter and then
 * goes on to the next definition that dlsym finds with RTLD_NEXT. readPixelsCalls reports that
 * counter.
 */
#include "read_pixels_count.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<int> g_reads{0};
}  // namespace

int tessel::test::readPixelsCalls() { return g_reads.load(); }

extern "C" void GL_APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                        void* pixels) {
    ++g_reads;
    using Function = void(GL_APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // A function-local static, so the lookup runs once. RTLD_NEXT skips this definition and finds
    // the GL library's.
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "glReadPixels"));
    // With no later definition the call cannot be forwarded, so the program stops rather than
    // return with the pixels unwritten.
    if (!real) {
        std::fprintf(stderr, "read_pixels_count: no GL definition of glReadPixels\n");
        std::abort();
    }
    real(x, y, width, height, format, type, pixels);
}
