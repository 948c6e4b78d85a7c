// The console's arguments come from whoever connects to it: touch and
// resolution arguments, and the name and base64 groups of an upload.
// The first byte picks what the rest feeds.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tessel/core/console.h"
#include "tessel/core/console_arguments.h"

using namespace tessel;

namespace {

// Set once by uploadConsole and removed at process exit by removeUploadDir.
std::string g_uploadDir;

void removeUploadDir() {
    std::error_code ec;
    std::filesystem::remove_all(g_uploadDir, ec);
}

Console* uploadConsole() {
    // The console and its upload directory are made on the first upload only and are reused by
    // every later input; if mkdtemp fails, the process aborts.
    static Console* console = [] {
        auto* c = new Console();
        char dir[] = "/tmp/tessel-fuzz-upload-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        g_uploadDir = dir;
        std::atexit(removeUploadDir);
        // The trailing slash matters to the containment check below: the parent of "/tmp/x/" is
        // "/tmp/x", which is also the parent of a file "/tmp/x/a".
        c->setUploadDirectory(g_uploadDir + "/");
        return c;
    }();
    return console;
}

void upload(const std::string& stream) {
    int pair[2];
    // The whole input goes in at one end, and shutting down writes gives the reader end-of-stream,
    // so commandUpload reads exactly these bytes and stops. If no pair can be made, the input is
    // skipped.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    ::send(pair[1], stream.data(), stream.size(), MSG_NOSIGNAL);
    ::shutdown(pair[1], SHUT_WR);
    Console* console = uploadConsole();
    console->commandUpload(pair[0]);
    ::close(pair[0]);
    ::close(pair[1]);
    // Whatever was written stays inside the directory and goes again.
    const std::filesystem::path dir(console->getUploadDirectory());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        // Any entry whose parent is not the upload directory itself traps. Each entry is then
        // deleted, so the next input starts from an empty directory.
        if (entry.path().parent_path() != dir.parent_path()) __builtin_trap();
        std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The first byte modulo 4 picks the parser; 3, 7, 255 and every other value leaving 3 go to
    // the upload.
    switch (data[0] % 4) {
        case 0: {
            Vec2 point;
            console::parseTap(text, point);
            break;
        }
        case 1: {
            Vec2 from;
            Vec2 to;
            if (console::parseSwipe(text, from, to)) {
                const std::vector<Vec2> moves = console::swipeMoves(from, to);
                // A parsed swipe may never expand into more moves than kMaxSwipeSteps, however far
                // apart the two points are.
                if (moves.size() > static_cast<size_t>(console::kMaxSwipeSteps)) __builtin_trap();
            }
            break;
        }
        case 2: {
            int width = 0;
            int height = 0;
            int policy = 0;
            // An accepted resolution must have a positive width and height and a policy from 0 to
            // 4; any other result traps.
            if (console::parseResolution(text, width, height, policy) &&
                (width <= 0 || height <= 0 || policy < 0 || policy > 4)) {
                __builtin_trap();
            }
            break;
        }
        default:
            upload(text);
            break;
    }
    return 0;
}
