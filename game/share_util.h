// Screenshots for shares: the running scene drawn into a render texture and
// saved in the writable directory.
#pragma once

#include <functional>
#include <string>

namespace tessel {
class Ref;
}

class ShareUtil {
public:
    // The file every share uses, replaced by the next one.
    static constexpr const char* kShareImageName = "duzirerer_share.png";

    using Callback = std::function<void(const std::string& fullPath)>;

    // Captures the running scene into the file (".png" or ".jpg", exactly)
    // and calls back two frames later, after the frame that wrote it, with
    // its full path, or with an empty path when it could not be written. The
    // target owns the call: cleaned up before then, no callback. Any other
    // name does nothing at all.
    static void saveScreenshot(tessel::Ref* target, const std::string& fileName, const Callback& callback);
    static void saveShareImage(tessel::Ref* target, const Callback& callback);
};
