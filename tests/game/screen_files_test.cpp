// The shipped screens: every scene file loads through the scene loader with
// the nodes the game looks up by name and kind, every image a scene file
// names resolves in both languages, the shipped files are what the build
// compiles from their sources, and every sprite frame, image and sound the
// game names by itself exists.
#include "game_screen_fixture.h"

#include "node_lookup.h"

#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/text_atlas.h"

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The kinds a lookup can demand. Each maps to one dynamic_cast in isKind, and Node asks only that
// the path leads to some node.
enum class Kind { Node, Sprite, Layout, Button, TextAtlas, PageView, ListView };

// One expectation: in the named scene file, the node reached by following the path exists and has
// the given kind. Every entry for the same file is checked against a single loaded tree.
struct Lookup {
    const char* file;
    const char* path;  // names from the file's root, separated by "/"
    Kind kind;
};

// What the screens, the board, its dialogs and the level list look up.
const Lookup kLookups[] = {
    {"BgLayer.csb", "bg", Kind::Sprite},

    {"StartLayer.csb", "bg", Kind::Node},
    {"StartLayer.csb", "bg/font_2", Kind::Node},
    {"StartLayer.csb", "bg/btn_start", Kind::Button},
    {"StartLayer.csb", "bg/btn_zan", Kind::Button},
    {"StartLayer.csb", "bg/btn_contace", Kind::Button},
    {"StartLayer.csb", "bg/btn_more", Kind::Button},
    {"StartLayer.csb", "btn_zan_word", Kind::Node},
    {"StartLayer.csb", "btn_more_word", Kind::Node},
    {"ContactLayer.csb", "view", Kind::Node},
    {"ContactLayer.csb", "view/btn_close", Kind::Button},

    {"TiledLayer.csb", "bg", Kind::Sprite},
    {"TiledLayer.csb", "bg/map", Kind::Layout},
    {"TiledLayer.csb", "bg/btn", Kind::Layout},
    {"TiledLayer.csb", "bg/btn/btn_1", Kind::Button},
    {"TiledLayer.csb", "bg/btn/btn_2", Kind::Button},
    {"TiledLayer.csb", "bg/btn/btn_3", Kind::Button},
    {"TiledLayer.csb", "bg/btn/btn_4", Kind::Button},
    {"TiledLayer.csb", "bg/btn/btn_5", Kind::Button},
    {"TiledLayer.csb", "bg/btn/btn_6", Kind::Button},
    {"TiledLayer.csb", "bg/btn/frame", Kind::Sprite},
    {"TiledLayer.csb", "bg/btn/frame/passStep", Kind::TextAtlas},
    {"TiledLayer.csb", "bg/btn/step", Kind::TextAtlas},
    {"TiledLayer.csb", "bg/btn/lucency", Kind::Layout},
    {"TiledLayer.csb", "bg/btn/lucency/btn_main", Kind::Button},
    {"TiledLayer.csb", "bg/btn/lucency/btn_tips", Kind::Button},
    {"TiledLayer.csb", "bg/btn/lucency/btn_tips/btn_tips_num", Kind::TextAtlas},
    {"TiledLayer.csb", "bg/btn/lucency/btn_restart", Kind::Button},
    {"TipsNode.csb", "step", Kind::TextAtlas},
    {"TipsNode.csb", "tips", Kind::Sprite},

    {"LevelLayer.csb", "page", Kind::Layout},
    {"LevelLayer.csb", "page/pageView", Kind::PageView},
    {"LevelLayer.csb", "list", Kind::Layout},
    {"LevelLayer.csb", "list/listView", Kind::ListView},
    {"LevelLayer.csb", "listPage", Kind::Layout},
    {"LevelLayer.csb", "listPage/page", Kind::TextAtlas},
    {"LevelLayer.csb", "listPage/page2", Kind::TextAtlas},
    {"LevelLayer.csb", "listPage/page3", Kind::TextAtlas},
    {"LevelLayer.csb", "btn_main", Kind::Button},
    {"LevelNode.csb", "tiled", Kind::Layout},
    {"LevelNode.csb", "status", Kind::Sprite},

    {"ResutlLayer.csb", "bg", Kind::Sprite},
    {"ResutlLayer.csb", "bg/btn_close", Kind::Button},
    {"ResutlLayer.csb", "bg/step", Kind::TextAtlas},
    {"ResutlLayer.csb", "bg/pass", Kind::TextAtlas},
    {"ResutlLayer.csb", "bg/btn_next", Kind::Button},
    {"ResutlLayer.csb", "bg/btn_help", Kind::Button},
    {"ResutlLayer.csb", "bg/btn_strut", Kind::Button},
    {"ResutlLayer.csb", "bg/btn_again", Kind::Button},
    {"ResutlLayer.csb", "bg/status", Kind::Sprite},
    {"TipsLayer.csb", "bg", Kind::Node},
    {"TipsLayer.csb", "bg/btn_close", Kind::Button},
    {"TipsLayer.csb", "bg/btn_video", Kind::Button},
    {"TipsLayer.csb", "bg/btn_share", Kind::Button},
    {"ResetLayer.csb", "bg", Kind::Node},
    {"ResetLayer.csb", "bg/btn_reset", Kind::Button},
    {"ResetLayer.csb", "bg/btn_cancel", Kind::Button},
    {"GuideLayer.csb", "guide_1", Kind::Layout},
    {"GuideLayer.csb", "guide_2", Kind::Layout},
    {"GuideLayer.csb", "guide_2/guide_2_word", Kind::Sprite},
};

