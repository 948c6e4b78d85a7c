#include "tessel/platform/linux/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "tessel/core/log.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

// The window's size: the frame's, shrunk by one factor where the screen's
// usable area is smaller.
void windowSizeFor(int frameWidth, int frameHeight, int& width, int& height) {
    width = frameWidth;
    height = frameHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const double scale = std::min({1.0, static_cast<double>(usable.w) / frameWidth,
                                   static_cast<double>(usable.h) / frameHeight});
    width = std::max(1, static_cast<int>(std::floor(frameWidth * scale)));
    height = std::max(1, static_cast<int>(std::floor(frameHeight * scale)));
}

}  // namespace

SdlWindow::~SdlWindow() { close(); }

bool SdlWindow::open(const std::string& title, int frameWidth, int frameHeight, const GLSurfaceFormat& format,
                     int samples, std::string& error) {
    close();
    // The window system stays connected for the life of the process, once
    // started: the GL drivers keep state per display connection, and a later
    // window on a new connection can be handed the old one's stale state
    // (its GL surface then never follows the window's size).
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // The window's own framebuffer only shows the frame target: colour only.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    int width = 0;
    int height = 0;
    windowSizeFor(frameWidth, frameHeight, width, height);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (_window) _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        error = std::string("no OpenGL ES 2.0 window: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    // The frame driver paces the frames; the swap must not wait as well.
    SDL_GL_SetSwapInterval(0);
    // A new context: nothing the engine remembers of GL state holds in it.
    GLStateCache::reset();
    if (!_presenter.init() || !_target.init(frameWidth, frameHeight, format, samples)) {
        error = "the window's frame buffer cannot be made";
        close();
        return false;
    }
    _target.bind();
    updateFit();
    return true;
}

void SdlWindow::close() {
    if (_context) {
        SDL_GL_MakeCurrent(_window, _context);
        _target.destroy();
        _presenter.destroy();
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    if (_window) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    _drawableWidth = _drawableHeight = 0;
}

bool SdlWindow::makeCurrent() { return _context && SDL_GL_MakeCurrent(_window, _context) == 0; }

unsigned SdlWindow::getWindowId() const { return _window ? SDL_GetWindowID(_window) : 0; }

void SdlWindow::updateFit() {
    if (!_window) return;
    SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
    _fit = FrameFit::of(_target.getWidth(), _target.getHeight(), _drawableWidth, _drawableHeight);
}

void SdlWindow::windowToFrame(float windowX, float windowY, float& frameX, float& frameY) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    // Window coordinates may be points on a high-density screen.
    const float toPixelsX = windowWidth > 0 ? static_cast<float>(_drawableWidth) / windowWidth : 1.0f;
    const float toPixelsY = windowHeight > 0 ? static_cast<float>(_drawableHeight) / windowHeight : 1.0f;
    _fit.toFrame(windowX * toPixelsX, windowY * toPixelsY, frameX, frameY);
}

Rect SdlWindow::frameToWindow(const Rect& frameRect) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    // Window coordinates may be points on a high-density screen.
    const float toWindowX = _drawableWidth > 0 ? static_cast<float>(windowWidth) / _drawableWidth : 1.0f;
    const float toWindowY = _drawableHeight > 0 ? static_cast<float>(windowHeight) / _drawableHeight : 1.0f;
    return Rect((_fit.x + frameRect.origin.x * _fit.scale) * toWindowX,
                (_fit.y + frameRect.origin.y * _fit.scale) * toWindowY,
                frameRect.size.width * _fit.scale * toWindowX, frameRect.size.height * _fit.scale * toWindowY);
}

void SdlWindow::setTextInputRect(const Rect& frameRect) const {
    const Rect inWindow = frameToWindow(frameRect);
    SDL_Rect rect;
    rect.x = static_cast<int>(std::lround(inWindow.origin.x));
    rect.y = static_cast<int>(std::lround(inWindow.origin.y));
    rect.w = static_cast<int>(std::lround(inWindow.size.width));
    rect.h = static_cast<int>(std::lround(inWindow.size.height));
    SDL_SetTextInputRect(&rect);
}

void SdlWindow::drawToWindow() {
    if (!_context) return;
    _target.bind();
    _target.discardDepthAndStencil();
    _presenter.draw(_target.getColorTexture(), _fit, _drawableWidth, _drawableHeight);
}

void SdlWindow::present() {
    if (!_context) return;
    drawToWindow();
    SDL_GL_SwapWindow(_window);
    _target.bind();
}

}  // namespace tessel
