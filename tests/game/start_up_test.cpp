// Start-up: the first scene, the deferred start about one second later in
// its order, the search paths by language and the random seed.
#include "game_screen_fixture.h"

#include "app_delegate.h"
#include "data_util.h"
#include "game_state.h"
#include "main_layer.h"
#include "main_scene.h"
#include "start_up_preload.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite_frame_cache.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets one environment variable for the test's length.
class ScopedEnv {
public:
    // The old value is copied and whether one existed is recorded, so the destructor can restore
    // the variable or unset it. The name is copied too, so the caller's string need not outlive
    // this object.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        if (old) _old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_had) ::setenv(_name.c_str(), _old.c_str(), 1);
        else ::unsetenv(_name.c_str());
    }

private:
    std::string _name, _old;
    bool _had = false;
};

// Uses `TESSEL_SOURCE_DIR` with a trailing slash, or "./" when it is unset. The result is used as
// the resource root.
std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

// Returns the first direct child of the scene that is a `T`. Only direct children are searched,
// and a null scene gives null.
template <class T>
T* runningChild(tessel::Scene* scene) {
    if (!scene) return nullptr;
    for (tessel::Node* child : scene->getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

using StartUpTest = GameScreenTest;

// Index 1 of the search paths holds the language folder: "res/en", or "res/cn" when asked for.
// Each Chinese form, with or without a region, maps to "cn" and every other locale to "en". The
// language check uses find rather than equality because installed paths carry a trailing slash, as
// the "res/" front in the deferred-start test shows.
TEST_F(StartUpTest, SearchPathsAndLanguageFollowTheLocale) {
    EXPECT_EQ(gameSearchPaths(false),
              (std::vector<std::string>{"res", "res/en", "res/sound", "res/Layer", "res/particle", "res/tiled"}));
    EXPECT_EQ(gameSearchPaths(true)[1], "res/cn");
    AppDelegate app;
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"zh-Hans", "cn"}, {"zh-Hant", "cn"}, {"zh_CN.UTF-8", "cn"}, {"zh-Hans-CN", "cn"},
                 {"en-GB", "en"},   {"fr", "en"},      {"ja_JP.UTF-8", "en"}};
    for (const auto& c : cases) {
        ScopedEnv language("LANGUAGE", c.locale);
        setupSearchPaths();
        EXPECT_STREQ(GameSettings::getInstance()->getLanguage(), c.language) << c.locale;
        const std::vector<std::string>& paths = tessel::FileUtils::getInstance()->getSearchPaths();
        // Guards the `paths[1]` read below.
        ASSERT_GE(paths.size(), 6u);
        EXPECT_NE(paths[1].find(std::string("res/") + c.language), std::string::npos) << c.locale;
    }
}

// The seed is seconds × 1,000,000 + microseconds, kept to 32 bits. 4294 and 967295 give
// 4294967295, the largest value. 4295 and 0 give 4295000000 − 4294967296 = 32704.
TEST_F(StartUpTest, RandomSeedWrapsInThirtyTwoBits) {
    EXPECT_EQ(randomSeedOf(0, 5), 5u);
    EXPECT_EQ(randomSeedOf(4294, 967295), 4294967295u);
    EXPECT_EQ(randomSeedOf(4295, 0), static_cast<unsigned int>(4295000000ull - 4294967296ull));
    EXPECT_EQ(randomSeedOf(1765000000, 123456),
              static_cast<unsigned int>((1765000000ull * 1000000ull + 123456ull) & 0xffffffffull));
}

