/*
 * Creates a 16x8 EGL context, checks for 8-bit red and alpha, at least 24 depth bits and 8 stencil
 * bits, then clears it and reads back the far-corner pixel, where a green of 0.5 may land on 127
 * or 128.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "tessel/platform/linux/egl_context.h"

namespace tessel {
namespace {

TEST(EglContextTest, ClearsAndReadsBackPixels) {
    EglContext gl;
    ASSERT_TRUE(gl.init(16, 8));
    EXPECT_EQ(gl.getFormat().redBits, 8);
    EXPECT_EQ(gl.getFormat().alphaBits, 8);
    EXPECT_GE(gl.getFormat().depthBits, 24);
    EXPECT_EQ(gl.getFormat().stencilBits, 8);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(15, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
}

}  // namespace
}  // namespace tessel
