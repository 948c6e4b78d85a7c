// The window form of the platform view, under a real X server (ctest runs
// these under a private X server). Input is pushed as SDL events, as the desktop would
// deliver it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scene_application.h"
#include "support/scratch_dir.h"
#include "tessel/core/application_notices.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/ime_delegate.h"
#include "tessel/core/ime_dispatcher.h"
#include "tessel/core/touch.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/platform/linux/director_caller.h"
#include "tessel/platform/linux/frame_target.h"
#include "tessel/platform/linux/sdl_window.h"
#include "tessel/renderer/image.h"

namespace tessel {
namespace {

// Skips every test when neither an X nor a Wayland display is named in the environment.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "no display: the window tests run under a private X server (ctest's platform_window entry; scripts/setup installs xvfb)";
        }
    }
    // Resets the IME dispatcher so a delegate attached in one test is not still attached in the
    // next.
    void TearDown() override { IMEDispatcher::getInstance()->reset(); }
};

// Calls `action` after the director's `frame`-th drawn frame.
void afterFrame(int frame, std::function<void()> action) {
    // The counter lives in a shared_ptr so every copy of the lambda the dispatcher keeps shares
    // it; comparing with == fires the action only on exactly the frame-th draw and lets later
    // draws pass.
    auto count = std::make_shared<int>(0);
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [count, frame, action](EventCustom*) {
            if (++*count == frame) action();
        });
}

// dynamic_cast gives null if the director's view is not a GLViewImpl; the helpers below
// dereference it, so they run only once the application has opened its window.
GLViewImpl* windowView() { return dynamic_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView()); }

// SDL_PushEvent returns 1 when the event was queued; the ASSERT only leaves this helper, not the
// calling test.
void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// Builds a left-button press or release addressed to the current window; state follows type, so a
// release never claims to be pressed.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = windowView()->getWindow()->getWindowId();
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The left-button mask marks the motion as a drag with the button held, which the view treats as
// the finger moving.
SDL_Event mouseMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowView()->getWindow()->getWindowId();
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// data1 and data2 carry the new width and height for size events and are zero otherwise.
SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowView()->getWindow()->getWindowId();
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// Returns an image the caller must release, or null when the file cannot be read.
Image* load(const std::string& path) {
    auto* image = new Image();
    if (!image->initFromFile(path)) {
        image->release();
        return nullptr;
    }
    return image;
}

// A frame shown in the window is the frame drawn off-screen: same size, same
// bytes, for every profile.
TEST_F(WindowTest, AWindowFrameEqualsAHeadlessFrameOfTheSameScene) {
    testing::ScratchDir dir;
    // Each profile has its own frame size, so the comparison is made once per profile.
    for (const char* profile : {"pad", "tall-phone"}) {
        SCOPED_TRACE(profile);
        const std::string windowShot = dir.path(std::string(profile) + "-window.png");
        const std::string headlessShot = dir.path(std::string(profile) + "-headless.png");
        // A translucent, rotated layer brings blending and slanted edges into the byte comparison.
        const auto addTilted = [](Scene* scene) {
            LayerColor* tilted = LayerColor::create(ColorRGBA(40, 220, 90, 200), 300, 120);
            tilted->setPosition(Vec2(200, 400));
            tilted->setRotation(23.0f);
            scene->addChild(tilted);
        };
        {
            // Each run is in its own block, so the application's destructor resets the GL
            // attributes, surface formats, state cache and device profile before the next run.
            test::SceneApplication app;
            app.onLaunch = addTilted;
            // "--frames 3" ends the run after three frames and "--screenshot" writes the last
            // frame to the given file.
            ASSERT_EQ(app.runWith({"--frames", "3", "--screenshot", windowShot, "--profile", profile}), 0);
        }
        {
            test::SceneApplication app;
            app.onLaunch = addTilted;
            ASSERT_EQ(app.runWith({"--headless", "--frames", "3", "--screenshot", headlessShot, "--profile", profile}),
                      0);
        }
        Image* window = load(windowShot);
        Image* headless = load(headlessShot);
        ASSERT_TRUE(window && headless);
        const DeviceProfile* device = DeviceProfile::byName(profile);
        // The window's screenshot has the profile's pixel size, not the window's on-screen size.
        EXPECT_EQ(window->getWidth(), device->width);
        EXPECT_EQ(window->getHeight(), device->height);
        ASSERT_EQ(window->getDataLength(), headless->getDataLength());
        // Comparing every byte makes any difference between the window and headless paths fail,
        // even a single pixel.
        EXPECT_EQ(std::memcmp(window->getData(), headless->getData(), static_cast<size_t>(window->getDataLength())), 0);
        window->release();
        headless->release();
    }
}