// The resource root is set to the source tree. The sheet's frames and `DataUtil` are dropped so
// that their presence later proves the deferred start loaded them.
TEST_F(StartUpTest, DeferredStartRunsOnceAboutASecondAfterTheFirstScene) {
    auto* files = dynamic_cast<tessel::FileUtilsLinux*>(tessel::FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    files->setResourceRoot(sourceDir());
    tessel::SpriteFrameCache::getInstance()->removeFramesOfPlist("allPng.plist");
    DataUtil::destroyInstance();
    ScopedEnv language("LANGUAGE", "en");
    AppDelegate app;
    app.initGLContextAttrs();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tessel::Director* director = tessel::Director::getInstance();
    // The first frame puts the first scene in place. At 0.9 s it is still the `HelloWorld` scene;
    // at 1.1 s plus a frame it is `MainScene`. Two more seconds keep the same `MainScene`, so the
    // deferred start ran only once.
    stepFrame();
    ASSERT_TRUE(runningChild<HelloWorld>(director->getRunningScene()));
    EXPECT_EQ(tessel::SpriteFrameCache::getInstance()->getFrame("big_pass.png"), nullptr);
    advance(0.9);
    EXPECT_TRUE(runningChild<HelloWorld>(director->getRunningScene()));
    advance(0.2);
    stepFrame();
    ASSERT_TRUE(runningChild<MainScene>(director->getRunningScene()));
    EXPECT_NE(tessel::SpriteFrameCache::getInstance()->getFrame("big_pass.png"), nullptr);
    EXPECT_NE(DataUtil::getInstance()->getLevel(1, 1), nullptr);
    EXPECT_STREQ(GameSettings::getInstance()->getLanguage(), "en");
    EXPECT_EQ(tessel::FileUtils::getInstance()->getSearchPaths().front(), "res/");
    MainScene* main = runningChild<MainScene>(director->getRunningScene());
    advance(2.0);
    EXPECT_EQ(runningChild<MainScene>(director->getRunningScene()), main);

    // The background pauses only the frames; the scene stays as it was.
    auto* frames = dynamic_cast<tessel::DisplayLinkDirector*>(director);
    ASSERT_NE(frames, nullptr);
    app.applicationDidEnterBackground();
    EXPECT_FALSE(frames->isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(frames->isAnimating());
    EXPECT_EQ(runningChild<MainScene>(director->getRunningScene()), main);
    EXPECT_EQ(main->getCurrentScreen(), static_cast<tessel::Node*>(main->getStartScreen()));
}

// While the deferred start waits, frames show the screens' background colour
// (not black), and the images it will need arrive in the texture cache.
TEST_F(StartUpTest, WhileWaitingTheWindowShowsTheBackgroundColourAndImagesLoad) {
    auto* files = dynamic_cast<tessel::FileUtilsLinux*>(tessel::FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    files->setResourceRoot(sourceDir());
    tessel::FileUtils::getInstance()->setSearchPaths({});
    ScopedEnv language("LANGUAGE", "en");
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    tessel::Director* director = tessel::Director::getInstance();
    stepFrame();
    const std::vector<uint8_t> pixels = readPixels();
    ASSERT_GE(pixels.size(), 4u);
    // Samples the first, middle and last pixel. `size / 2 / 4 * 4` rounds the middle down to a
    // pixel's first byte: 800 bytes gives byte 400, which is pixel 100. A tolerance of 1 allows
    // rounding on the 0–255 scale.
    for (size_t i : {size_t{0}, pixels.size() / 2 / 4 * 4, pixels.size() - 4})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixels[i + c], kWaitingColour[c] * 255.0f, 1.0f) << "pixel " << i / 4 << ", channel " << c;

    const std::vector<std::string> images = startUpImages();
    // At least 58 images: four, plus one for each of 54 level pictures.
    ASSERT_GE(images.size(), 4u + 54u) << "the sheets, the background, the tiles and every level's picture";
    tessel::TextureCache* cache = director->getTextureCache();
    auto allCached = [&] {
        for (const std::string& image : images)
            if (!cache->findTexture(image)) return false;
        return true;
    };
    // Frames that take no time: the deferred start stays ahead. The loader
    // decodes meanwhile; a busy machine may need a minute.
    for (int frame = 0; frame < 60000 && !allCached(); ++frame) {
        stepFrame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(allCached());
    EXPECT_TRUE(runningChild<HelloWorld>(director->getRunningScene()));
}

}  // namespace
