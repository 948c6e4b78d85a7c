// The application's frame loop and the program's way in from the command
// line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tessel/core/application_notices.h"
#include "tessel/core/director.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/log.h"
#include "tessel/platform/linux/application.h"
#include "tessel/platform/linux/director_caller.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/platform/linux/launch_controller.h"
#include "tessel/platform/linux/run_options.h"
#include "tessel/platform/linux/screenshot.h"

namespace tessel {

namespace {

// How long a minimised window sleeps between looks at its events.
constexpr int kMinimizedWaitMilliseconds = 100;

std::string programName(int argc, char** argv) {
    std::string name = argc > 0 && argv && argv[0] ? argv[0] : "tessel";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() ? "tessel" : name;
}

// Counts drawn frames and, after the last one asked for, saves it (before
// it is presented) and ends the director.
class FrameBudget {
public:
    FrameBudget(int frames, std::string screenshot) : _frames(frames), _screenshot(std::move(screenshot)) {}

    void attach(Director* director) {
        if (_frames <= 0) return;
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                               [this](EventCustom*) { onFrameDrawn(); });
    }

    bool screenshotFailed() const { return _screenshotFailed; }

private:
    void onFrameDrawn() {
        if (++_drawn != _frames) return;
        Director* director = Director::getInstance();
        if (!_screenshot.empty()) {
            const Size& size = director->getOpenGLView()->getFrameSize();
            _screenshotFailed = !saveFramebufferImage(_screenshot, static_cast<int>(size.width),
                                                      static_cast<int>(size.height));
        }
        director->end();
    }

    int _frames = 0;
    int _drawn = 0;
    std::string _screenshot;
    bool _screenshotFailed = false;
};

}  // namespace

int Application::run() {
    if (!applicationDidFinishLaunching()) {
        log("Application: the launch failed; no frame is run");
        return 1;
    }
    DirectorCaller::sharedDirectorCaller()->startMainLoop();
    // The loop ends when the director is purged (which destroys the caller)
    // or the caller is stopped.
    for (DirectorCaller* caller = DirectorCaller::peekSharedDirectorCaller(); caller && caller->isRunning();
         caller = DirectorCaller::peekSharedDirectorCaller()) {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        auto* platformView = dynamic_cast<GLViewImpl*>(view);
        if (platformView && platformView->isMinimized() && !platformView->shouldClose()) {
            // Nothing shows: no frames until the window comes back.
            platformView->waitForEvents(kMinimizedWaitMilliseconds);
            continue;
        }
        caller->waitForNextFrame();
        // Events are read here too, not only by the frame: a director whose
        // animation is stopped draws nothing, yet its window must still be
        // able to come back to the foreground or close.
        if (view) view->pollEvents();
        if (view && view->shouldClose()) {
            director->end();
        } else if (platformView && platformView->isMinimized()) {
            continue;
        }
        caller->doCaller();
    }
    // The run is over (the window closed, or the program or its frame budget
    // ended the director): the program quits.
    postApplicationNotice(ApplicationNotice::WillTerminate);
    return 0;
}

int Application::run(int argc, char** argv, LaunchController* controller) {
    const std::string program = programName(argc, argv);
    const RunOptions options =
        RunOptions::parse(argc, argv, std::getenv(DeviceProfile::kEnvironmentVariable));
    if (options.help) {
        std::fputs(RunOptions::usage(program).c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), options.error.c_str(),
                     RunOptions::usage(program).c_str());
        return 2;
    }
    DeviceProfile::setCurrent(options.profile);

    if (controller) controller->applicationWillCreateView();
    initGLContextAttrs();
    GLViewImpl::chooseSurfaceFormats();
    const int width = options.profile.width;
    const int height = options.profile.height;
    GLViewImpl* view = nullptr;
    if (options.headless) {
        view = GLViewImpl::createHeadless(program, width, height);
        if (!view) {
            std::fprintf(stderr, "%s: no off-screen OpenGL ES 2.0 surface can be made (Mesa's EGL is needed)\n",
                         program.c_str());
            return 1;
        }
    } else {
        std::string error;
        view = GLViewImpl::createWindow(program, width, height, 0, error);
        if (!view) {
            std::fprintf(stderr, "%s: no window can be opened (%s); to run without a display: %s --headless --frames N\n",
                         program.c_str(), error.c_str(), program.c_str());
            return 1;
        }
    }
    if (controller) controller->applicationDidCreateView(view);
    Director* director = Director::getInstance();
    director->setGLView(view);

    FrameBudget budget(options.frames, options.screenshot);
    budget.attach(director);
    const int status = run();
    if (status != 0) {
        // Nothing was run: the director goes with the view it was handed.
        director->end();
        director->mainLoop();
        return status;
    }
    return budget.screenshotFailed() ? 1 : 0;
}

}  // namespace tessel