TEST_F(WindowTest, ACloseRequestEndsTheRunWithStatusZero) {
    int frames = 0;
    test::SceneApplication app;
    app.onLaunch = [&](Scene*) {
        Director::getInstance()->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                              [&](EventCustom*) { ++frames; });
        // The close event is pushed after the second draw; the frame count check below allows at
        // most one more draw before the loop ends.
        afterFrame(2, [] { push(windowEvent(SDL_WINDOWEVENT_CLOSE)); });
    };
    EXPECT_EQ(app.runWith({}), 0);
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 3) << "the close request ended the loop at once";
    // When the run is over, no shared DirectorCaller is left behind.
    EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr);
}

// The left button is one finger: press, drag and release reach a node's
// listener at the design points under the pointer, whatever the profile and
// however the window is scaled to fit the screen.
TEST_F(WindowTest, MouseDragsArriveAtDesignPointsForEachProfile) {
    for (const DeviceProfile& profile : DeviceProfile::all()) {
        SCOPED_TRACE(profile.name);
        std::vector<std::pair<char, Vec2>> touches;
        std::vector<Vec2> expected;
        test::SceneApplication app;
        app.onLaunch = [&](Scene* scene) {
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [&](Touch* touch, Event*) {
                touches.emplace_back('b', touch->getLocation());
                return true;
            };
            listener->onTouchMoved = [&](Touch* touch, Event*) { touches.emplace_back('m', touch->getLocation()); };
            listener->onTouchEnded = [&](Touch* touch, Event*) { touches.emplace_back('e', touch->getLocation()); };
            Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
                listener, scene->getChildren().front());
            afterFrame(1, [&] {
                // Where design points are in this window, worked out from
                // the window's size alone.
                int windowWidth = 0;
                int windowHeight = 0;
                SDL_GetWindowSize(windowView()->getWindow()->getWindow(), &windowWidth, &windowHeight);
                // fit is the smaller of the two ratios so the whole frame fits the window; for a
                // 768 x 1024 frame in a 600 x 600 window it is 0.5859375, the scaled frame is 450
                // x 600, and left is 75 and top is 0.
                const float fit = std::min(static_cast<float>(windowWidth) / profile.width,
                                           static_cast<float>(windowHeight) / profile.height);
                const float left = std::floor((windowWidth - std::round(profile.width * fit)) / 2);
                const float top = std::floor((windowHeight - std::round(profile.height * fit)) / 2);
                // With the design width fixed at 768, a frame 1536 pixels wide gives 2 pixels a
                // point.
                const float design = profile.width / 768.0f;  // pixels per point, fixed width
                const Vec2 points[] = {{100, 200}, {300, 250}, {500, 900}};
                const Uint32 types[] = {SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP};
                for (int i = 0; i < 3; ++i) {
                    const float frameX = points[i].x * design;
                    // Design y grows upward from the bottom while window y grows downward, so y is
                    // taken from the frame's height.
                    const float frameY = profile.height - points[i].y * design;
                    // Rounding to whole window pixels moves the pointer by up to half a pixel, so
                    // the expected design point is worked out again from x and y below rather than
                    // taken from points.
                    const int x = static_cast<int>(std::lround(left + frameX * fit));
                    const int y = static_cast<int>(std::lround(top + frameY * fit));
                    // The pointer lands on whole window pixels: the design
                    // point that frame pixel stands for, as the engine's
                    // viewport (centred where the design height was rounded
                    // up) places it.
                    const GLView* view = windowView();
                    const Rect& viewport = view->getViewPortRect();
                    // This inverts the placement: window pixel minus the bars, divided by fit,
                    // gives the frame pixel; the viewport origin is subtracted and the view's
                    // scale divides it into points; y is then flipped against the design height.
                    expected.emplace_back(((x - left) / fit - viewport.origin.x) / view->getScaleX(),
                                          view->getDesignResolutionSize().height -
                                              ((y - top) / fit - viewport.origin.y) / view->getScaleY());
                    push(types[i] == SDL_MOUSEMOTION ? mouseMotion(x, y) : mouseButton(types[i], x, y));
                }
            });
            // Ending on the third draw gives the events queued after the first draw time to be
            // handled.
            afterFrame(3, [] { Director::getInstance()->end(); });
        };
        ASSERT_EQ(app.runWith({"--profile", profile.name}), 0);
        ASSERT_EQ(touches.size(), 3u);
        const char phases[] = {'b', 'm', 'e'};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(touches[i].first, phases[i]);
            EXPECT_NEAR(touches[i].second.x, expected[i].x, 0.01f) << i;
            EXPECT_NEAR(touches[i].second.y, expected[i].y, 0.01f) << i;
            // Within a point of the design point aimed at, even when scaled.
            EXPECT_NEAR(touches[i].second.x, (i == 0 ? 100 : i == 1 ? 300 : 500), 1.5f) << i;
        }
    }
}

