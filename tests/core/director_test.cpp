/*
 * Drives the director frame by frame through a headless harness and a fake scene graph whose nodes
 * append lifecycle and render steps to a shared journal. watchFrame adds the director's three
 * frame events and a per-frame scheduler step to that journal, so a test can compare the full
 * order of one frame, and takeJournal hands back and empties it between steps. Other tests cover
 * frame deltas, pausing, an unreadable clock, stopping, scene replacement, clearing, the
 * autorelease pool, ending and purging, projections, matrix stacks and the console.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fake_scene_graph.h"
#include "support/headless_director.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/console.h"
#include "tessel/core/director.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/user_default.h"
#include "tessel/math/vec4.h"
#include "tessel/renderer/renderer.h"

namespace tessel {
namespace {

using Journal = std::vector<std::string>;

class DirectorTest : public test::HeadlessDirectorTest {
protected:
    // The three nodes come from the fake graph, which holds one reference to each; tests treat a
    // count of 1 as held by nothing else.
    void SetUp() override {
        test::HeadlessDirectorTest::SetUp();
        scene = graph.makeNode("scene");
        other = graph.makeNode("other");
        third = graph.makeNode("third");
    }

    // Journals the director's three frame events and a per-frame scheduler
    // step into the scene graph's journal, and keeps each step's delta.
    void watchFrame() {
        EventDispatcher* dispatcher = director()->getEventDispatcher();
        for (const char* name :
             {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
            // Each listener checks that the director passes itself as the event's user data before
            // journaling the event name.
            dispatcher->addCustomEventListener(name, [this, name](EventCustom* e) {
                EXPECT_EQ(e->getUserData(), director());
                graph.journal.push_back(name);
            });
        }
        // The step records "update" and its delta, showing both where the scheduler runs within a
        // frame and what time it was given.
        director()->getScheduler()->schedulePerFrame(
            [this](float dt) {
                graph.journal.push_back("update");
                deltas.push_back(dt);
            },
            this, 0, false);
    }

    Journal takeJournal() {
        Journal taken;
        // Swapping leaves the journal empty, so the next frame's entries start fresh.
        taken.swap(graph.journal);
        return taken;
    }

    test::FakeSceneGraph graph;
    test::FakeNode* scene = nullptr;
    test::FakeNode* other = nullptr;
    test::FakeNode* third = nullptr;
    std::vector<float> deltas;
};

TEST_F(DirectorTest, AFrameStepsTheSchedulerSwitchesScenesRendersAndNotifiesInOrder) {
    watchFrame();
    director()->runWithScene(scene->asScene());
    EXPECT_EQ(director()->getRunningScene(), nullptr) << "the switch waits for the frame";
    // One frame runs the scheduler step, then the after-update event, then the pending scene's
    // entry, then its rendering and the visit and draw events.
    stepFrame();
    EXPECT_EQ(takeJournal(), (Journal{"update", "director_after_update", "enter scene", "enter-finished scene",
                                      "render scene", "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(director()->getRunningScene(), scene->asScene());
    EXPECT_EQ(director()->getTotalFrames(), 1u);

    // Replacing finishes the old scene's exit and cleanup before the new scene enters, all within
    // the next frame.
    director()->replaceScene(other->asScene());
    stepFrame();
    EXPECT_EQ(takeJournal(),
              (Journal{"update", "director_after_update", "exit-started scene", "exit scene", "cleanup scene",
                       "enter other", "enter-finished other", "render other", "director_after_visit",
                       "director_after_draw"}));
}

TEST_F(DirectorTest, TheFirstFrameAfterStartResumeOrAnIntervalChangeHasNoDelta) {
    watchFrame();
    director()->runWithScene(scene->asScene());
    // Deltas: the first frame after running a scene gives 0 despite 0.5 elapsed; then 0.25; the
    // interval change resets the timer, so the 0.5 frame gives 0; then 0.125; the paused 3.0 frame
    // runs no scheduler and records nothing; after resume the 2.0 frame gives 0; then 0.0625.
    stepFrame(0.5);
    stepFrame(0.25);
    director()->setAnimationInterval(1.0 / 30);
    stepFrame(0.5);
    stepFrame(0.125);
    director()->pause();
    stepFrame(3.0);
    director()->resume();
    stepFrame(2.0);
    stepFrame(0.0625);
    EXPECT_EQ(deltas, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.125f, 0.0f, 0.0625f}));
}

TEST_F(DirectorTest, PauseDrawsAtFourFramesASecondWithoutTheSchedulerOrAfterUpdate) {
    watchFrame();
    director()->runWithScene(scene->asScene());
    stepFrame();
    takeJournal();
    const double interval = director()->getAnimationInterval();
    EXPECT_DOUBLE_EQ(interval, 1.0 / 60);

    // Pausing saves the 1/60 interval and switches to 0.25, four frames a second; paused frames
    // still render and send the visit and draw events but skip the scheduler and the after-update
    // event.
    director()->pause();
    director()->pause();  // twice: the saved interval is not overwritten
    EXPECT_TRUE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 0.25);
    stepFrame(0.25);
    EXPECT_EQ(takeJournal(), (Journal{"render scene", "director_after_visit", "director_after_draw"}));

    director()->resume();
    // Resume restores the interval saved by the first pause.
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), interval);
    EXPECT_FALSE(director()->isPaused());
    stepFrame();
    EXPECT_EQ(takeJournal().front(), "update");
}

TEST_F(DirectorTest, AnUnreadableClockGivesAZeroDeltaAndKeepsTheLastTime) {
    watchFrame();
    director()->runWithScene(scene->asScene());
    stepFrame();
    stepFrame(0.5);
    clock().setFailing(true);
    // With the clock failing the frame gets delta 0 and the last good time is kept, so the next
    // frame, 0.25 + 0.25 after that reading, sees 0.5.
    stepFrame(0.25);
    clock().setFailing(false);
    stepFrame(0.25);  // measured from the last good reading
    EXPECT_EQ(deltas, (std::vector<float>{0.0f, 0.5f, 0.0f, 0.5f}));
}

TEST_F(DirectorTest, AStoppedAnimationDrawsNothing) {
    director()->runWithScene(scene->asScene());
    stepFrame();
    // While stopped, stepping draws nothing and the frame count stays at 1; starting again counts
    // the next frame as 2.
    director()->stopAnimation();
    stepFrame();
    stepFrame();
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    director()->startAnimation();
    stepFrame();
    EXPECT_EQ(director()->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, OnlyTheLastOfTwoReplacementsRunsAndTheDiscardedOneIsCleanedUp) {
    director()->runWithScene(scene->asScene());
    stepFrame();
    takeJournal();
    director()->replaceScene(other->asScene());
    director()->replaceScene(other->asScene());  // already pending: nothing
    // Replacing the pending other with third cleans other up at once, with no exit since it never
    // entered, and drops the director's reference to it.
    director()->replaceScene(third->asScene());
    EXPECT_EQ(takeJournal(), (Journal{"cleanup other"})) << "never ran, so no exit";
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), third->asScene());
    EXPECT_EQ(other->getReferenceCount(), 1u) << "only its owner holds it";
}

TEST_F(DirectorTest, TheFrameClearsTheRenderTargetWithTheClearColour) {
    // The target is first cleared blue so the check below sees the frame's own clear.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Green 0.5 becomes 127.5 as a byte, so the channel may read 127 or 128, hence the tolerance
    // of 1.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    director()->runWithScene(scene->asScene());
    stepFrame();
    const std::array<uint8_t, 4> pixel = readPixel(kWidth - 1, kHeight - 1);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DirectorTest, TheAutoreleasePoolIsClearedAfterEachFrame) {
    auto* object = new test::FakeNode("temporary");
    // The pool now holds one reference and the test another, count 2; draining the pool at the end
    // of the frame leaves the test's one.
    object->autorelease();
    object->retain();
    stepFrame();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(DirectorTest, EndPurgesAtTheNextTickInsteadOfDrawing) {
    watchFrame();
    director()->runWithScene(scene->asScene());
    stepFrame();
    takeJournal();
    // The extra reference keeps the view alive after the director releases it, so its count can
    // still be checked; the test drops it afterwards.
    view()->retain();
    GLViewImpl* closed = view();
    int foregroundCalls = 0;
    director()->getEventDispatcher()->addCustomEventListener("event_come_to_foreground",
                                                             [&](EventCustom*) { ++foregroundCalls; });

    // The added search path is expected to disappear when the file utilities are reset with the
    // director, leaving one fewer.
    FileUtils::getInstance()->addSearchPath("levels/");
    const size_t searchPaths = FileUtils::getInstance()->getSearchPaths().size();
    ASSERT_GT(Configuration::getInstance()->getMaxTextureSize(), 0) << "gathered when the view was set";
    // The settings store keeps where its legacy file lives until it is reset.
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = oldCache ? oldCache : "";
    // The legacy file path is read under one cache directory and the variable is then changed; a
    // different path after ending shows the store was reset and looked up its location again.
    setenv("XDG_CACHE_HOME", "/tmp/tessel-director-test-cache-a", 1);
    const std::string legacyBefore = UserDefault::getXMLFilePath();
    setenv("XDG_CACHE_HOME", "/tmp/tessel-director-test-cache-b", 1);

    // end only requests the purge, which happens at the next tick in place of a draw, as the
    // journal below shows.
    director()->end();
    endDirector();
    EXPECT_EQ(takeJournal(), (Journal{"exit scene", "cleanup scene"})) << "no frame was drawn";
    EXPECT_EQ(scene->getReferenceCount(), 1u) << "the director let go of the scene and its stack";
    EXPECT_EQ(closed->getReferenceCount(), 1u) << "closing released the director's view";
    closed->release();
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().size(), searchPaths - 1)
        << "the file utilities were reset with the director";
    EXPECT_NE(UserDefault::getXMLFilePath(), legacyBefore) << "the settings store was reset with the director";
    UserDefault::destroyInstance();
    // Puts the variable back as it was, or removes it if it was unset, so later tests see the
    // original cache location.
    if (oldCache) {
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    EXPECT_EQ(Configuration::getInstance()->getMaxTextureSize(), 0)
        << "the configuration went with the director; the next view gathers the GPU afresh";

    // The next use makes a fresh director.
    Director* fresh = Director::getInstance();
    // A director made after the purge starts with no view, no frames and no running scene.
    EXPECT_EQ(fresh->getOpenGLView(), nullptr);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    fresh->purgeDirector();
}

TEST_F(DirectorTest, TheTwoDimensionalProjectionMapsTheWindowOntoClipSpace) {
    // In the 2D projection the clip transform maps the window corners (0, 0) and (kWidth, kHeight)
    // onto (-1, -1) and (1, 1).
    director()->setProjection(Director::Projection::_2D);
    EXPECT_EQ(director()->getProjection(), Director::Projection::_2D);
    Mat4 clip;
    director()->getClipTransform(&clip);
    // A null output has to be tolerated.
    director()->getClipTransform(nullptr);
    Vec4 lowerLeft;
    clip.transformVector(Vec4(0, 0, 0, 1), &lowerLeft);
    Vec4 upperRight;
    clip.transformVector(Vec4(kWidth, kHeight, 0, 1), &upperRight);
    EXPECT_FLOAT_EQ(lowerLeft.x, -1);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1);
    EXPECT_FLOAT_EQ(upperRight.x, 1);
    EXPECT_FLOAT_EQ(upperRight.y, 1);
    // A point in view coordinates (origin top left) in GL coordinates.
    const Vec2 gl = director()->convertToGL(Vec2(10, 8));
    // convertToGL flips y about the height: (10, 8) becomes (10, kHeight - 8) with x unchanged.
    EXPECT_NEAR(gl.x, 10, 1e-4);
    EXPECT_NEAR(gl.y, kHeight - 8, 1e-4);
}

TEST_F(DirectorTest, TheThreeDimensionalProjectionKeepsTheWindowPlaneInPlace) {
    int changes = 0;
    director()->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                             [&](EventCustom*) { ++changes; });
    // Setting the projection sends the projection-changed event once.
    director()->setProjection(Director::Projection::_3D);
    EXPECT_EQ(changes, 1);
    // The eye distance (height / 1.1566) nearly matches the 60 degree field
    // of view, so the window plane lands within a fraction of a point.
    const Vec2 gl = director()->convertToGL(Vec2(16, 12));
    EXPECT_NEAR(gl.x, 16, 0.05);
    EXPECT_NEAR(gl.y, kHeight - 12, 0.05);
    view()->setFrameSize(768, 1024);
    // With a 1024-point design height the eye distance is 1024 / 1.1566, about 885.35.
    view()->setDesignResolutionSize(768, 1024, ResolutionPolicy::SHOW_ALL);
    EXPECT_NEAR(director()->getZEye(), 885.35f, 0.01f);
}

TEST_F(DirectorTest, MatrixStacksPushCopiesAndKeepTheirLastMatrix) {
    using Stack = Director::MatrixStackType;
    Mat4 scale;
    Mat4::createScale(2, 3, 4, &scale);
    // Load replaces the top and push duplicates it, so multiplying changes only the copy and
    // popping returns to scale.
    director()->loadMatrix(Stack::MATRIX_STACK_TEXTURE, scale);
    director()->pushMatrix(Stack::MATRIX_STACK_TEXTURE);
    director()->multiplyMatrix(Stack::MATRIX_STACK_TEXTURE, scale);
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale * scale);
    director()->popMatrix(Stack::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale);
    director()->popMatrix(Stack::MATRIX_STACK_TEXTURE);  // the last one stays
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale);
    director()->loadIdentityMatrix(Stack::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), Mat4::IDENTITY);

    // Pushing a given matrix: pushing, then loading it. The stack's own top
    // may be pushed, however often the stack grows meanwhile.
    director()->pushMatrix(Stack::MATRIX_STACK_TEXTURE, scale);
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale);
    for (int i = 0; i < 40; ++i) {
        // Each push copies the current top onto the stack, so after 40 pushes the top is still
        // scale; the 41 pops remove them and the scale pushed before the loop, leaving identity.
        director()->pushMatrix(Stack::MATRIX_STACK_TEXTURE, director()->getMatrix(Stack::MATRIX_STACK_TEXTURE));
    }
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), scale);
    for (int i = 0; i < 41; ++i) director()->popMatrix(Stack::MATRIX_STACK_TEXTURE);
    EXPECT_EQ(director()->getMatrix(Stack::MATRIX_STACK_TEXTURE), Mat4::IDENTITY);
    director()->pushMatrix(static_cast<Stack>(7), scale);  // no such stack: nothing
    // Reading an unknown stack gives the same matrix as the model-view stack.
    EXPECT_EQ(director()->getMatrix(static_cast<Stack>(7)),
              director()->getMatrix(Stack::MATRIX_STACK_MODELVIEW));
}

TEST_F(DirectorTest, TheConsoleQueuesLoggedLinesOnlyWhileForwarding) {
    Console* console = director()->getConsole();
    // Nothing is queued while forwarding is off.
    log("before forwarding");
    EXPECT_TRUE(console->getDebugStrings().empty());
    console->setForwardDebugStrings(true);
    // The formatted line is queued with a trailing newline, giving "score 12\n".
    log("score %d", 12);
    console->setForwardDebugStrings(false);
    log("after forwarding");
    EXPECT_EQ(console->getDebugStrings(), (std::vector<std::string>{"score 12\n"}));
    endDirector();
    log("logging with no director neither creates one nor reaches the old console");
}

}  // namespace
}  // namespace tessel
