#include "gl_fixture.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace test {

// The static flag makes this work once per process, so only libraries already loaded at the first
// call are pinned.
void pinGLDriverLibraries() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main executable reports an empty or null name, which the null check and the
            // substring tests pass over.
            const char* path = info->dlpi_name;
            if (path && (std::strstr(path, "dri") || std::strstr(path, "gallium") ||
                         std::strstr(path, "LLVM") || std::strstr(path, "glapi") ||
                         std::strstr(path, "mesa"))) {
                // RTLD_NOLOAD opens only an object that is already loaded, adding a reference
                // without loading anything new; RTLD_NODELETE keeps it mapped after its last
                // dlclose.
                dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Returning 0 keeps dl_iterate_phdr going through every loaded object.
            return 0;
        },
        nullptr);
}

void restoreDirectorDefaults() { Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::AUTO); }

void GLTest::SetUp() {
    // ASSERT_TRUE returns from SetUp on failure, so pinning and the cache reset run only with a
    // context current.
    ASSERT_TRUE(_gl.init(kWidth, kHeight)) << "no OpenGL ES 2.0 context";
    pinGLDriverLibraries();
    glViewport(0, 0, kWidth, kHeight);
    GLStateCache::reset();
}

void GLTest::TearDown() {
    // Programs and states may have asked the director for matrices; its
    // purge also destroys the program caches.
    Director::getInstance()->purgeDirector();
    AutoreleasePoolStack::destroyInstance();
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    Configuration::destroyInstance();
    // Destroying the singletons comes first, so the error check sees whatever GL calls their
    // teardown made.
    restoreDirectorDefaults();
    GLStateCache::reset();
    // EXPECT rather than ASSERT so the context is still destroyed when an error was left.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left behind";
    _gl.destroy();
}

Pixel GLTest::readPixel(int x, int y) const {
    Pixel pixel{};
    // A single RGBA pixel fills a 4-byte row, so the default pack alignment of 4 needs no change.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

}  // namespace test
}  // namespace tessel
