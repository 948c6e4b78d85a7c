#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/loading_bar.h"
#include "ui_fixture.h"

// Every way a sprite, a widget or a sheet names an image file: a file that
// is not there logs exactly one line naming it, a file that is logs nothing.

namespace tessel {
namespace ui {
namespace {

struct Creator {
    const char* name;
    // Loads the image named `file` from the scratch directory, whose full
    // path is `dir`.
    std::function<void(const std::string& file, const std::string& dir)> load;
};

void PrintTo(const Creator& row, std::ostream* out) { *out << row.name; }

// A sheet of one frame whose texture is `file`, beside the sheet.
void loadSheet(const std::string& file, const std::string& dir) {
    ValueMap frame;
    frame["frame"] = Value("{{0,0},{4,4}}");
    frame["offset"] = Value("{0,0}");
    frame["sourceSize"] = Value("{4,4}");
    frame["rotated"] = Value(false);
    ValueMap frames;
    frames["cell"] = Value(std::move(frame));
    ValueMap metadata;
    metadata["format"] = Value(2);
    metadata["textureFileName"] = Value(file);
    ValueMap root;
    root["frames"] = Value(std::move(frames));
    root["metadata"] = Value(std::move(metadata));
    const std::string plist = dir + "sheet_of_" + file + ".plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(root, plist));
    SpriteFrameCache::getInstance()->addFramesFromPlist(plist);
}

const Creator kCreators[] = {
    {"Sprite", [](const std::string& file, const std::string&) { Sprite::create(file); }},
    {"TextureCacheAddImage",
     [](const std::string& file, const std::string&) { Director::getInstance()->getTextureCache()->addImage(file); }},
    {"ImageView", [](const std::string& file, const std::string&) { ImageView::create(file); }},
    {"Button", [](const std::string& file, const std::string&) { Button::create(file); }},
    {"LoadingBar", [](const std::string& file, const std::string&) { LoadingBar::create(file); }},
    {"Sheet", loadSheet},
};

class MissingImageLog : public test::UiTest, public ::testing::WithParamInterface<Creator> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        FileUtils::getInstance()->addSearchPath(_dir.path());
        ASSERT_TRUE(testing::writePng(_dir.path("here.png"), 4, 4, 4, std::vector<uint8_t>(4 * 4 * 4, 200)));
    }
    const std::string& dir() const { return _dir.path(); }

private:
    testing::ScratchDir _dir;
};

TEST_P(MissingImageLog, OneLineNamingAMissingFileNoneForAFoundOne) {
    const Creator& row = GetParam();
    {
        SCOPED_TRACE("found");
        test::LogLines lines;
        row.load("here.png", dir());
        EXPECT_EQ(lines.total(), 0u);
    }
    {
        SCOPED_TRACE("missing");
        test::LogLines lines;
        row.load("hreo.png", dir());
        EXPECT_EQ(lines.total(), 1u);
        EXPECT_EQ(lines.count("hreo.png"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Creators, MissingImageLog, ::testing::ValuesIn(kCreators),
                         [](const ::testing::TestParamInfo<Creator>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
}  // namespace tessel
