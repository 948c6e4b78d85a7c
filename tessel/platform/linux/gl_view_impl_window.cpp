// The window form's events: SDL's mouse, finger, text, key and window events
// as the engine's touches, input-method calls and application life cycle.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "tessel/core/application_notices.h"
#include "tessel/core/application_protocol.h"
#include "tessel/core/ime_dispatcher.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/platform/linux/sdl_window.h"

namespace tessel {

namespace {

// touch switches on these values, and it handles any value other than the first three as a cancel.
enum TouchPhase { kBegan, kMoved, kEnded, kCancelled };

// The mouse's finger; SDL's finger ids are small counters, far from it.
constexpr intptr_t kMouseTouchId = INTPTR_MIN + 1;

}  // namespace

// Returning early when nothing changes means the will and did notifications fire only on a real
// change. The caret is computed before SDL's text input starts, so SDL already has the rectangle
// when it does.
void GLViewImpl::setKeyboardShown(bool shown) {
    if (shown == _keyboardShown) return;
    _keyboardShown = shown;
    // A new input session starts without a composition.
    _markedText.clear();
    _caretRect = shown ? caretOfAttachedDelegate() : Rect();
    if (_window) {
        if (shown) {
            _window->setTextInputRect(_caretRect);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    // The desktop's keyboard covers nothing: the rectangles stay empty.
    KeyboardNotificationInfo info;
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    if (shown) {
        ime->dispatchKeyboardWillShow(info);
        ime->dispatchKeyboardDidShow(info);
    } else {
        ime->dispatchKeyboardWillHide(info);
        ime->dispatchKeyboardDidHide(info);
    }
}

void GLViewImpl::pollEvents() {
    // Drains every queued event; the headless form has no queue and returns at once.
    if (!_window) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void GLViewImpl::waitForEvents(int milliseconds) {
    if (!_window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    SDL_Event event;
    // Waits for one event, handles it, then drains any that queued meanwhile. On a timeout nothing
    // is handled.
    if (SDL_WaitEventTimeout(&event, milliseconds)) {
        handleEvent(event);
        pollEvents();
    }
}

void GLViewImpl::touch(int phase, intptr_t id, float frameX, float frameY) {
    // The engine's touch handlers take arrays, so one touch is passed as arrays of length one.
    const intptr_t ids[] = {id};
    const float xs[] = {frameX};
    const float ys[] = {frameY};
    switch (phase) {
        case kBegan:
            handleTouchesBegin(1, ids, xs, ys);
            break;
        case kMoved:
            handleTouchesMove(1, ids, xs, ys);
            break;
        case kEnded:
            handleTouchesEnd(1, ids, xs, ys);
            break;
        default:
            handleTouchesCancel(1, ids, xs, ys);
            break;
    }
}

void GLViewImpl::handleEvent(const SDL_Event& event) {
    // Only the window form handles events, and window events carrying another window's id are
    // ignored.
    if (!_window) return;
    switch (event.type) {
        case SDL_QUIT:
            _shouldClose = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == _window->getWindowId()) handleWindowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            handleMouse(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(event);
            break;
        case SDL_TEXTEDITING:
            // The input method's composition so far; empty when it ended
            // (a committed result follows as SDL_TEXTINPUT).
            if (_keyboardShown) setMarkedText(event.edit.text);
            break;
        case SDL_TEXTINPUT:
            // A composition committed as it stood, or text typed past it.
            if (!_markedText.empty() && _markedText == event.text.text) {
                unmarkText();
            } else {
                insertText(event.text.text);
            }
            break;
        case SDL_KEYDOWN:
            // Backspace and both Enter keys arrive as key presses, not text. Enter reaches the
            // delegate as a line feed and passes the same keyboard check as typed text.
            if (event.key.keysym.sym == SDLK_BACKSPACE) {
                deleteBackward();
            } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                insertText("\n");
            }
            break;
        default:
            break;
    }
}

void GLViewImpl::handleMouse(const SDL_Event& event) {
    // Touch screens also report their fingers as a mouse; those arrive as
    // fingers already.
    if (event.type == SDL_MOUSEMOTION) {
        // Motion counts only while the left button holds the mouse finger down, and only over this
        // window.
        if (!_mouseDown || event.motion.which == SDL_TOUCH_MOUSEID ||
            event.motion.windowID != _window->getWindowId()) {
            return;
        }
        float x = 0;
        float y = 0;
        _window->windowToFrame(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
        // The last point is kept so that a focus loss can cancel the press where it was.
        _mouseX = x;
        _mouseY = y;
        touch(kMoved, kMouseTouchId, x, y);
        return;
    }
    const SDL_MouseButtonEvent& button = event.button;
    // Only the left button is a finger; the others stand for nothing.
    if (button.button != SDL_BUTTON_LEFT || button.which == SDL_TOUCH_MOUSEID ||
        button.windowID != _window->getWindowId()) {
        return;
    }
    float x = 0;
    float y = 0;
    _window->windowToFrame(static_cast<float>(button.x), static_cast<float>(button.y), x, y);
    _mouseX = x;
    _mouseY = y;
    // A second down while pressed, or an up with no press, is ignored, so began and ended stay
    // paired.
    if (event.type == SDL_MOUSEBUTTONDOWN && !_mouseDown) {
        _mouseDown = true;
        touch(kBegan, kMouseTouchId, x, y);
    } else if (event.type == SDL_MOUSEBUTTONUP && _mouseDown) {
        _mouseDown = false;
        touch(kEnded, kMouseTouchId, x, y);
    }
}

void GLViewImpl::handleFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& finger = event.tfinger;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(_window->getWindow(), &width, &height);
    float x = 0;
    float y = 0;
    // Finger positions are fractions of the window.
    _window->windowToFrame(finger.x * static_cast<float>(width), finger.y * static_cast<float>(height), x, y);
    const auto id = static_cast<intptr_t>(finger.fingerId);
    auto down = std::find_if(_fingersDown.begin(), _fingersDown.end(),
                             [id](const FingerDown& f) { return f.id == id; });
    if (event.type == SDL_FINGERDOWN) {
        // A repeated down for a finger already tracked is not added twice but still reports began;
        // motion of an untracked finger still reports moved.
        if (down == _fingersDown.end()) _fingersDown.push_back({id, x, y});
        touch(kBegan, id, x, y);
    } else if (event.type == SDL_FINGERMOTION) {
        if (down != _fingersDown.end()) *down = {id, x, y};
        touch(kMoved, id, x, y);
    } else {
        // Any other finger event is an up. The finger leaves the list, so a later focus loss does
        // not cancel it.
        if (down != _fingersDown.end()) _fingersDown.erase(down);
        touch(kEnded, id, x, y);
    }
}

void GLViewImpl::handleFocusLost() {
    // A press held while the view loses focus never sees its release.
    if (_mouseDown) {
        _mouseDown = false;
        touch(kCancelled, kMouseTouchId, _mouseX, _mouseY);
    }
    // Nor do fingers, whose ups may go to whatever took the focus.
    while (!_fingersDown.empty()) {
        // Each finger is popped before its cancel is sent, so the list is empty when the loop
        // ends.
        const FingerDown finger = _fingersDown.back();
        _fingersDown.pop_back();
        touch(kCancelled, finger.id, finger.x, finger.y);
    }
    // Touches are cancelled on every loss, but the background hook and the notice run only on the
    // first loss after a gain.
    if (_inBackground) return;
    _inBackground = true;
    if (ApplicationProtocol* application = ApplicationProtocol::getRunning()) {
        application->applicationDidEnterBackground();
    }
    postApplicationNotice(ApplicationNotice::WillResignActive);
}

void GLViewImpl::handleFocusGained() {
    // Mirrors the loss: only a gain after a recorded loss calls the foreground hook and posts the
    // notice.
    if (!_inBackground) return;
    _inBackground = false;
    if (ApplicationProtocol* application = ApplicationProtocol::getRunning()) {
        application->applicationWillEnterForeground();
    }
    postApplicationNotice(ApplicationNotice::DidBecomeActive);
}

void GLViewImpl::handleWindowEvent(const SDL_Event& event) {
    // Looked up once; it may be null, and only the size change uses it.
    ApplicationProtocol* application = ApplicationProtocol::getRunning();
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            _shouldClose = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        // A hidden window counts as minimised too, and any of restored, maximised or shown clears
        // the flag.
        case SDL_WINDOWEVENT_HIDDEN:
            _minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            _minimized = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            handleFocusLost();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            handleFocusGained();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The fit is updated before the application is told, and the application gets the
            // drawable size, not the window size.
            _window->updateFit();
            if (application) {
                application->applicationScreenSizeChanged(_window->getDrawableWidth(), _window->getDrawableHeight());
            }
            break;
        default:
            break;
    }
}

}  // namespace tessel
