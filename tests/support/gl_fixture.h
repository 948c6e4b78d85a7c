#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>

#include "tessel/platform/linux/egl_context.h"

namespace tessel {
namespace test {

using Pixel = std::array<uint8_t, 4>;

// Keeps the GL driver's libraries loaded once a context has brought them in.
// Terminating the display would otherwise unload them, and the leak checker
// could no longer tell the driver's own leftovers (which it is told to
// ignore) from ours. Call it with a context current; GLTest does.
void pinGLDriverLibraries();

// Puts back the process-wide defaults that creating a director changes (the
// default texture pixel format), so later tests see them as at start-up.
void restoreDirectorDefaults();

// A fresh OpenGL ES 2.0 context (Mesa, off-screen pbuffer, RGBA8 with depth
// and stencil) for each test, without a GL view or a director's frame loop.
// The engine's GL state cache starts from a clean slate; after the test the
// director is purged and the program and program-state caches destroyed,
// before the context goes.
class GLTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 32;

    void SetUp() override;
    void TearDown() override;

    // The RGBA bytes of one pixel of the surface (origin bottom left).
    Pixel readPixel(int x, int y) const;

    EglContext& context() { return _gl; }

private:
    EglContext _gl;
};

}  // namespace test
}  // namespace tessel
