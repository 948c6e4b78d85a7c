// The outside services' stand-ins as the game's screens see them: coins from
// closed videos and finished hint-dialog shares, interstitials, store links
// and the screenshot that a share carries.
#include "ad_client.h"
#include "game_event.h"
#include "game_state.h"
#include "platform_bridge.h"
#include "share_client.h"
#include "share_util.h"
#include "user_data_util.h"

#include "support/headless_director.h"
#include "support/scratch_dir.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/application.h"
#include "tessel/renderer/image.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/scene.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

using tessel::testing::ScratchDir;

// A function-local static, so the store exists on first use from any test; SetUp clears it and
// captureLog appends to it.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
// A plain function so it fits setLogForwarder; each forwarded line is copied into a std::string.
void captureLog(const char* line) { logLines().push_back(line); }

// Records the links instead of handing them to the desktop.
class RecordingApplication : public tessel::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Returning true reports the link as opened although it is only recorded.
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// Fixture with a scratch data folder, captured log lines, a two-colour scene to capture and a COIN
// event counter; every test starts at 3 coins.
class PlatformBridgeTest : public tessel::test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // The old value is kept with a flag so TearDown can tell an unset variable from an empty
        // one and restore either; the variable then points at the scratch folder.
        const char* old = std::getenv("XDG_DATA_HOME");
        _oldDataHome = old ? old : "";
        _hadDataHome = old != nullptr;
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        // The UserDefault instance is dropped so the next use creates a new one after the path
        // change.
        tessel::UserDefault::destroyInstance();
        tessel::FileUtils::getInstance()->setWritablePath(dir.path());
        logLines().clear();
        tessel::setLogForwarder(&captureLog);

        scene = tessel::Scene::create();
        // Red on the left half, blue on the right: the screenshot shows both.
        auto* left = tessel::LayerColor::create(tessel::ColorRGBA(255, 0, 0, 255), kWidth / 2.0f, kHeight);
        auto* right = tessel::LayerColor::create(tessel::ColorRGBA(0, 0, 255, 255), kWidth / 2.0f, kHeight);
        right->setPosition(kWidth / 2.0f, 0);
        scene->addChild(left);
        scene->addChild(right);
        director()->runWithScene(scene);
        // One frame so the scene is running before any test captures it.
        stepFrame();

        coinEvents = 0;
        // Counts COIN events so tests can check one event per granted coin.
        coinListener = addGameEventListener(GameEvent::COIN, [this](tessel::EventCustom*) { ++coinEvents; });
        // Baseline: the tests expect 3 plus the coins granted.
        UserDataUtil::setCoin(3);
    }
    void TearDown() override {
        // The listener goes first, since its lambda captures this.
        removeGameEventListener(coinListener);
        tessel::setLogForwarder(nullptr);
        // The singletons are destroyed so the next test gets fresh clients and game state.
        AdClient::destroyInstance();
        ShareClient::destroyInstance();
        GameState::destroyInstance();
        tessel::UserDefault::destroyInstance();
        if (_hadDataHome) ::setenv("XDG_DATA_HOME", _oldDataHome.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        HeadlessDirectorTest::TearDown();
    }
    // Substring match against every captured line.
    bool logged(const std::string& text) const {
        for (const auto& line : logLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void stepSeconds(double seconds) {
        // Steps 0.1 s frames while the running sum stays below seconds; the sum carries rounding,
        // so 0.3 gives three frames but 1.0 gives eleven, as ten additions of 0.1 end just under
        // 1.0.
        for (double t = 0; t < seconds; t += 0.1) stepFrame(0.1);
    }

    ScratchDir dir;
    tessel::Scene* scene = nullptr;
    tessel::EventListenerCustom* coinListener = nullptr;
    int coinEvents = 0;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
};

TEST_F(PlatformBridgeTest, ACompletedVideoGrantsOneCoinWhenClosedAndVideosInARowEachGrantOne) {
    // A 0.5 s video: at 0.3 s no coin yet, after 0.9 s the coin and its event have come; the
    // second round expects one more of each.
    AdClient::getInstance()->setVideoSeconds(0.5f);
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(hasRewardedVideoAd());
        ASSERT_TRUE(showRewardedVideoAd());
        // One video at a time.
        EXPECT_FALSE(showRewardedVideoAd());
        stepSeconds(0.3);
        EXPECT_EQ(UserDataUtil::getCoin(), 3 + round - 1) << "still playing";
        stepSeconds(0.6);
        EXPECT_EQ(UserDataUtil::getCoin(), 3 + round);
        EXPECT_EQ(coinEvents, round);
    }
    EXPECT_TRUE(logged("completed rewarded video view at location Home Screen with reward amount 1"));
    EXPECT_TRUE(logged("didCloseRewardedVideo!"));
    EXPECT_TRUE(logged("cacheRewardedVideo true"));
}

TEST_F(PlatformBridgeTest, AVideoClosedEarlyStillGrantsItsCoinAndNoVideoGrantsNothing) {
    AdClient* client = AdClient::getInstance();
    // Cancelled after 0.2 s, the video still grants once but logs no completion.
    client->setVideoSeconds(0.2f);
    client->setOutcome(AdClient::Outcome::Cancel);
    ASSERT_TRUE(showRewardedVideoAd());
    stepSeconds(0.5);
    EXPECT_EQ(UserDataUtil::getCoin(), 4);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_FALSE(logged("completed rewarded video"));

    // With loads failing no ad is available, the show is refused and no coin comes.
    client->setOutcome(AdClient::Outcome::Fail);
    EXPECT_FALSE(hasRewardedVideoAd());
    EXPECT_FALSE(showRewardedVideoAd());
    stepSeconds(0.5);
    EXPECT_EQ(UserDataUtil::getCoin(), 4);
    EXPECT_TRUE(logged("Failed to load Rewarded Video, no ad found !"));
    EXPECT_TRUE(logged("cacheRewardedVideo false"));
}

TEST_F(PlatformBridgeTest, OnlyTheCloseReportGrantsACoin) {
    // Completion alone grants nothing; each close adds one, so two closes take 3 to 5 with two
    // events.
    onRewardedVideoCompleted();
    EXPECT_EQ(UserDataUtil::getCoin(), 3);
    EXPECT_EQ(coinEvents, 0);
    onRewardedVideoClosed();
    onRewardedVideoClosed();
    EXPECT_EQ(UserDataUtil::getCoin(), 5);
    EXPECT_EQ(coinEvents, 2);
}

TEST_F(PlatformBridgeTest, AVideoPendingWhenTheClientGoesAwayNeverCallsBack) {
    AdClient::getInstance()->setVideoSeconds(0.1f);
    ASSERT_TRUE(showRewardedVideoAd());
    // The client is destroyed before the 0.1 s video ends; half a second later the coin is
    // unchanged.
    AdClient::destroyInstance();
    stepSeconds(0.5);
    EXPECT_EQ(UserDataUtil::getCoin(), 3);
}

TEST_F(PlatformBridgeTest, InterstitialsShowOnceLoadedAndReloadAfterEachDismissal) {
    EXPECT_FALSE(showInterstitialAd()) << "nothing loaded before the launch sets the client up";
    AdClient* client = AdClient::getInstance();
    // A width of 768 puts the banner at x 224, and the log records the same frame.
    client->initBannerAdView(768);
    EXPECT_TRUE(client->hasBanner());
    EXPECT_FLOAT_EQ(client->getBannerX(), 224.0f);
    EXPECT_TRUE(logged("frame:224.0,0.0"));
    // Each interstitial shown is dismissed and the next one loaded, so a second show works too.
    EXPECT_TRUE(showInterstitialAd());
    EXPECT_TRUE(logged("interstitialDidDismissScreen"));
    EXPECT_TRUE(showInterstitialAd());

    // No fill: the next load fails, the banner stays empty.
    client->setOutcome(AdClient::Outcome::Fail);
    // After the failing load nothing is left to show, and the failure is logged.
    EXPECT_TRUE(showInterstitialAd()) << "the one already loaded";
    EXPECT_FALSE(showInterstitialAd());
    EXPECT_TRUE(logged("interstitialDidFailToReceiveAdWithError:"));
    client->initBannerAdView(320);
    EXPECT_FALSE(client->hasBanner());
    // Interstitials never change the coins.
    EXPECT_EQ(UserDataUtil::getCoin(), 3);
}

TEST_F(PlatformBridgeTest, LoadFailureLinesByErrorCode) {
    using K = AdClient::AdKind;
    // The text depends on kind and code together: code 6 is no ad for a rewarded video but no apps
    // for More Apps, and 9 is unknown for More Apps but a missing location for an interstitial.
    EXPECT_EQ(AdClient::loadFailureLine(K::Interstitial, 0), "Failed to load Interstitial, internal error !");
    EXPECT_EQ(AdClient::loadFailureLine(K::RewardedVideo, 6), "Failed to load Rewarded Video, no ad found !");
    EXPECT_EQ(AdClient::loadFailureLine(K::MoreApps, 6), "Failed to load More Apps, Apps not found !");
    EXPECT_EQ(AdClient::loadFailureLine(K::MoreApps, 9), "Failed to load More Apps, unknown error !");
    EXPECT_EQ(AdClient::loadFailureLine(K::Interstitial, 9),
              "Failed to load Interstitial, missing location parameter !");
    EXPECT_EQ(AdClient::loadFailureLine(K::RewardedVideo, 8), "Failed to load Rewarded Video, unknown error !");
}

TEST_F(PlatformBridgeTest, AFinishedHintShareGrantsOneCoinAndOthersGrantNothing) {
    ShareClient* client = ShareClient::getInstance();
    struct Case {
        ShareClient::Outcome outcome;
        bool fromHintDialog;
        int coins;
    };
    // Only a completed share from the hint dialog grants a coin; a completed result share grants
    // none.
    const Case cases[] = {
        {ShareClient::Outcome::Complete, true, 1},
        {ShareClient::Outcome::Cancel, true, 0},
        {ShareClient::Outcome::Fail, true, 0},
        {ShareClient::Outcome::Complete, false, 0},
    };
    for (const Case& c : cases) {
        // Coins and the event count are reset for each case.
        UserDataUtil::setCoin(3);
        coinEvents = 0;
        client->setOutcome(c.outcome);
        // Hint-dialog cases go through showShareWithImage with kind 1, the others through
        // showShareWithResult; both point at a file that does not exist.
        if (c.fromHintDialog) showShareWithImage(1, dir.path("missing.png"));
        else showShareWithResult(12, 2, 2, dir.path("missing.png"));
        stepFrame();
        stepFrame();
        stepFrame();
        // A failure names the outcome number and the source flag.
        EXPECT_EQ(UserDataUtil::getCoin(), 3 + c.coins) << static_cast<int>(c.outcome) << c.fromHintDialog;
        EXPECT_EQ(coinEvents, c.coins);
        // An unreadable image still opens the sheet, without an image.
        EXPECT_FALSE(client->getLastSheet().hasImage);
    }
    // The last sheet is checked for its fixed text, the five targets in this order and an empty
    // sheetText.
    EXPECT_TRUE(logged("share to sns name is wxsession"));
    const ShareClient::Sheet& sheet = client->getLastSheet();
    EXPECT_EQ(sheet.text, "逆向拼图，让图案恢复成一种颜色");
    EXPECT_EQ(sheet.targets, (std::vector<std::string>{"wxsession", "wxtimeline", "facebook", "sina", "instagram"}));
    EXPECT_TRUE(sheet.sheetText.empty());
}

TEST_F(PlatformBridgeTest, ShareTitlesLanguageAndLevelNumbers) {
    // The wording depends on the result and on the last flag; a result of 0 gives a request for
    // help instead of a result.
    EXPECT_EQ(ShareClient::resultTitle(12, 2, 2, false), "我在墨砚生第12关获得了perfect成绩，你们也来试试吧！");
    EXPECT_EQ(ShareClient::resultTitle(12, 2, 1, false), "我在墨砚生第12关获得了good成绩，你们也来试试吧！");
    EXPECT_EQ(ShareClient::resultTitle(5, 2, 1, true), "我在墨砚生第5关获得了过关成绩，你们也来试试吧！");
    EXPECT_EQ(ShareClient::resultTitle(5, 2, 2, true), "我在墨砚生第5关获得了完美成绩，你们也来试试吧！");
    EXPECT_EQ(ShareClient::resultTitle(7, 1, 0, false), "我在墨砚生第7关遇到了难题，有人能帮忙解决吗？");
    // Matching ignores case but needs the whole string, so a region suffix such as -CN fails.
    EXPECT_TRUE(ShareClient::isChineseLanguage("zh-hans"));
    EXPECT_TRUE(ShareClient::isChineseLanguage("ZH-HANT"));
    EXPECT_FALSE(ShareClient::isChineseLanguage("zh-Hans-CN"));
    EXPECT_FALSE(ShareClient::isChineseLanguage("en"));
    EXPECT_EQ(shareLevelNumber(2, 3), 12);
    EXPECT_EQ(shareLevelNumber(1, 1), 1);

    ShareClient* client = ShareClient::getInstance();
    client->setChinese(false);
    // The tip text follows the language flag set on the client.
    showShareTip();
    EXPECT_EQ(client->getShownTip(), "saving screenshot...");
    // stepSeconds(1.0) runs 1.1 s, so the tip is still shown; after 2.2 s it is gone.
    stepSeconds(1.0);
    EXPECT_FALSE(client->getShownTip().empty());
    stepSeconds(1.0);
    EXPECT_TRUE(client->getShownTip().empty()) << "the tip lasts 1.5 s";
    client->setChinese(true);
    showShareTip();
    EXPECT_EQ(client->getShownTip(), "正在保存图片，请稍后...");
}

TEST_F(PlatformBridgeTest, TheScreenshotIsCompleteWhenTheShareReadsIt) {
    std::vector<std::string> heard;
    size_t bytesOnCallback = 0;
    // The callback reads the file at the moment it is called, so a partly written file would show
    // as too few bytes.
    ShareUtil::saveShareImage(scene, [&](const std::string& path) {
        heard.push_back(path);
        bytesOnCallback = ScratchDir::read(path).size();
        showShareWithImage(GameSettings::getInstance()->getShareKind(), path);
    });
    stepFrame();
    EXPECT_TRUE(heard.empty()) << "the file is written in this frame; the call comes a frame later";
    stepFrame();
    // Exactly one call, with the fixed share file name in the writable path.
    ASSERT_EQ(heard, std::vector<std::string>{dir.path("duzirerer_share.png")});
    EXPECT_GT(bytesOnCallback, 0u);
    const ShareClient::Sheet& sheet = ShareClient::getInstance()->getLastSheet();
    EXPECT_TRUE(sheet.hasImage);
    EXPECT_EQ(sheet.imageBytes, bytesOnCallback);

    auto* image = new tessel::Image();
    ASSERT_TRUE(image->initFromFile(heard.front()));
    EXPECT_EQ(image->getWidth(), kWidth);
    EXPECT_EQ(image->getHeight(), kHeight);
    // Pixels take 4 bytes each, so these offsets are row 10 at columns 4 and kWidth - 4; byte 0 is
    // red and byte 2 blue.
    const unsigned char* left = image->getData() + (10 * kWidth + 4) * 4;
    const unsigned char* right = image->getData() + (10 * kWidth + kWidth - 4) * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    // Released through its reference count rather than deleted.
    image->release();

    // Two more frames deliver the share's outcome; the coin shows the kind read from GameSettings
    // is treated as the hint share.
    stepFrame();
    stepFrame();
    EXPECT_EQ(UserDataUtil::getCoin(), 4) << "the finished hint share";
}

// Files may grow to `bytes` while it lives: writes past that fail, even for
// a user whom no folder's permissions stop.
class FileSizeLimit {
public:
    // The old limit and SIGXFSZ handler are kept; ignoring the signal makes an oversized write
    // fail with an error instead of ending the process, and only the soft limit is changed.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_old);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and then the handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }
    // Not copyable, so the limit is restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(PlatformBridgeTest, AScreenshotThatCouldNotBeWrittenIsNotShared) {
    std::vector<std::string> heard;
    auto share = [&heard](const std::string& path) {
        heard.push_back(path);
        showShareWithImage(GameSettings::getInstance()->getShareKind(), path);
    };
    // The ordinary share first: its picture stays behind as an older file.
    ShareUtil::saveShareImage(scene, share);
    stepFrame();
    stepFrame();
    ASSERT_EQ(heard, std::vector<std::string>{dir.path("duzirerer_share.png")});
    EXPECT_TRUE(ShareClient::getInstance()->getLastSheet().hasImage);
    const std::string older = ScratchDir::read(dir.path("duzirerer_share.png"));
    ASSERT_FALSE(older.empty());

    heard.clear();
    {
        // 16 bytes is far too small for the image, so the write in the next frame fails.
        FileSizeLimit limit(16);
        ShareUtil::saveShareImage(scene, share);
        stepFrame();  // the frame whose render fails to write it
    }
    // The limit is already lifted again for the callback's frame.
    stepFrame();
    // The callback still comes, with an empty path.
    EXPECT_EQ(heard, std::vector<std::string>{""});
    const ShareClient::Sheet& sheet = ShareClient::getInstance()->getLastSheet();
    EXPECT_FALSE(sheet.hasImage) << "the older picture is not shared for the new one";
    EXPECT_EQ(sheet.imageBytes, 0u);
    // The failed write leaves the older file on disk as it was.
    EXPECT_EQ(ScratchDir::read(dir.path("duzirerer_share.png")), older);
}

TEST_F(PlatformBridgeTest, ScreenshotNamesCallsAndTargets) {
    std::vector<std::string> heard;
    auto record = [&heard](const std::string& path) { heard.push_back(path); };
    // Upper-case PNG, jpeg and a name without extension produce neither a file nor a callback.
    for (const char* name : {"shot.PNG", "shot.jpeg", "noextension"}) ShareUtil::saveScreenshot(scene, name, record);
    stepFrame();
    stepFrame();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(ScratchDir::read(dir.path("shot.PNG")).empty());
    EXPECT_TRUE(ScratchDir::read(dir.path("shot.jpeg")).empty());

    // Two captures in one frame: both files, only the first call's callback.
    ShareUtil::saveScreenshot(scene, "a.b.png", record);
    ShareUtil::saveScreenshot(scene, "second.jpg", [&heard](const std::string&) { heard.push_back("second"); });
    stepFrame();
    stepFrame();
    stepFrame();
    EXPECT_EQ(heard, std::vector<std::string>{dir.path("a.b.png")});
    const std::string png = ScratchDir::read(dir.path("a.b.png"));
    const std::string jpeg = ScratchDir::read(dir.path("second.jpg"));
    ASSERT_GE(png.size(), 8u);
    // Bytes 1 to 3 of a PNG signature are the letters PNG, and a JPEG file starts with byte 0xFF.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);

    // A target cleaned up before the call: no callback.
    heard.clear();
    auto* target = tessel::Node::create();
    scene->addChild(target);
    ShareUtil::saveShareImage(target, record);
    // The target leaves the scene before the capture frame runs.
    target->removeFromParent();
    stepFrame();
    stepFrame();
    stepFrame();
    EXPECT_TRUE(heard.empty());
}

TEST_F(PlatformBridgeTest, StoreButtonsOpenTheirPagesOnceEach) {
    RecordingApplication application;
    openRatePage();
    ASSERT_EQ(application.opened.size(), 1u);
    // The rate page link is https and carries this query; the more-games link uses the itms-apps
    // scheme.
    EXPECT_NE(application.opened[0].find("l=zh&ls=1&mt=8"), std::string::npos);
    EXPECT_EQ(application.opened[0].rfind("https://", 0), 0u);
    openMoreGamesPage();
    ASSERT_EQ(application.opened.size(), 2u);
    EXPECT_EQ(application.opened[1].rfind("itms-apps://", 0), 0u);

    ::setenv("FLOOD_RATE_PAGE_URL", "https://example.org/rate", 1);
    // While FLOOD_RATE_PAGE_URL is set, its value replaces the rate page link.
    openRatePage();
    ::unsetenv("FLOOD_RATE_PAGE_URL");
    EXPECT_EQ(application.opened.back(), "https://example.org/rate");
}

}  // namespace
