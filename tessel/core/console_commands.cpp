// The console's command handlers. Each replies on the client descriptor it
// is given; work on engine state is posted to the main thread.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "tessel/core/base64.h"
#include "tessel/core/configuration.h"
#include "tessel/core/console.h"
#include "tessel/core/console_arguments.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/graphics_services.h"
#include "tessel/core/log.h"
#include "tessel/core/scene_graph_access.h"
#include "tessel/core/scheduler.h"

namespace tessel {

namespace {

// The name is read one byte at a time and stops after this many bytes even without a blank; any
// bytes after that point are read as file data.
constexpr size_t kMaxUploadNameLength = 511;

void postToMainThread(const std::function<void()>& function) {
    Director::getInstance()->getScheduler()->performFunctionInMainThread(function);
}

// Literal replies that go out with their terminating NUL byte.
template <size_t N>
void sendLiteralWithTerminator(int fd, const char (&text)[N]) {
    ::send(fd, text, N, MSG_NOSIGNAL);
}

// One byte from the client: 1, or 0 when the peer closed or the receive
// failed (interrupted receives are retried).
ssize_t receiveByte(int fd, char* byte) {
    while (true) {
        const ssize_t received = ::recv(fd, byte, 1, 0);
        if (received < 0 && errno == EINTR) continue;
        return received > 0 ? 1 : 0;
    }
}

// Feeds one touch with the given id to the view's handler; when there is no view, the touch is
// dropped.
void touchOnView(void (GLView::*handler)(int, const intptr_t[], const float[], const float[]), int id,
                 float x, float y) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    const intptr_t ids[] = {id};
    const float xs[] = {x};
    const float ys[] = {y};
    (view->*handler)(1, ids, xs, ys);
}

}  // namespace