// SDL finger positions are fractions of the window from 0 to 1; the touch device id is fixed and
// only the finger ids differ.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.windowID = windowView()->getWindow()->getWindowId();
    return event;
}

// Touch-screen fingers are several touches at once, each followed by its id.
TEST_F(WindowTest, TouchScreenFingersAreSeveralTouches) {
    std::vector<std::string> seen;
    test::SceneApplication app;
    app.onLaunch = [&](Scene* scene) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        const auto record = [&seen](const char* phase) {
            return [&seen, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* touch : touches) {
                    const Vec2 at = touch->getLocation();
                    seen.push_back(std::string(phase) + " " + std::to_string(touch->getId()) + " " +
                                   std::to_string(static_cast<int>(std::lround(at.x))) + "," +
                                   std::to_string(static_cast<int>(std::lround(at.y))));
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesEnded = record("ended");
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            listener, scene->getChildren().front());
        afterFrame(1, [] {
            // The pad's window is its frame, one pixel a point.
            push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
            push(finger(SDL_FINGERDOWN, 9, 0.75f, 0.25f));
            push(finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
            push(finger(SDL_FINGERUP, 9, 0.75f, 0.25f));
        });
        afterFrame(3, [] { Director::getInstance()->end(); });
    };
    ASSERT_EQ(app.runWith({}), 0);
    // Fingers 7 and 9 become touches 0 and 1 in the order they went down; on the 768 x 1024 pad,
    // 0.25, 0.5 gives 192, 512 and 0.75, 0.25 gives 576 and 1024 - 256 = 768.
    const std::vector<std::string> expected = {"began 0 192,512", "began 1 576,768", "ended 0 192,512",
                                               "ended 1 576,768"};
    EXPECT_EQ(seen, expected);
}

// Fingers down when the window loses focus are cancelled, as the mouse's
// press is; their later ups are nobody's.
TEST_F(WindowTest, FingersDownWhenTheFocusGoesAreCancelled) {
    std::vector<std::string> seen;
    test::SceneApplication app;
    app.onLaunch = [&](Scene* scene) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        const auto record = [&seen](const char* phase) {
            return [&seen, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* touch : touches) seen.push_back(std::string(phase) + " " + std::to_string(touch->getId()));
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            listener, scene->getChildren().front());
        afterFrame(1, [] {
            push(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
            push(finger(SDL_FINGERDOWN, 9, 0.75f, 0.25f));
            // Finger 9 is lifted while the window still has focus, so it ends normally.
            push(finger(SDL_FINGERUP, 9, 0.75f, 0.25f));
            // Losing focus cancels finger 7, which is still down; its later up is matched by no
            // touch and reaches no listener.
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
            push(finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        });
        afterFrame(3, [] { Director::getInstance()->end(); });
    };
    ASSERT_EQ(app.runWith({}), 0);
    // There is no "ended 0": the cancel was the last event for touch 0.
    const std::vector<std::string> expected = {"began 0", "began 1", "ended 1", "cancelled 0"};
    EXPECT_EQ(seen, expected);
}

// Receives typed text while attached.
class Receiver : public IMEDelegate {
public:
    std::vector<std::string> events;

protected:
    // Both return true so attaching and detaching always succeed.
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override { events.emplace_back("insert " + std::string(text, length)); }
    void deleteBackward() override { events.emplace_back("delete"); }
    void keyboardWillShow(KeyboardNotificationInfo&) override { events.emplace_back("will show"); }
    void keyboardDidShow(KeyboardNotificationInfo&) override { events.emplace_back("did show"); }
    void keyboardWillHide(KeyboardNotificationInfo&) override { events.emplace_back("will hide"); }
    void keyboardDidHide(KeyboardNotificationInfo&) override { events.emplace_back("did hide"); }
};

// Only the key symbol is set; backspace arrives as a delete and return as an insert of a newline,
// as the expected lists show.
SDL_Event key(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = windowView()->getWindow()->getWindowId();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = code;
    return event;
}

// snprintf cuts the text to the event's fixed buffer and always ends it with a terminator.
SDL_Event text(const char* typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowView()->getWindow()->getWindowId();
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", typed);
    return event;
}

TEST_F(WindowTest, TypedTextReachesTheAttachedDelegateWhileTheKeyboardIsShown) {
    Receiver receiver;
    test::SceneApplication app;
    app.onLaunch = [&](Scene*) {
        afterFrame(1, [&] {
            push(text("lost"));  // no keyboard yet: nothing arrives
            receiver.attachWithIME();
        });
        // Showing the keyboard gives "will show" then "did show" to the attached delegate.
        afterFrame(2, [&] { windowView()->setKeyboardShown(true); });
        afterFrame(3, [&] {
            // Showing the keyboard has turned SDL text input on.
            EXPECT_TRUE(SDL_IsTextInputActive());
            push(text("h\xC3\xA9llo"));
            push(key(SDLK_BACKSPACE));
            push(key(SDLK_RETURN));
            push(key(SDLK_ESCAPE));  // stands for nothing
        });
        afterFrame(4, [&] {
            windowView()->setKeyboardShown(false);
            receiver.detachWithIME();
            Director::getInstance()->end();
        });
    };
    ASSERT_EQ(app.runWith({}), 0);
    // Escape adds nothing to the list, and the text pushed before the keyboard was shown never
    // appears.
    const std::vector<std::string> expected = {"will show", "did show", "insert h\xC3\xA9llo", "delete",
                                               "insert \n", "will hide", "did hide"};
    EXPECT_EQ(receiver.events, expected);
}

SDL_Event editing(const char* composed) {
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = windowView()->getWindow()->getWindowId();
    std::snprintf(event.edit.text, sizeof(event.edit.text), "%s", composed);
    // length is the byte count of the composition, so a three-byte string gives 3.
    event.edit.length = static_cast<Sint32>(std::strlen(composed));
    return event;
}

// An input method's composition is held until it commits; a commit of the
// composition as it stood and text typed past it both arrive once.
TEST_F(WindowTest, CompositionTextIsHeldUntilTheInputMethodCommitsIt) {
    Receiver receiver;
    test::SceneApplication app;
    std::string heldWhileComposing;
    bool caretRoundTrips = false;
    app.onLaunch = [&](Scene*) {
        afterFrame(1, [&] {
            receiver.attachWithIME();
            windowView()->setKeyboardShown(true);
            const Rect caret(100, 200, 0, 0);
            // Mapping the caret into the window and back must give 100, 200 again, so the two
            // conversions undo each other.
            const Rect inWindow = windowView()->getWindow()->frameToWindow(caret);
            float x = 0;
            float y = 0;
            windowView()->getWindow()->windowToFrame(inWindow.origin.x, inWindow.origin.y, x, y);
            caretRoundTrips = std::fabs(x - 100) < 0.01f && std::fabs(y - 200) < 0.01f;
            push(editing("n"));
            // A later composition replaces the earlier one, so only this one is held.
            push(editing("\xE4\xBD\xA0"));
        });
        afterFrame(2, [&] {
            // Read on the second draw, after the compositions pushed during the first have been
            // handled.
            heldWhileComposing = windowView()->getMarkedText();
            push(text("\xE4\xBD\xA0"));  // committed as composed
            // The empty composition after the commit closes it, so it is not inserted a second
            // time.
            push(editing(""));
            push(editing("ha"));
            push(text("x"));  // something else committed: the composition is dropped
            push(editing("q"));
            // An empty composition with nothing committed gives the composition up, and "q" is
            // never inserted.
            push(editing(""));  // given up
        });
        afterFrame(3, [&] {
            EXPECT_EQ(windowView()->getMarkedText(), "");
            windowView()->setKeyboardShown(false);
            receiver.detachWithIME();
            Director::getInstance()->end();
        });
    };
    ASSERT_EQ(app.runWith({}), 0);
    EXPECT_EQ(heldWhileComposing, "\xE4\xBD\xA0");
    // The caret given to the input method is where the frame shows it.
    EXPECT_TRUE(caretRoundTrips);
    // One insert for the committed composition and one for "x"; "ha" and "q" never reach the
    // delegate.
    const std::vector<std::string> expected = {"will show", "did show", "insert \xE4\xBD\xA0", "insert x",
                                               "will hide", "did hide"};
    EXPECT_EQ(receiver.events, expected);
}

// Focus, minimising and resizing: the application hears of them, and a
// minimised window draws nothing until it is restored.
TEST_F(WindowTest, TheWindowsLifeCycleReachesTheApplication) {
    std::vector<std::string> calls;
    int frames = 0;
    int framesWhileMinimized = 0;
    bool minimized = false;
    std::thread restorer;
    test::SceneApplication app;
    app.onBackground = [&] { calls.emplace_back("background"); };
    app.onForeground = [&] { calls.emplace_back("foreground"); };
    // The layers below hear of the focus and of the end as notices.
    addApplicationNoticeObserver(&calls, [&](ApplicationNotice notice) {
        calls.emplace_back(notice == ApplicationNotice::WillResignActive  ? "will resign active"
                           : notice == ApplicationNotice::DidBecomeActive ? "did become active"
                                                                          : "will terminate");
    });
    app.onLaunch = [&](Scene*) {
        Director::getInstance()->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                              [&](EventCustom*) {
                                                                                  ++frames;
                                                                                  if (minimized) ++framesWhileMinimized;
                                                                              });
        afterFrame(1, [&] {
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
            // A second focus loss without a gain in between adds no second "background".
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
            push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
            push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
            // Set just after the minimise is pushed, so any draw before the restore is counted.
            minimized = true;
            const Uint32 windowId = windowView()->getWindow()->getWindowId();
            // The thread waits 300 ms and then pushes the restore event, so the main loop must sit
            // minimised that long without drawing.
            restorer = std::thread([&minimized, windowId] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                minimized = false;
                SDL_Event event{};
                event.type = SDL_WINDOWEVENT;
                event.window.windowID = windowId;
                event.window.event = SDL_WINDOWEVENT_RESTORED;
                SDL_PushEvent(&event);
            });
        });
        afterFrame(4, [&] {
            // The window is resized first, so the size event matches its real size; the
            // application must then hear 400 x 500 last.
            SDL_SetWindowSize(windowView()->getWindow()->getWindow(), 400, 500);
            push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 500));
        });
        afterFrame(6, [] { Director::getInstance()->end(); });
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(app.runWith({}), 0);
    restorer.join();
    // The run lasted at least the 300 ms the restorer waited, so the loop waited for the restore
    // instead of ending.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    removeApplicationNoticeObserver(&calls);
    EXPECT_EQ(framesWhileMinimized, 0);
    // Exactly six draws: none while minimised, and the run ends on the sixth.
    EXPECT_EQ(frames, 6);
    // Background and resign come once for two losses, foreground and become active on the gain,
    // terminate at the end; the minimise and restore add no calls.
    const std::vector<std::string> expected = {"background", "will resign active", "foreground", "did become active",
                                               "will terminate"};
    EXPECT_EQ(calls, expected);
    ASSERT_FALSE(app.screenSizes.empty());
    EXPECT_EQ(app.screenSizes.back(), std::make_pair(400, 500));
}

