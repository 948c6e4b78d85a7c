// The shipped screens: the shipped scene files are what the build compiles
// from their sources, and every sprite frame, image and sound the game names
// by itself exists.
#include "game_screen_fixture.h"

#include "node_lookup.h"

#include "tessel/core/file_utils.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/text_atlas.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScreenFilesTest : public GameScreenTest {
protected:
    // The game's search paths for one language folder.
    void useLanguage(const std::string& language) {
        const std::string res = sourceDir() + "res/";
        tessel::FileUtils::getInstance()->setSearchPaths({res, res + language + "/", res + "sound/", res + "Layer/",
                                                          res + "particle/", res + "tiled/"});
    }
};

TEST_F(ScreenFilesTest, ShippedScreensAreWhatTheBuildCompilesFromTheirSources) {
    std::set<std::string> sources;
    const std::string sourceFolder = sourceDir() + "tools/screens";
    DIR* dir = ::opendir(sourceFolder.c_str());
    ASSERT_NE(dir, nullptr) << sourceFolder;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            sources.insert(name.substr(0, name.size() - 4) + ".csb");
    }
    ::closedir(dir);
    for (const std::string& file : sources) {
        const std::string shipped = readFile(sourceDir() + "res/" + file);
        const std::string compiled = readFile(std::string(FLOOD_COMPILED_SCREENS) + "/" + file);
        EXPECT_FALSE(compiled.empty()) << file;
        EXPECT_TRUE(shipped == compiled) << file << ": res/ is out of date, run scripts/build-content";
    }
}

TEST_F(ScreenFilesTest, FramesImagesDataAndSoundsTheGameNamesExist) {
    tessel::SpriteFrameCache* frames = tessel::SpriteFrameCache::getInstance();
    std::vector<std::string> names = {"frame.png",    "passframe.png",   "litt_perfect.png", "litt_pass.png",
                                      "no_start.png", "big_perfect.png", "big_pass.png",     "big_fail.png",
                                      "page_1.png",   "page_2.png",      "page_3.png"};
    for (int colour = 1; colour <= 6; ++colour) names.push_back("tip_" + std::to_string(colour) + ".png");
    for (const char* language : {"cn", "en"})
        for (const char* image : {"nextPage_factor.png", "per.png", "pass.png", "fail.png"})
            names.push_back(std::string(language) + "/" + image);
    for (const std::string& name : names) EXPECT_NE(frames->getFrame(name), nullptr) << name;

    for (const char* language : {"en", "cn"}) {
        useLanguage(language);
        tessel::FileUtils* files = tessel::FileUtils::getInstance();
        std::vector<std::string> paths = {"Data/Level.json", "Data/Param.json", "allPng.plist", "viewPng.plist",
                                          "bj.mp3",          "homemusic.mp3",   "click.wav",    "miss1.mp3",
                                          "death.mp3"};
        for (int colour = 1; colour <= 6; ++colour) paths.push_back(std::to_string(colour) + ".png");
        for (const std::string& path : paths) EXPECT_TRUE(files->isFileExist(path)) << language << ": " << path;
        // Both language folders hold the same images: a name missing from
        // one would show the other language's picture.
        for (const char* image : {"title.png", "start_word.png", "zan_word.png", "more_word.png", "contact_word.png",
                                  "contact_text.png", "hint_title.png", "hint_text.png", "reset_text.png",
                                  "step_word.png", "min_word.png", "guide_1.png", "guide_2.png"}) {
            EXPECT_EQ(files->fullPathForFilename(image), sourceDir() + "res/" + language + "/" + image);
        }
    }
}

TEST_F(ScreenFilesTest, NumbersOfTheWidgetKitTakeTheGamesText) {
    tessel::ui::TextAtlas* atlas = tessel::ui::TextAtlas::create("0", "number_ink.png", 28, 44, "0");
    ASSERT_NE(atlas, nullptr);
    setNodeText(atlas, "25");
    EXPECT_EQ(getNodeText(atlas), "25");
    EXPECT_EQ(atlas->getString(), "25");
}

}  // namespace