// The scene files that the load, sprite-size and source tests walk. Every file named in kLookups
// is listed here, and a lookup whose file were absent would be skipped by the file filter, never
// failed.
const char* const kScreenFiles[] = {"BgLayer.csb",    "StartLayer.csb",  "ContactLayer.csb", "TiledLayer.csb",
                                    "TipsNode.csb",   "LevelLayer.csb",  "LevelNode.csb",    "ResutlLayer.csb",
                                    "TipsLayer.csb",  "ResetLayer.csb",  "GuideLayer.csb"};

// The source tree's root with a trailing slash, taken from TESSEL_SOURCE_DIR. Without it, paths
// are relative to the working directory, so "res/x" becomes "./res/x".
std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

// Reads the whole file as bytes; binary mode keeps line endings untranslated, so the
// shipped-against-compiled comparison is exact. A file that cannot be opened yields an empty
// string rather than an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when the node is non-null and of the kind. A dynamic_cast of a null pointer gives
// null, so every case is false for a path that did not resolve. The final return is reached only
// by a value outside the enumerators.
bool isKind(tessel::Node* node, Kind kind) {
    switch (kind) {
    case Kind::Node: return node != nullptr;
    case Kind::Sprite: return dynamic_cast<tessel::Sprite*>(node) != nullptr;
    case Kind::Layout: return dynamic_cast<tessel::ui::Layout*>(node) != nullptr;
    case Kind::Button: return dynamic_cast<tessel::ui::Button*>(node) != nullptr;
    case Kind::TextAtlas: return dynamic_cast<tessel::ui::TextAtlas*>(node) != nullptr;
    case Kind::PageView: return dynamic_cast<tessel::ui::PageView*>(node) != nullptr;
    case Kind::ListView: return dynamic_cast<tessel::ui::ListView*>(node) != nullptr;
    }
    return false;
}

// Walks the path one name at a time with getChildByName: "bg/btn/btn_1" asks the root for "bg",
// that node for "btn", then that node for "btn_1". The walk stops at the first name not found and
// returns null. An empty path returns the root itself.
tessel::Node* findPath(tessel::Node* root, const std::string& path) {
    std::stringstream names(path);
    std::string name;
    tessel::Node* node = root;
    while (node && std::getline(names, name, '/')) node = node->getChildByName(name);
    return node;
}

// Paths of the nodes under `node` that show a missing-resource label.
void collectMissing(tessel::Node* node, const std::string& path, std::vector<std::string>& out) {
    // A non-empty text means the loader put a missing-resource label on this node. The recursion
    // visits every descendant, and each reported path is the root's name followed by the child
    // names, joined by "/".
    const std::string missing = studio::getMissingResourceText(node);
    if (!missing.empty()) out.push_back(path + ": " + missing);
    for (tessel::Node* child : node->getChildren()) collectMissing(child, path + "/" + child->getName(), out);
}

