#include "gl_fixture.h"

#include "tessel/renderer/gl_state_cache.h"

namespace tessel {
namespace test {

void GLTest::SetUp() {
    ASSERT_TRUE(_gl.init(kWidth, kHeight)) << "no OpenGL ES 2.0 context";
    glViewport(0, 0, kWidth, kHeight);
    GLStateCache::reset();
}

void GLTest::TearDown() {
    GLStateCache::reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left behind";
    _gl.destroy();
}

Pixel GLTest::readPixel(int x, int y) const {
    Pixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

}  // namespace test
}  // namespace tessel
