// The platform side of the launch: the outside clients start, in order and
// with the identifiers of the client settings, before the engine's view is
// made, and the banner joins the view before the director has it.
#include "ad_client.h"
#include "analytics_client.h"
#include "app_controller.h"
#include "app_delegate.h"
#include "share_client.h"

#include <gtest/gtest.h>

#include "support/gl_fixture.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/log.h"
#include "tessel/platform/linux/device_profile.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
void captureLog(const char* line) { logLines().push_back(line); }

// What the launch had done when each step of the controller came.
class RecordingController : public AppController {
public:
    void applicationWillCreateView() override {
        depthBitsBeforeClients = tessel::GLView::getGLContextAttrs().depthBits;
        AppController::applicationWillCreateView();
    }
    void applicationDidCreateView(tessel::GLViewImpl* view) override {
        viewMade = view != nullptr;
        // The driver's libraries stay loaded, so that the leak check can
        // still name their own leftovers.
        if (view) tessel::test::pinGLDriverLibraries();
        depthBitsAtView = tessel::GLView::getGLContextAttrs().depthBits;
        bannerBeforeView = AdClient::getInstance()->hasBanner();
        AppController::applicationDidCreateView(view);
    }
    int depthBitsBeforeClients = -1;
    int depthBitsAtView = -1;
    bool viewMade = false;
    bool bannerBeforeView = true;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        tessel::GLView::setGLContextAttrs(tessel::GLContextAttributes());
        ::setenv("FLOOD_VIDEO_APP_ID", "video-id", 1);
        ::setenv("FLOOD_WECHAT_APP_ID", "0123456789abcdef", 1);
        ::setenv("FLOOD_ANALYTICS_CHANNEL_ID", "7", 1);
        logLines().clear();
        tessel::setLogForwarder(&captureLog);
    }
    void TearDown() override {
        tessel::setLogForwarder(nullptr);
        ::unsetenv("FLOOD_VIDEO_APP_ID");
        ::unsetenv("FLOOD_WECHAT_APP_ID");
        ::unsetenv("FLOOD_ANALYTICS_CHANNEL_ID");
        AdClient::destroyInstance();
        ShareClient::destroyInstance();
        AnalyticsClient::destroyInstance();
        tessel::GLView::setGLContextAttrs(tessel::GLContextAttributes());
        tessel::GLViewImpl::resetSurfaceFormats();
        tessel::GLStateCache::reset();
        tessel::DeviceProfile::setCurrent(tessel::DeviceProfile::pad());
        tessel::test::restoreDirectorDefaults();
    }
    // The index of the first line from `from` on that starts with `text`, or -1.
    static int lineAfter(int from, const std::string& text) {
        for (size_t i = static_cast<size_t>(from); i < logLines().size(); ++i)
            if (logLines()[i].compare(0, text.size(), text) == 0) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(LaunchTest, ClientsStartInOrderBeforeTheViewAndTheBannerJoinsItBeforeTheDirector) {
    AppDelegate app;
    RecordingController controller;
    std::vector<std::string> args = {"flood", "--headless", "--frames", "1", "--profile", "tall-phone"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(app.run(static_cast<int>(args.size()), argv.data(), &controller), 0);

    // The clients came before the GL context attributes, the banner after them.
    EXPECT_EQ(controller.depthBitsBeforeClients, tessel::GLContextAttributes().depthBits);
    EXPECT_EQ(controller.depthBitsAtView, 24);
    EXPECT_TRUE(controller.viewMade);
    EXPECT_FALSE(controller.bannerBeforeView);

    int at = 0;
    for (const char* step : {"rewarded video client started", "didCacheRewardedVideo", "sharing client started",
                             "sharing client: Instagram connected", "sharing client: WeChat connected",
                             "sharing client: Sina Weibo connected", "analytics client started",
                             "frame:215.0,0.0", "Received ad"}) {
        const int found = lineAfter(at, step);
        EXPECT_GE(found, 0) << step << " missing or out of order";
        if (found >= 0) at = found + 1;
    }

    // The identifiers are the settings' ones, and none of them is logged.
    AdClient* ads = AdClient::getInstance();
    EXPECT_TRUE(ads->hasBanner());
    EXPECT_FLOAT_EQ(ads->getBannerX(), 215.0f);
    EXPECT_EQ(ads->getRewardedVideoAppId(), "video-id");
    EXPECT_EQ(ads->getRewardedVideoAppSignature(), "a9c04e7d1b2f8e6350c7d9a2e4b81f06c3d75e92");
    const ShareClient::Setup& share = ShareClient::getInstance()->getSetup();
    EXPECT_EQ(share.appKey, "7b3e0d41a8f9c26e15d0b7a3");
    EXPECT_TRUE(share.logging);
    EXPECT_TRUE(share.instagram);
    EXPECT_FALSE(share.instagramScalesImages);
    EXPECT_EQ(share.instagramMarginColor, "#000000");
    EXPECT_EQ(share.wechatAppId, "wx0123456789abcdef");
    EXPECT_EQ(share.wechatAppSecret, "e07a1c9b4d2f63a8905bc7e1d4f26a38");
    EXPECT_NE(share.wechatLink.find("itunes.apple.com/app/"), std::string::npos);
    EXPECT_NE(share.sinaWeiboRedirect.find("/sina2/callback"), std::string::npos);
    EXPECT_EQ(AnalyticsClient::getInstance()->getAppId(), "A3C91E07B4D28F65C0E7A19B3D54F2E8");
    EXPECT_EQ(AnalyticsClient::getInstance()->getChannelId(), "7");
    for (const std::string& line : logLines()) {
        for (const char* secret : {"video-id", "a9c04e7d", "7b3e0d41", "e07a1c9b", "A3C91E07", "0123456789abcdef"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

}  // namespace