// The reply is fixed and carries no trailing newline or prompt.
void Console::commandAllocator(int fd, const std::string& /*args*/) {
    sendFormatted(fd, "%s",
                  "allocator diagnostics not available. TS_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                  "tsConfig");
}

void Console::commandConfig(int fd, const std::string& /*args*/) {
    // Both the info and the "> " prompt are sent from the main thread after the posted work runs,
    // not when the command arrives.
    postToMainThread([fd] {
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendFormatted(fd, "> ");
    });
}

void Console::commandDirector(int fd, const std::string& args) {
    Director* director = Director::getInstance();
    // pause and stop are posted to the main thread, while resume, start and end run right away on
    // the calling thread. An unknown directive gets no reply.
    if (args == "help" || args == "-h") {
        sendFormatted(fd,
                      "available director directives:\n"
                      "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
                      "\tend, exit this app.\n"
                      "\tresume, resume all scheduled timers\n"
                      "\tstop, Stops the animation. Nothing will be drawn.\n"
                      "\tstart, Restart the animation again, Call this function only if [director stop] was "
                      "called earlier\n");
    } else if (args == "pause") {
        postToMainThread([] { Director::getInstance()->pause(); });
    } else if (args == "stop") {
        postToMainThread([] { Director::getInstance()->stopAnimation(); });
    } else if (args == "resume") {
        director->resume();
    } else if (args == "start") {
        director->startAnimation();
    } else if (args == "end") {
        director->end();
    }
}

void Console::commandExit(int fd, const std::string& /*args*/) {
    // FD_CLR is only defined for descriptors below FD_SETSIZE, hence the range check.
    if (fd >= 0 && fd < FD_SETSIZE) FD_CLR(fd, &_read_set);
    // Every entry equal to fd is removed, so a descriptor listed twice leaves no copy behind.
    for (auto it = _fds.begin(); it != _fds.end();) {
        it = *it == fd ? _fds.erase(it) : it + 1;
    }
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        // The flush runs on the calling thread, while the listing is posted to the main thread.
        FileUtils::getInstance()->purgeCachedEntries();
    } else if (args.empty()) {
        postToMainThread([this, fd] { printFileUtils(fd); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::printFileUtils(int fd) {
    FileUtils* fileUtils = FileUtils::getInstance();
    sendFormatted(fd, "\nSearch Paths:\n");
    for (const std::string& path : fileUtils->getSearchPaths()) sendFormatted(fd, "%s\n", path.c_str());
    sendFormatted(fd, "\nResolution Order:\n");
    for (const std::string& order : fileUtils->getSearchResolutionsOrder()) {
        sendFormatted(fd, "%s\n", order.c_str());
    }
    sendFormatted(fd, "\nWriteble Path:\n");
    sendFormatted(fd, "%s\n", fileUtils->getWritablePath().c_str());
    sendFormatted(fd, "\nFull Path Cache:\n");
    for (const auto& entry : fileUtils->getFullPathCache()) {
        sendFormatted(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    // The prompt follows the last cache entry so the client knows the listing is complete.
    sendFormatted(fd, "> ");
}

void Console::commandHelp(int fd, const std::string& /*args*/) {
    // The header is sent with its NUL byte, unlike the lines that follow.
    sendLiteralWithTerminator(fd, "\nAvailable commands:\n");
    for (const auto& entry : _commands) {
        const Command& command = entry.second;
        sendFormatted(fd, "\t%s", command.name.c_str());
        // Pads the help texts into a column: "help" with 4 characters gets 3 tabs, "scenegraph"
        // with 10 gets 2, and names of 24 or more characters get none.
        for (int tabs = 3 - static_cast<int>(command.name.size() / 8); tabs > 0; --tabs) sendFormatted(fd, "\t");
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        postToMainThread([projection] { Director::getInstance()->setProjection(projection); });
    } else if (args.empty()) {
        const char* name = "unknown";
        // Reading the projection happens on the calling thread; only changing it is posted.
        switch (Director::getInstance()->getProjection()) {
            case Director::Projection::_2D: name = "2d"; break;
            case Director::Projection::_3D: name = "3d"; break;
            case Director::Projection::CUSTOM: name = "custom"; break;
        }
        sendFormatted(fd, "Current projection: %s\n", name);
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    Director* director = Director::getInstance();
    if (!args.empty()) {
        int width = 0;
        int height = 0;
        int policy = 0;
        // A malformed argument is written to the engine log, and the client gets no reply.
        if (!console::parseResolution(args, width, height, policy)) {
            tessel::log("Console: resolution needs a positive width and height and a policy of 0 to 4: '%s'", args.c_str());
            return;
        }
        postToMainThread([width, height, policy] {
            // The view is looked up again when the posted work runs; if there is none, the
            // resolution change is dropped.
            if (GLView* view = Director::getInstance()->getOpenGLView()) {
                view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                              static_cast<ResolutionPolicy>(policy));
            }
        });
        return;
    }
    GLView* view = director->getOpenGLView();
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    // Without a view, the design size, policy and visible rect are reported as zeros. All sizes
    // are truncated to whole numbers.
    const Size design = view ? view->getDesignResolutionSize() : Size();
    const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
    const Rect visible = view ? view->getVisibleRect() : Rect();
    sendFormatted(fd,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string& /*args*/) {
    postToMainThread([this, fd] { sendSceneGraph(fd); });
}

void Console::sendSceneGraph(int fd) {
    sendFormatted(fd, "\n");
    int total = 0;
    SceneGraphAccess* access = SceneGraphAccess::get();
    Scene* scene = Director::getInstance()->getRunningScene();
    // Without scene graph access or a running scene, only "Total Nodes: 0" is reported.
    if (access && scene) total = printSceneGraph(fd, access->sceneAsNode(scene), 0);
    sendFormatted(fd, "Total Nodes: %d\n", total);
    sendFormatted(fd, "> ");
}

int Console::printSceneGraph(int fd, Node* node, int level) {
    SceneGraphAccess* access = SceneGraphAccess::get();
    // Each level of depth adds one dash: the running scene's root has an empty prefix, and a
    // grandchild gets "--".
    std::string line(static_cast<size_t>(level), '-');
    sendFormatted(fd, "%s %s\n", line.c_str(), access->getDescription(node).c_str());
    // Counts this node and, recursively, all of its descendants.
    int total = 1;
    const size_t children = access->getChildCount(node);
    for (size_t i = 0; i < children; ++i) total += printSceneGraph(fd, access->getChildAt(node, i), level + 1);
    return total;
}

void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        // Both branches do their texture work on the main thread; a missing cache or graphics
        // service turns flush into nothing and the listing into an empty string followed by the
        // prompt.
        postToMainThread([] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            if (GraphicsServices* graphics = GraphicsServices::get(); graphics && cache) graphics->removeAllTextures(cache);
        });
    } else if (args.empty()) {
        postToMainThread([fd] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            GraphicsServices* graphics = GraphicsServices::get();
            const std::string info = graphics && cache ? graphics->describeTextures(cache) : std::string();
            sendFormatted(fd, "%s", info.c_str());
            sendFormatted(fd, "> ");
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

int Console::nextTouchId() {
    // Reseeds from the current time before each draw and keeps the latest id in _touchId.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    return _touchId;
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendFormatted(fd,
                      "available touch directives:\n"
                      "\ttap x y: simulate touch tap at (x,y)\n"
                      "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n");
        return;
    }
    // splitAtBlanks never returns an empty vector, so words[0] always exists. A first word other
    // than "tap" or "swipe" gets no reply.
    const std::vector<std::string> words = console::splitAtBlanks(args);
    if (words[0] == "tap") {
        Vec2 point;
        if (!console::parseTap(args, point)) {
            sendFormatted(fd, "touch: invalid arguments.\n");
            return;
        }
        const int id = nextTouchId();
        // Begin and end run in the same posted task, with the same id.
        postToMainThread([id, point] {
            touchOnView(&GLView::handleTouchesBegin, id, point.x, point.y);
            touchOnView(&GLView::handleTouchesEnd, id, point.x, point.y);
        });
    } else if (words[0] == "swipe") {
        Vec2 from;
        Vec2 to;
        if (!console::parseSwipe(args, from, to)) {
            sendFormatted(fd, "touch: invalid arguments.\n");
            return;
        }
        const int id = nextTouchId();
        // Each event is its own task, posted in order and sharing one id: "swipe 0 0 3 0" gives
        // begin at (0,0), moves at (1,0) and (2,0), and end at (3,0).
        postToMainThread([id, from] { touchOnView(&GLView::handleTouchesBegin, id, from.x, from.y); });
        for (const Vec2& point : console::swipeMoves(from, to)) {
            postToMainThread([id, point] { touchOnView(&GLView::handleTouchesMove, id, point.x, point.y); });
        }
        postToMainThread([id, to] { touchOnView(&GLView::handleTouchesEnd, id, to.x, to.y); });
    }
}

void Console::commandUpload(int fd) {
    // The name runs up to the first blank.
    std::string name;
    char c = 0;
    while (name.size() < kMaxUploadNameLength && receiveByte(fd, &c) == 1) {
        // A forbidden byte ends the upload at once, before the rest of the name is read.
        if (console::isForbiddenInUploadName(c)) {
            sendLiteralWithTerminator(fd, "upload: invalid file name!\n");
            return;
        }
        if (c == ' ') break;
        name.push_back(c);
    }
    // Only plain names: the file must land inside the upload directory.
    if (console::checkUploadName(name) != console::UploadName::Complete) {
        sendLiteralWithTerminator(fd, "upload: invalid file name!\n");
        return;
    }

    // No separator is inserted, so the upload directory has to end with one for the file to land
    // inside it.
    const std::string path = _writablePath + name;
    // The deleter closes the file on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        sendLiteralWithTerminator(fd, "can't create file!\n");
        return;
    }

    // Groups of four base64 characters, each decoded and written; a short
    // group (a newline, the end of the stream or an error) ends the upload.
    while (true) {
        unsigned char group[4];
        unsigned int filled = 0;
        while (filled < 4) {
            char byte = 0;
            if (receiveByte(fd, &byte) != 1) break;
            group[filled++] = static_cast<unsigned char>(byte);
            // A newline counts toward the group and ends it early, so a group with fewer than four
            // bytes before the newline is dropped and the upload ends.
            if (byte == '\n') break;
        }
        if (filled < 4) break;
        unsigned char* decoded = nullptr;
        const unsigned int length = base64Decode(group, 4, &decoded);
        // A group that fails to decode is skipped and reading continues. A finished upload sends
        // no reply.
        if (decoded) {
            std::fwrite(decoded, 1, length, file.get());
            std::free(decoded);
        }
    }
}

}  // namespace tessel
