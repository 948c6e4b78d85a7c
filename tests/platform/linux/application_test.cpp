/*
 * Tests the Linux Application and DirectorCaller. For Application, it checks registration as the
 * single instance, mapping locales and the LANGUAGE variable to languages, and deciding which text
 * counts as a URL and which schemes openURL hands to an opener found on PATH. For DirectorCaller,
 * it checks that frame intervals are counted in display refreshes, that a repeated start keeps one
 * driver sleeping between frames, and that run() drives frames until the director ends and then
 * destroys the caller. Several tests reset shared singletons or GL state at their end, because
 * later tests expect defaults.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/fake_scene_graph.h"
#include "support/manual_clock.h"
#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/platform/linux/application.h"
#include "tessel/platform/linux/director_caller.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {
namespace {

// An application whose launch hook is given by the test.
class TestApplication : public Application {
public:
    // The launch hook's result becomes applicationDidFinishLaunching's result, so a test chooses
    // between a successful and a failed launch.
    explicit TestApplication(std::function<bool()> launch) : _launch(std::move(launch)) {}
    bool applicationDidFinishLaunching() override { return _launch(); }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    std::function<bool()> _launch;
};

// getInstance is null before the application is constructed and after it is destroyed.
TEST(ApplicationTest, RegistersItselfForItsLifetime) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication app([] { return true; });
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

// The expected table shows the rules. The language is the part before '-', '_' or '.'. Matching is
// case-sensitive, since "ZH" gives English. Languages without their own type, such as "sv", and
// "C" also give English.
TEST(ApplicationTest, LanguagesComeFromTheLanguageComponentOfTheLocale) {
    struct Case {
        const char* locale;
        LanguageType type;
    } cases[] = {
        {"en-GB", LanguageType::ENGLISH},     {"fr-CA", LanguageType::FRENCH},
        {"pt-BR", LanguageType::PORTUGUESE},  {"zh-Hant", LanguageType::CHINESE},
        {"zh_CN.UTF-8", LanguageType::CHINESE}, {"sv", LanguageType::ENGLISH},
        {"C", LanguageType::ENGLISH},         {"nb_NO", LanguageType::NORWEGIAN},
        {"bg", LanguageType::BULGARIAN},      {"ZH", LanguageType::ENGLISH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Application::languageTypeOf(Application::languageOfLocale(c.locale)), c.type) << c.locale;
    }
}

// The value is copied before setenv, because the pointer getenv returned may not survive it.
TEST(ApplicationTest, TheLanguageCodeIsTwoLettersInOneReusedBuffer) {
    const char* saved = std::getenv("LANGUAGE");
    const std::string restore = saved ? saved : "";
    setenv("LANGUAGE", "zh_TW:en", 1);
    TestApplication app([] { return true; });
    // Only the first entry of a colon-separated LANGUAGE counts, cut to two letters: "zh_TW:en"
    // gives "zh" and "deu_DE" gives "de".
    const char* first = app.getCurrentLanguageCode();
    EXPECT_STREQ(first, "zh");
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::CHINESE);
    setenv("LANGUAGE", "deu_DE", 1);
    const char* second = app.getCurrentLanguageCode();
    // The second call returns the same pointer, so text read earlier through it changes to the new
    // code.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "de");
    if (saved) {
        setenv("LANGUAGE", restore.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
}

TEST(ApplicationTest, OnlyTextShapedLikeAURLIsOpened) {
    EXPECT_TRUE(Application::isURL("https://example.com/app?id=1"));
    EXPECT_TRUE(Application::isURL("itms-apps://store/app"));
    // These are refused: an empty scheme, a scheme starting with a digit or '-', nothing after the
    // colon, and a space or newline anywhere in the text.
    for (const char* text : {"", "not a url", ":nothing", "1http://x", "http:", "http://a b", "-x:y",
                             "http://x\n--help"}) {
        EXPECT_FALSE(Application::isURL(text)) << text;
    }
    TestApplication app([] { return true; });
    // "--version" has no colon, so openURL refuses it before any opener runs.
    EXPECT_FALSE(app.openURL("--version"));
}

// Waits (polling) for a file the fake opener writes: up to a minute, as a
// busy machine may start the opener's process late.
bool appears(const std::string& path) {
    // 6000 polls of 10 ms each add up to the one-minute limit.
    for (int i = 0; i < 6000; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Links go to the desktop's opener only for the schemes the game uses, and
// the caller goes on while the opener runs.
TEST(ApplicationTest, OpensOnlyAllowedSchemesWithoutWaitingForTheOpener) {
    testing::ScratchDir dir;
    // Stands in for the desktop's opener: notes its argument, then waits to
    // be released (giving up after a few seconds).
    const std::string opener = dir.write("bin/xdg-open",
                                         "#!/bin/sh\n"
                                         "printf '%s' \"$1\" > \"" + dir.path("started") + "\"\n"
                                         "i=0\n"
                                         "while [ ! -e \"" + dir.path("release") + "\" ] && [ $i -lt 300 ]; do\n"
                                         "  sleep 0.01; i=$((i+1))\n"
                                         "done\n"
                                         "touch \"" + dir.path("finished") + "\"\n");
    // owner_all makes the script executable, so it can be run as a command.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* savedPath = std::getenv("PATH");
    const std::string restore = savedPath ? savedPath : "";
    // Prepending the scratch bin directory makes this xdg-open the first one found on PATH.
    setenv("PATH", (dir.path("bin") + ":" + restore).c_str(), 1);

    TestApplication app([] { return true; });
    // Each of these is shaped like a URL yet refused, so the refusal comes from the scheme. "FILE"
    // shows the check ignores case.
    for (const char* refused : {"file:///etc/passwd", "FILE:///etc/passwd", "smb://host/share", "javascript:alert(1)",
                                "itms://x", "ftp://host/file"}) {
        EXPECT_FALSE(app.openURL(refused)) << refused;
        EXPECT_TRUE(Application::isURL(refused)) << refused;
    }
    for (const char* allowed : {"http://a", "HTTPS://a", "mailto:a@b.c", "itms-apps://store/app"}) {
        EXPECT_TRUE(Application::hasAllowedScheme(allowed)) << allowed;
    }
    // No refused link reached the opener.
    EXPECT_FALSE(std::filesystem::exists(dir.path("started")));

    // The link holds '&' and "$(...)". The opener must receive it byte for byte as one argument,
    // which is checked against the file it wrote.
    const std::string link = "https://example.com/app?id=1&x=$(reboot)";
    EXPECT_TRUE(app.openURL(link));
    // The opener cannot touch "finished" until "release" exists, so a true return with no
    // "finished" file means openURL did not wait for it.
    EXPECT_FALSE(std::filesystem::exists(dir.path("finished"))) << "openURL waited for the opener";
    ASSERT_TRUE(appears(dir.path("started")));
    dir.write("release", "");
    EXPECT_TRUE(appears(dir.path("finished")));
    EXPECT_EQ(testing::ScratchDir::read(dir.path("started")), link);
    setenv("PATH", restore.c_str(), 1);
}

// The expected counts equal seconds times 60 refreshes: 0.25 s gives 15, 1/30 s gives 2, and 0.5 s
// gives 30. A fresh caller starts stopped, with an interval of 1.
TEST(DirectorCallerTest, IntervalsAreCountedInDisplayRefreshes) {
    DirectorCaller* caller = DirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(caller->isRunning());
    EXPECT_EQ(caller->getInterval(), 1);
    struct Case {
        double seconds;
        int refreshes;
    } cases[] = {{1.0 / 60, 1}, {0.25, 15}, {1.0 / 30, 2}, {0.5, 30}};
    for (const Case& c : cases) {
        // Stopping first shows that setAnimationInterval alone starts the loop again.
        caller->stopMainLoop();
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.refreshes);
        EXPECT_TRUE(caller->isRunning()) << "changing the interval (re)starts the loop";
    }
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_TRUE(caller->isRunning());

    // After destroy, sharedDirectorCaller builds a new caller with default state instead of
    // keeping the old interval.
    DirectorCaller::destroy();
    EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr);
    DirectorCaller* fresh = DirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(fresh->isRunning());
    EXPECT_EQ(fresh->getInterval(), 1);
    DirectorCaller::destroy();
}

// Seconds of this thread's CPU time.
double threadCpuSeconds() {
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, so time spent sleeping adds
    // nothing.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A second start replaces the first driver instead of adding one: frames
// still come no faster than one per interval, and the driver sleeps between
// them instead of spinning.
TEST(DirectorCallerTest, OneDriverSleepsOneIntervalPerFrame) {
    struct Case {
        double seconds;
        int frames;
    } cases[] = {{1.0 / 60, 12}, {1.0 / 30, 6}};
    for (const Case& c : cases) {
        DirectorCaller* caller = DirectorCaller::sharedDirectorCaller();
        caller->setAnimationInterval(c.seconds);
        caller->startMainLoop();
        caller->startMainLoop();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        // Both cases take about 0.2 s: 12 frames at 1/60 s, or 6 frames at 1/30 s.
        for (int i = 0; i < c.frames; ++i) caller->waitForNextFrame();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = threadCpuSeconds() - cpuStart;
        // The 2 ms allowance covers clock rounding. A second driver would let frames come faster
        // and finish sooner.
        EXPECT_GE(wall, c.frames * c.seconds - 0.002) << c.seconds;
        // For 0.2 s of wall time, the thread may use less than 0.05 s of CPU.
        EXPECT_LT(cpu, wall / 4) << "the driver spins instead of sleeping";
        // Destroyed each time, so the next case starts from a fresh caller.
        DirectorCaller::destroy();
    }
}

TEST(ApplicationRunTest, AFailedLaunchReportsFailureAndRunsNoFrame) {
    TestApplication app([] { return false; });
    // Even a failed launch leaves no director caller behind.
    EXPECT_NE(app.run(), 0);
    EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr);
}

TEST(ApplicationRunTest, RunDrivesFramesUntilTheDirectorEnds) {
    test::FakeSceneGraph graph;
    test::FakeNode* scene = graph.makeNode("scene");
    int frames = 0;
    int driverInterval = 0;
    TestApplication app([&] {
        GLContextAttributes attributes;
        // The view gets 8-bit colour channels, a 24-bit depth buffer and an 8-bit stencil buffer.
        // The attributes are reset to defaults at the end of the test.
        attributes.redBits = attributes.greenBits = attributes.blueBits = attributes.alphaBits = 8;
        attributes.depthBits = 24;
        attributes.stencilBits = 8;
        GLView::setGLContextAttrs(attributes);
        GLViewImpl* view = GLViewImpl::createHeadless("app", 16, 16);
        if (!view) return false;
        GLStateCache::reset();
        Director* director = Director::getInstance();
        director->setGLView(view);
        view->setDesignResolutionSize(16, 16, ResolutionPolicy::SHOW_ALL);
        director->setAnimationInterval(1.0 / 60);
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
            // Ending from inside the third draw stops run() after exactly three frames. The
            // driver's interval is read while it still exists, since it is destroyed afterwards.
            if (++frames == 3) {
                driverInterval = DirectorCaller::sharedDirectorCaller()->getInterval();
                Director::getInstance()->end();
            }
        });
        director->runWithScene(scene->asScene());
        return true;
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(frames, 3);
    // An interval of 1/60 s is one refresh, matching the table above.
    EXPECT_EQ(driverInterval, 1);
    EXPECT_EQ(DirectorCaller::peekSharedDirectorCaller(), nullptr) << "closing the view stopped the driver";
    // One reference is left, so the director released the scene it held.
    EXPECT_EQ(scene->getReferenceCount(), 1u);
    // Context attributes, surface formats and the GL state cache are global state, so they are
    // reset for later tests.
    GLView::setGLContextAttrs(GLContextAttributes());
    GLViewImpl::resetSurfaceFormats();
    GLStateCache::reset();
}

TEST(ApplicationRunTest, PausingReprogramsTheFrameDriver) {
    TestApplication app([] { return true; });
    Director* director = Director::getInstance();
    director->startAnimation();
    EXPECT_EQ(DirectorCaller::sharedDirectorCaller()->getInterval(), 1);
    director->pause();
    // 15 refreshes is the 0.25 s interval from the table above.
    EXPECT_EQ(DirectorCaller::sharedDirectorCaller()->getInterval(), 15);
    director->resume();
    EXPECT_EQ(DirectorCaller::sharedDirectorCaller()->getInterval(), 1);
    // Both singletons are torn down so later tests start without a director or a caller.
    director->purgeDirector();
    DirectorCaller::destroy();
}

}  // namespace
}  // namespace tessel