// Each test must call useLanguage before loading a scene file, so that file and image names
// resolve through one language's folder.
class ScreenFilesTest : public GameScreenTest {
protected:
    // The game's search paths for one language folder.
    void useLanguage(const std::string& language) {
        // Each call sets the whole list. Switching from en to cn therefore leaves no en folder
        // behind, and the localized-image check can expect the current language's folder to
        // answer.
        const std::string res = sourceDir() + "res/";
        tessel::FileUtils::getInstance()->setSearchPaths({res, res + language + "/", res + "sound/", res + "Layer/",
                                                          res + "particle/", res + "tiled/"});
    }
};

// For each language and each screen file, the test checks every lookup for that file and makes
// each TextAtlas round-trip a number. It then scans the whole tree for missing-resource labels. An
// ASSERT failure ends the whole test, so one missing node hides the results for later files and
// languages.
TEST_F(ScreenFilesTest, EveryScreenHasTheNodesTheGameLooksUpAndEveryImageItNames) {
    for (const char* language : {"en", "cn"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        for (const char* file : kScreenFiles) {
            SCOPED_TRACE(file);
            tessel::Node* root = tessel::CSLoader::createNodeFromFile(file);
            ASSERT_NE(root, nullptr);
            for (const Lookup& lookup : kLookups) {
                if (std::string(lookup.file) != file) continue;
                tessel::Node* node = findPath(root, lookup.path);
                ASSERT_NE(node, nullptr) << lookup.path;
                EXPECT_TRUE(isKind(node, lookup.kind)) << lookup.path;
                if (lookup.kind == Kind::TextAtlas) {
                    // The game writes and reads its numbers through these.
                    setNodeText(node, "25");
                    EXPECT_EQ(getNodeText(node), "25") << lookup.path;
                }
            }
            std::vector<std::string> missing;
            collectMissing(root, root->getName(), missing);
            EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
        }
    }
}

// A sprite draws its image at the image's own size from its lower left
// corner; a box of another size in the scene file puts the image off the
// place the file meant (smaller, lower and left of a centred anchor).
void collectMisfitSprites(tessel::Node* node, const std::string& path, std::vector<std::string>& out) {
    // Nodes that are not sprites, and sprites with no texture, are not measured, but their
    // children are still visited.
    auto* sprite = dynamic_cast<tessel::Sprite*>(node);
    // The board's root sprite shows nothing; its box only places its panels.
    const bool placesOnly = path == "TiledLayer/bg";
    // The exemption matches one exact path, the root's "bg" child in the board's file; a sprite
    // called bg in any other file is still checked.
    if (sprite && sprite->getTexture() && !placesOnly) {
        const tessel::Size image = sprite->getTextureRect().size;
        const tessel::Size box = sprite->getContentSize();
        // Half a point of tolerance absorbs float rounding: a 100 x 50 box passes with a 100.3 x
        // 50 image and fails with a 101 x 50 one.
        if (std::abs(image.width - box.width) > 0.5f || std::abs(image.height - box.height) > 0.5f)
            out.push_back(path + ": box " + std::to_string(box.width) + " x " + std::to_string(box.height) +
                          ", image " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    for (tessel::Node* child : node->getChildren())
        collectMisfitSprites(child, path + "/" + child->getName(), out);
}

// Runs in both languages, since each language's search paths can resolve a sprite's image from a
// different folder. Misfits are gathered per file, so one failure message lists all of them.
TEST_F(ScreenFilesTest, EverySpriteIsSizedAsItsImage) {
    for (const char* language : {"en", "cn"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        for (const char* file : kScreenFiles) {
            tessel::Node* root = tessel::CSLoader::createNodeFromFile(file);
            ASSERT_NE(root, nullptr) << file;
            std::vector<std::string> misfits;
            collectMisfitSprites(root, root->getName(), misfits);
            EXPECT_TRUE(misfits.empty()) << ::testing::PrintToString(misfits);
        }
    }
}

// The result dialog's two words head one row of numbers: one size of type.
TEST_F(ScreenFilesTest, ResultDialogWordsAreOneSize) {
    // The language is streamed into each message instead of traced. The two words are compared by
    // drawn height, content height times vertical scale: a word 40 high at scale 0.5 matches one
    // 20 high at scale 1.
    for (const char* language : {"en", "cn"}) {
        useLanguage(language);
        tessel::Node* root = tessel::CSLoader::createNodeFromFile("ResutlLayer.csb");
        ASSERT_NE(root, nullptr);
        tessel::Node* steps = findPath(root, "bg/step_word");
        tessel::Node* goal = findPath(root, "bg/min_word");
        // Both nodes must be found before they are dereferenced below; the ASSERT stops the test
        // if either is null.
        ASSERT_TRUE(steps && goal) << language;
        EXPECT_FLOAT_EQ(steps->getContentSize().height * steps->getScaleY(),
                        goal->getContentSize().height * goal->getScaleY())
            << language;
    }
}

TEST_F(ScreenFilesTest, ShippedScreensAreWhatTheBuildCompilesFromTheirSources) {
    std::set<std::string> sources;
    const std::string sourceFolder = sourceDir() + "tools/screens";
    DIR* dir = ::opendir(sourceFolder.c_str());
    ASSERT_NE(dir, nullptr) << sourceFolder;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Requiring more than four characters keeps a bare ".xml" out and keeps the start position
        // given to compare from going below zero; "." and ".." fail it too.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            sources.insert(name.substr(0, name.size() - 4) + ".csb");
    }
    ::closedir(dir);
    for (const char* file : kScreenFiles) EXPECT_EQ(sources.count(file), 1u) << file << " has no source";
    // Sources missing from kScreenFiles are compared as well, so every compiled screen must be
    // shipped up to date, not just the listed ones.
    for (const std::string& file : sources) {
        const std::string shipped = readFile(sourceDir() + "res/" + file);
        const std::string compiled = readFile(std::string(FLOOD_COMPILED_SCREENS) + "/" + file);
        EXPECT_FALSE(compiled.empty()) << file;
        EXPECT_TRUE(shipped == compiled) << file << ": res/ is out of date, run scripts/build-content";
    }
}

// The test has two halves. Sprite frames are looked up by name in the frame cache, with no search
// path involved. Data, plist, sound and image files are then resolved once per language through
// the search paths.
TEST_F(ScreenFilesTest, FramesImagesDataAndSoundsTheGameNamesExist) {
    tessel::SpriteFrameCache* frames = tessel::SpriteFrameCache::getInstance();
    std::vector<std::string> names = {"frame.png",    "passframe.png",   "litt_perfect.png", "litt_pass.png",
                                      "no_start.png", "big_perfect.png", "big_pass.png",     "big_fail.png",
                                      "page_1.png",   "page_2.png",      "page_3.png"};
    // Six colour hint frames, tip_1.png to tip_6.png, one for each of the board's colour buttons
    // btn_1 to btn_6.
    for (int colour = 1; colour <= 6; ++colour) names.push_back("tip_" + std::to_string(colour) + ".png");
    // Localized frames carry their language folder as a prefix, as in "cn/per.png", so both
    // languages' frames must be in the cache together.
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
        // The colour images 1.png to 6.png, which must resolve through the search paths like the
        // data and sound files.
        for (int colour = 1; colour <= 6; ++colour) paths.push_back(std::to_string(colour) + ".png");
        for (const std::string& path : paths) EXPECT_TRUE(files->isFileExist(path)) << language << ": " << path;
        // Both language folders hold the same images: a name missing from
        // one would show the other language's picture.
        for (const char* image : {"title.png", "start_word.png", "zan_word.png", "more_word.png", "contact_word.png",
                                  "contact_text.png", "hint_title.png", "hint_text.png", "reset_text.png",
                                  "step_word.png", "min_word.png", "guide_1.png", "guide_2.png"}) {
            // The image must resolve into this language's own folder. A name present only
            // elsewhere on the search paths gives a different full path and fails.
            EXPECT_EQ(files->fullPathForFilename(image), sourceDir() + "res/" + language + "/" + image);
        }
    }
}

// A TextAtlas built in code rather than loaded from a scene file must also take text through
// setNodeText. It must report that text back both through getNodeText and through its own
// getString.
TEST_F(ScreenFilesTest, NumbersOfTheWidgetKitTakeTheGamesText) {
    tessel::ui::TextAtlas* atlas = tessel::ui::TextAtlas::create("0", "number_ink.png", 28, 44, "0");
    ASSERT_NE(atlas, nullptr);
    setNodeText(atlas, "25");
    EXPECT_EQ(getNodeText(atlas), "25");
    EXPECT_EQ(atlas->getString(), "25");
}

}  // namespace