// The window shows the whole frame scaled to fit, black bars where the
// shapes differ, and gives the engine its GL state back.
TEST_F(WindowTest, TheWindowShowsTheFrameScaledToFit) {
    std::string error;
    // A window for a 200 x 100 frame with no multisampling; on failure error says why.
    GLViewImpl* view = GLViewImpl::createWindow("fit", 200, 100, 0, error);
    ASSERT_NE(view, nullptr) << error;
    // Retained so the view stays alive through the autorelease pool's clearing at the end, until
    // the release.
    view->retain();
    SdlWindow* window = view->getWindow();
    SDL_SetWindowSize(window->getWindow(), 300, 300);
    // The X server's answer may take long on a busy machine.
    for (int i = 0; i < 3000 && window->getDrawableWidth() != 300; ++i) {
        SDL_PumpEvents();
        window->updateFit();
        if (window->getDrawableWidth() != 300) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(window->getDrawableWidth(), 300);
    ASSERT_EQ(window->getDrawableHeight(), 300);
    // The GL surface takes the window's new size at a draw after the X
    // server has resized the window, which may be some frames later:
    // present until a draw reaches the far corner.
    for (int i = 0; i < 3000; ++i) {
        window->drawToWindow();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Filled with 9 so a change to the red byte shows the far corner was drawn.
        unsigned char corner[4] = {9, 9, 9, 9};
        glReadPixels(299, 299, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        // The frame target is bound again so the engine keeps drawing off-screen.
        window->getFrameTarget().bind();
        if (corner[0] != 9) break;
        view->swapBuffers();
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 200 x 100 in 300 x 300: one and a half times, 75 rows of black above
    // and below.
    EXPECT_FLOAT_EQ(window->getFit().scale, 1.5f);
    EXPECT_FLOAT_EQ(window->getFit().y, 75.0f);

    // The frame: red on the left half, blue on the right.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The frame is 200 wide, so x from 100 to 200 is its right half.
    glScissor(100, 0, 100, 100);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // An odd viewport and an enabled scissor let the checks below see that drawToWindow puts the
    // engine's state back.
    glViewport(1, 2, 3, 4);
    window->drawToWindow();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 3) << "the engine's viewport is back";
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the engine's scissor is back";
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), window->getFrameTarget().getFramebuffer());
    glDisable(GL_SCISSOR_TEST);

    // The default framebuffer is bound to read the window's own pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL counts y from the bottom; the picture covers y 75 to 225, red for x below 150 and blue
    // above it, and the last four probes lie in the black bars.
    struct Probe {
        int x, y;
        unsigned char r, b;
    } probes[] = {{10, 150, 255, 0}, {140, 80, 255, 0}, {160, 220, 0, 255}, {290, 150, 0, 255},
                  {150, 10, 0, 0},   {150, 290, 0, 0},  {5, 70, 0, 0},      {5, 230, 0, 0}};
    for (const Probe& probe : probes) {
        unsigned char pixel[4] = {9, 9, 9, 9};
        glReadPixels(probe.x, probe.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], probe.r) << probe.x << "," << probe.y;
        EXPECT_EQ(pixel[2], probe.b) << probe.x << "," << probe.y;
        EXPECT_EQ(pixel[1], 0) << probe.x << "," << probe.y;
    }
    // Rebinding the frame target leaves the engine's framebuffer in place before the view is
    // released.
    window->getFrameTarget().bind();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    view->release();
    // The test changed GL state directly, so the cached copy is reset for later tests.
    GLStateCache::reset();
}

TEST(FrameTargetTest, SamplesAreCutToWhatTheGLAllows) {
    struct Case {
        int requested, maximum, used;
    } cases[] = {{8, 4, 4}, {2, 4, 2}, {4, 4, 4}, {1, 4, 0}, {0, 4, 0}, {4, 0, 0}, {4, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(FrameTarget::samplesToUse(c.requested, c.maximum), c.used) << c.requested << " of " << c.maximum;
    }
}

// Asked for multisampling, a window draws with it where the GL offers it and
// without it elsewhere; either way it draws.
TEST_F(WindowTest, MultisampledWindowsDrawWhereverTheyOpen) {
    std::string error;
    GLViewImpl* view = GLViewImpl::createWindow("samples", 64, 48, 4, error);
    ASSERT_NE(view, nullptr) << error;
    view->retain();
    const FrameTarget& target = view->getWindow()->getFrameTarget();
    // Multisampling is either off or uses at least two samples, never one.
    EXPECT_TRUE(target.getSamples() == 0 || target.getSamples() >= 2) << target.getSamples();
    // Clearing to green and reading it back shows the target draws whether or not multisampling
    // was granted.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    view->swapBuffers();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    view->release();
    GLStateCache::reset();
}

}  // namespace
}  // namespace tessel
