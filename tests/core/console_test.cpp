/*
 * Drives the console's commands through runCommand over a UNIX socket pair. fds[0] is the client
 * end, and replies are read without blocking from fds[1]. Commands that change engine state post
 * work to the main thread, and stepFrame runs that work. This is why many tests check state before
 * and after afterFrame. The console's parsing helpers are tested directly, and the upload command
 * writes decoded files into a scratch directory.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_scene_graph.h"
#include "support/headless_director.h"
#include "support/scratch_dir.h"
#include "tessel/core/console.h"
#include "tessel/core/configuration.h"
#include "tessel/core/console_arguments.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/log.h"
#include "tessel/core/touch.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {
namespace {

using testing::ScratchDir;

// The console's commands, each called with one end of a socket pair as its
// client; the test reads the replies from the other end.
class ConsoleTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        console = director()->getConsole();
    }
    void TearDown() override {
        // A test may set an entry to -1 after the console has closed it, such as the exit test, so
        // only open descriptors are closed.
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
        HeadlessDirectorTest::TearDown();
    }

    // Runs the command with the client end and returns what it sent at once.
    std::string run(const std::string& name, const std::string& args = "") {
        EXPECT_TRUE(console->runCommand(fds[0], name, args)) << name;
        return replies();
    }
    // Everything the client end has been sent so far.
    std::string replies() {
        std::string all;
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) all.append(buffer, n);
        return all;
    }
    // Runs the functions the command posted to the main thread.
    std::string afterFrame() {
        stepFrame();
        return replies();
    }

    // Outlives the director's purge, which releases the running scene through it.
    test::FakeSceneGraph graph;
    Console* console = nullptr;
    int fds[2] = {-1, -1};
};

TEST_F(ConsoleTest, FifteenCommandsAreListedInNameOrderWithTheirHelp) {
    std::vector<std::string> names;
    // The command map iterates in key order, which gives the alphabetical list below.
    for (const auto& entry : console->getCommands()) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"allocator", "config", "debugmsg", "director", "exit", "fileutils",
                                               "fps", "help", "projection", "resolution", "scenegraph", "texture",
                                               "touch", "upload", "version"}));
    EXPECT_EQ(console->getCommands().at("upload").help, "upload file. Args: [filename base64_encoded_data]");

    const std::string help = run("help");
    // The heading goes out with its terminating NUL.
    EXPECT_EQ(help.compare(0, 22, std::string("\nAvailable commands:\n\0", 22)), 0);
    EXPECT_NE(help.find("\tallocator\t\tDisplay allocator diagnostics for all allocators\n"), std::string::npos);
    EXPECT_NE(help.find("\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"), std::string::npos);
    EXPECT_NE(help.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
    // An unknown command is reported as false rather than answered.
    EXPECT_FALSE(console->runCommand(fds[0], "nonsense", ""));
}

TEST_F(ConsoleTest, SmallCommandsReplyAtOnce) {
    EXPECT_EQ(run("allocator"),
              "allocator diagnostics not available. TS_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in tsConfig");
    EXPECT_EQ(run("version"), "tessel 3.6\n");

    EXPECT_EQ(run("debugmsg"), "Debug message is: off\n");
    // Setting a state replies with nothing; an unrecognised argument, like "maybe" below, just
    // prints the current state.
    EXPECT_EQ(run("debugmsg", "on"), "");
    EXPECT_TRUE(console->isForwardingDebugStrings());
    // While forwarding is on, log output is collected with its newline.
    log("forwarded %d", 1);
    EXPECT_EQ(console->getDebugStrings(), std::vector<std::string>{"forwarded 1\n"});
    run("debugmsg", "off");
    EXPECT_EQ(run("debugmsg", "maybe"), "Debug message is: off\n");

    EXPECT_EQ(run("fps"), "FPS is: off\n");
    EXPECT_EQ(run("fps", "on"), "");
    // The change is posted, so it shows only after a frame runs.
    EXPECT_FALSE(director()->isDisplayStats()) << "posted to the main thread";
    afterFrame();
    EXPECT_TRUE(director()->isDisplayStats());
    EXPECT_EQ(run("fps", "?"), "FPS is: on\n");
}

TEST_F(ConsoleTest, ProjectionAndResolutionArePrintedAndChanged) {
    EXPECT_EQ(run("projection"), "Current projection: 3d\n");
    run("projection", "2d");
    afterFrame();
    EXPECT_EQ(run("projection"), "Current projection: 2d\n");
    EXPECT_EQ(run("projection", "4d"), "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n");

    // The fixture's view is 64 x 48, and the policy is printed as a bare integer.
    EXPECT_EQ(run("resolution"),
              "Window Size:\n\t64 x 48 (points)\n\t64 x 48 (pixels)\n\t64 x 48 (design resolution)\n"
              "Resolution Policy: 5\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 64 x 48\n");
    // Width, height and policy: policy 0 becomes EXACT_FIT.
    run("resolution", "32 24 0");
    afterFrame();
    EXPECT_EQ(view()->getDesignResolutionSize(), Size(32, 24));
    EXPECT_EQ(view()->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    // Malformed sizes change nothing.
    for (const char* args : {"abc", "32 24", "0 24 1", "32 24 9", "99999999999 1 1"}) {
        EXPECT_EQ(run("resolution", args), "") << args;
        afterFrame();
        EXPECT_EQ(view()->getDesignResolutionSize(), Size(32, 24)) << args;
    }
}

TEST_F(ConsoleTest, DirectorDirectivesPauseStopAndEnd) {
    // rfind with a start of 0 matches only at the beginning, so this is a prefix test.
    EXPECT_EQ(run("director", "-h").rfind("available director directives:\n\tpause, pause all", 0), 0u);
    EXPECT_EQ(run("director", "help"), run("director", "-h"));
    EXPECT_EQ(run("director", "unknown"), "");

    run("director", "pause");
    EXPECT_FALSE(director()->isPaused());
    afterFrame();
    EXPECT_TRUE(director()->isPaused());
    // Pause waits for a frame, but resume acts at once.
    run("director", "resume");
    EXPECT_FALSE(director()->isPaused()) << "at once";

    run("director", "stop");
    afterFrame();
    auto* displayLink = static_cast<DisplayLinkDirector*>(director());
    EXPECT_FALSE(displayLink->isAnimating());
    // Stop is posted, but start acts at once.
    run("director", "start");
    EXPECT_TRUE(displayLink->isAnimating());

    run("director", "end");
    endDirector();
}

TEST_F(ConsoleTest, FileUtilsSceneGraphAndTexturesArePrintedOnTheMainThread) {
    // A bad argument gets an immediate reply with no newline. A valid listing arrives only after a
    // frame and ends with the "> " prompt.
    EXPECT_EQ(run("fileutils", "bogus"), "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing");
    EXPECT_EQ(run("fileutils"), "");
    const std::string files = afterFrame();
    EXPECT_EQ(files.rfind("\nSearch Paths:\n", 0), 0u);
    EXPECT_NE(files.find("\nWriteble Path:\n" + FileUtils::getInstance()->getWritablePath() + "\n"),
              std::string::npos);
    EXPECT_NE(files.find("\nFull Path Cache:\n"), std::string::npos);
    EXPECT_EQ(files.substr(files.size() - 2), "> ");

    test::FakeNode* scene = graph.makeNode("scene");
    test::FakeNode* child = graph.makeNode("child");
    scene->addChild(child);
    child->addChild(graph.makeNode("grandchild"));
    scene->addChild(graph.makeNode("second"));
    director()->runWithScene(scene->asScene());
    stepFrame();
    run("scenegraph");
    // Each level of depth adds one '-' before the name, and the total counts all four nodes.
    EXPECT_EQ(afterFrame(), "\n <scene>\n- <child>\n-- <grandchild>\n- <second>\nTotal Nodes: 4\n> ");

    auto* image = new Image();
    const unsigned char pixels[16] = {};
    image->initFromRawPixels(pixels, 16, 2, 2, 8);
    director()->getTextureCache()->addImage(image, "probe");
    image->release();
    EXPECT_EQ(run("texture", "x"), "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing");
    run("texture");
    const std::string textures = afterFrame();
    EXPECT_NE(textures.find("probe"), std::string::npos);
    EXPECT_EQ(textures.substr(textures.size() - 2), "> ");
    // The flush is posted, so the texture is gone only after the frame.
    run("texture", "flush");
    afterFrame();
    EXPECT_EQ(director()->getTextureCache()->findTexture("probe"), nullptr);
    run("config");
    const std::string config = afterFrame();
    // The config reply holds getInfo's text verbatim.
    EXPECT_NE(config.find(Configuration::getInstance()->getInfo()), std::string::npos);
    EXPECT_EQ(config.substr(config.size() - 2), "> ");
}

TEST_F(ConsoleTest, ExitClosesTheClient) {
    console->runCommand(fds[0], "exit", "");
    // The console has closed the client end, so -1 keeps TearDown from closing it again.
    fds[0] = -1;
    char byte = 0;
    // recv returning 0 is the orderly end of the stream.
    EXPECT_EQ(::recv(fds[1], &byte, 1, 0), 0) << "the peer sees the end of the stream";
}

// Records each touch phase with its view location and touch id. onTouchBegan returns true to claim
// the touch, so its moved and ended phases reach this listener too.
class TouchRecorder {
public:
    explicit TouchRecorder(EventDispatcher* dispatcher) {
        listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* t, Event*) {
            record("began", t);
            return true;
        };
        listener->onTouchMoved = [this](Touch* t, Event*) { record("moved", t); };
        listener->onTouchEnded = [this](Touch* t, Event*) { record("ended", t); };
        dispatcher->addEventListenerWithFixedPriority(listener, -1);
    }
    void record(const char* phase, Touch* touch) {
        const Vec2 p = touch->getLocationInView();
        // Coordinates are truncated to whole numbers for comparison.
        events.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                         std::to_string(static_cast<int>(p.y)));
        ids.push_back(touch->getId());
    }
    EventListenerTouchOneByOne* listener = nullptr;
    std::vector<std::string> events;
    std::vector<int> ids;
};

TEST_F(ConsoleTest, TouchTapsAndSwipesArePostedAsTouchesOnTheView) {
    EXPECT_EQ(run("touch", "-h").rfind("available touch directives:\n\ttap x y", 0), 0u);
    TouchRecorder recorder(director()->getEventDispatcher());

    EXPECT_EQ(run("touch", "tap 10 20"), "");
    EXPECT_TRUE(recorder.events.empty());
    afterFrame();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 10,20", "ended 10,20"}));
    // A tap's began and ended share one touch id.
    EXPECT_EQ(recorder.ids[0], recorder.ids[1]);

    // "tap 10  20" fails because the double blank yields an empty token, as splitAtBlanks shows
    // below; the others lack a value, are not numbers, overflow or are NaN.
    for (const char* bad : {"tap 10", "tap ten 20", "tap 10  20", "tap 1e999 2", "tap nan 1", "swipe 1 2 3",
                            "swipe 0 0 99999 0"}) {
        EXPECT_EQ(run("touch", bad), "touch: invalid arguments.\n") << bad;
    }
    // An unknown directive or an empty argument is ignored silently.
    EXPECT_EQ(run("touch", "poke 1 2"), "");
    EXPECT_EQ(run("touch", ""), "");

    recorder.events.clear();
    // Worked: from (0, 0) to (10, 0) there is one move at each whole step from 1 to 9, between
    // began at the start and ended at the end.
    run("touch", "swipe 0 0 10 0");
    afterFrame();
    std::vector<std::string> expected{"began 0,0"};
    for (int x = 1; x <= 9; ++x) expected.push_back("moved " + std::to_string(x) + ",0");
    expected.push_back("ended 10,0");
    EXPECT_EQ(recorder.events, expected);

    recorder.events.clear();
    // A swipe of zero length has no moves between began and ended.
    run("touch", "swipe 5 5 5 5");
    afterFrame();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 5,5", "ended 5,5"}));
}

TEST(ConsoleArguments, SwipeStepsShrinkTheDivisorAndFollowTheEndsDirections) {
    // Along y: x steps by dx / dy, with dy counting down.
    const std::vector<Vec2> moves = console::swipeMoves(Vec2(0, 10), Vec2(2, 6));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_FLOAT_EQ(moves[0].x, 0.5f);
    EXPECT_FLOAT_EQ(moves[0].y, 9.0f);
    EXPECT_FLOAT_EQ(moves[1].x, 0.5f + 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(moves[2].x, 0.5f + 2.0f / 3.0f + 1.0f);
    EXPECT_FLOAT_EQ(moves[2].y, 7.0f);
    // Consecutive blanks yield an empty piece rather than being merged.
    EXPECT_EQ(console::splitAtBlanks("a  b"), (std::vector<std::string>{"a", "", "b"}));
    float value = 0;
    // Leading blanks and trailing characters are both rejected.
    EXPECT_FALSE(console::readCoordinate(" 1", value));
    EXPECT_FALSE(console::readCoordinate("1x", value));
    EXPECT_TRUE(console::readCoordinate("-2.5", value));
    EXPECT_EQ(value, -2.5f);
}

TEST_F(ConsoleTest, UploadWritesDecodedGroupsAndKeepsNamesInsideTheDirectory) {
    ScratchDir dir;
    console->setUploadDirectory(dir.path());
    // Each upload uses a new socket pair. The whole stream is sent and the write side is shut, so
    // the command reads to end of stream and any reply is left queued on pair[1].
    auto upload = [this](const std::string& stream) {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        EXPECT_EQ(::send(pair[1], stream.data(), stream.size(), 0), static_cast<ssize_t>(stream.size()));
        ::shutdown(pair[1], SHUT_WR);
        console->runCommand(pair[0], "upload", "");
        std::string reply;
        char buffer[256];
        ssize_t n;
        while ((n = ::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) reply.append(buffer, n);
        ::close(pair[0]);
        ::close(pair[1]);
        return reply;
    };

    // "aGVsbG8gd29ybGQ=" decodes to "hello world", and a successful upload sends no reply.
    EXPECT_EQ(upload("hello.txt aGVsbG8gd29ybGQ=\n"), "");
    EXPECT_EQ(ScratchDir::read(dir.path("hello.txt")), "hello world");
    // A short group ends the upload: at the end of the stream, or cut by a newline.
    EXPECT_EQ(upload("short.bin aGVsbG8"), "");
    EXPECT_EQ(ScratchDir::read(dir.path("short.bin")), "hel");
    // The newline ends the data, so "d29y" after it is never written.
    EXPECT_EQ(upload("cut.bin aGVs\nd29y"), "");
    EXPECT_EQ(ScratchDir::read(dir.path("cut.bin")), "hel");

    // 28 bytes, which takes in the NUL sent after the message.
    const std::string refused("upload: invalid file name!\n\0", 28);
    // The rejected names are a parent step, an absolute path, a backslash, "..", "." and an empty
    // name before the data.
    for (const char* name : {"../escape.txt aGVs", "/abs aGVs", "a\\b aGVs", ".. aGVs", ". aGVs", " aGVs"}) {
        EXPECT_EQ(upload(name), refused) << name;
    }
    EXPECT_TRUE(ScratchDir::read(dir.path() + "../escape.txt").empty());

    console->setUploadDirectory(dir.path("missing/"));
    // The directory does not exist, so the file cannot be created; the 20 bytes include the
    // trailing NUL.
    EXPECT_EQ(upload("lost.txt aGVs"), std::string("can't create file!\n\0", 20));
}

}  // namespace
}  // namespace tessel
