/*
 * Tests how the sprite frame cache reads plist sprite sheets in formats 0 to 3, from what each
 * frame holds to the texture it uses and how repeated, removed, missing or malformed sheets are
 * handled. The free helpers build the sheet root and one frame dictionary per format as ValueMaps.
 * The fixture writes these ValueMaps, along with 8 x 8 PNGs, into a scratch directory through
 * FileUtils. Each test loads the files through the cache singleton and compares the resulting
 * frames with the written values. The fixture takes the singleton after the base set-up and
 * destroys it before the base tear-down.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/headless_director.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace {

// Metadata is added only when format is zero or more, so with the default of -1 the root holds
// just "frames". A texture file name is added only when it is non-empty. For example, sheet(f, 2)
// gives format 2 with no texture name, so the texture must come from elsewhere.
ValueMap sheet(ValueMap frames, int format = -1, const std::string& textureFileName = "") {
    ValueMap root;
    root["frames"] = Value(std::move(frames));
    if (format >= 0) {
        ValueMap metadata;
        metadata["format"] = Value(format);
        if (!textureFileName.empty()) metadata["textureFileName"] = Value(textureFileName);
        root["metadata"] = Value(std::move(metadata));
    }
    return root;
}

// The offset is always (1.5, -2), and the tests assert exactly that. The original sizes are stored
// as ints so that negative values, and INT_MIN, reach the loader.
ValueMap format0Frame(float x, float y, float w, float h, int originalWidth, int originalHeight) {
    ValueMap frame;
    frame["x"] = Value(x);
    frame["y"] = Value(y);
    frame["width"] = Value(w);
    frame["height"] = Value(h);
    frame["offsetX"] = Value(1.5f);
    frame["offsetY"] = Value(-2.0f);
    frame["originalWidth"] = Value(originalWidth);
    frame["originalHeight"] = Value(originalHeight);
    return frame;
}

// The rectangle is a string "{{x,y},{w,h}}". The offset {3,4} and the source size {40,50} are
// fixed and checked in the formats test.
ValueMap format2Frame(const std::string& rect, bool rotated) {
    ValueMap frame;
    frame["frame"] = Value(rect);
    frame["offset"] = Value("{3,4}");
    frame["sourceSize"] = Value("{40,50}");
    frame["rotated"] = Value(rotated);
    return frame;
}

// Every format-3 frame is marked rotated. Its aliases are stored as a list of strings, and an
// empty vector gives an empty list.
ValueMap format3Frame(const std::string& textureRect, const std::vector<std::string>& aliases) {
    ValueMap frame;
    frame["spriteSize"] = Value("{20,10}");
    frame["spriteOffset"] = Value("{-1,2}");
    frame["spriteSourceSize"] = Value("{24,16}");
    frame["textureRect"] = Value(textureRect);
    frame["textureRotated"] = Value(true);
    ValueVector list;
    for (const std::string& alias : aliases) list.emplace_back(alias);
    frame["aliases"] = Value(std::move(list));
    return frame;
}

// Sheets and their 8 x 8 images written into a scratch directory, loaded
// through the director's texture cache on a real GL view.
class SpriteFrameCacheTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        cache = SpriteFrameCache::getInstance();
    }
    // The singleton is destroyed before the director and view are torn down, and the next test's
    // SetUp fetches it again.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }

    // EXPECT rather than ASSERT, so the path is returned even when the write fails and the test
    // goes on to show the effect.
    std::string writeSheet(const std::string& name, const ValueMap& root) {
        const std::string path = dir.path(name);
        EXPECT_TRUE(FileUtils::getInstance()->writeToFile(root, path));
        return path;
    }
    std::string writeImage(const std::string& name) {
        const std::string path = dir.path(name);
        // Every byte is 0x80, so the image's content is never checked; only its presence and its
        // identity as a texture matter.
        EXPECT_TRUE(testing::writePng(path, 8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 0x80)));
        return path;
    }
    Texture2D* textureFor(const std::string& path) {
        // This looks up only what is already cached by full path, so comparing it with a frame's
        // texture shows which file the loader used.
        return director()->getTextureCache()->findTexture(FileUtils::getInstance()->fullPathForFilename(path));
    }

    testing::ScratchDir dir;
    SpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, FormatZeroWithoutMetadataUsesThePngBesideTheSheet) {
    ValueMap frames;
    frames["a.png"] = Value(format0Frame(1, 2, 3, 4, -30, 40));
    // The most negative integer must not overflow when made positive.
    frames["b.png"] = Value(format0Frame(0, 0, 1, 1, INT_MIN, 2));
    const std::string plist = writeSheet("sheet.plist", sheet(frames));
    writeImage("sheet.png");

    cache->addFramesFromPlist(plist);
    SpriteFrame* a = cache->getFrame("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getRectInPixels(), Rect(1, 2, 3, 4));
    EXPECT_EQ(a->getRect(), Rect(1, 2, 3, 4));
    EXPECT_FALSE(a->isRotated());
    EXPECT_EQ(a->getOffsetInPixels(), Vec2(1.5f, -2.0f));
    // A negative original width is made positive: -30 becomes 30.
    EXPECT_EQ(a->getOriginalSizeInPixels(), Size(30, 40));
    EXPECT_EQ(a->getTexture(), textureFor(dir.path("sheet.png")));
    ASSERT_NE(cache->getFrame("b.png"), nullptr);
    // The magnitude of INT_MIN is 2^31, which does not fit in an int. As a float it is exact, so
    // this equality is exact.
    EXPECT_EQ(cache->getFrame("b.png")->getOriginalSizeInPixels().width, 2147483648.0f);
    EXPECT_TRUE(cache->isPlistLoaded(plist));
}

TEST_F(SpriteFrameCacheTest, FormatsOneToThreeReadTheirStrings) {
    ValueMap one;
    one["f1"] = Value(format2Frame("{{5,6},{7,8}}", true));  // format 1 has no rotation
    ValueMap two;
    two["f2"] = Value(format2Frame("{{5,6},{7,8}}", true));
    ValueMap three;
    three["f3"] = Value(format3Frame("{{9,10},{99,99}}", {"alias-1", "alias-2"}));
    writeImage("image.png");
    // All three sheets name the same image, so their frames share one cached texture.
    cache->addFramesFromPlist(writeSheet("one.plist", sheet(one, 1, "image.png")));
    cache->addFramesFromPlist(writeSheet("two.plist", sheet(two, 2, "image.png")));
    cache->addFramesFromPlist(writeSheet("three.plist", sheet(three, 3, "image.png")));

    SpriteFrame* f1 = cache->getFrame("f1");
    SpriteFrame* f2 = cache->getFrame("f2");
    SpriteFrame* f3 = cache->getFrame("f3");
    ASSERT_TRUE(f1 && f2 && f3);
    // The frame was written with rotated true, yet format 1 reads it as unrotated.
    EXPECT_FALSE(f1->isRotated());
    EXPECT_TRUE(f2->isRotated());
    // "{{5,6},{7,8}}" is read as x 5, y 6, width 7 and height 8.
    EXPECT_EQ(f2->getRectInPixels(), Rect(5, 6, 7, 8));
    EXPECT_EQ(f2->getOffsetInPixels(), Vec2(3, 4));
    EXPECT_EQ(f2->getOriginalSizeInPixels(), Size(40, 50));
    // Format 3: the texture rectangle's origin with the sprite's size.
    EXPECT_EQ(f3->getRectInPixels(), Rect(9, 10, 20, 10));
    EXPECT_TRUE(f3->isRotated());
    EXPECT_EQ(f3->getOffsetInPixels(), Vec2(-1, 2));
    EXPECT_EQ(f3->getOriginalSizeInPixels(), Size(24, 16));
    // Each alias resolves to the very same frame object, not a copy.
    EXPECT_EQ(cache->getFrame("alias-1"), f3);
    EXPECT_EQ(cache->getFrame("alias-2"), f3);
    EXPECT_EQ(cache->getFrame("unknown"), nullptr);
    // The metadata's texture file lies beside the sheet.
    EXPECT_EQ(f3->getTexture(), textureFor(dir.path("image.png")));
}

TEST_F(SpriteFrameCacheTest, SheetsLoadOnceAndTheFirstToDefineANameWins) {
    ValueMap first;
    first["shared"] = Value(format0Frame(1, 1, 1, 1, 1, 1));
    ValueMap second;
    second["shared"] = Value(format0Frame(2, 2, 2, 2, 2, 2));
    second["own"] = Value(format0Frame(3, 3, 3, 3, 3, 3));
    writeImage("first.png");
    writeImage("second.png");
    const std::string firstPlist = writeSheet("first.plist", sheet(first));
    const std::string secondPlist = writeSheet("second.plist", sheet(second));

    cache->addFramesFromPlist(firstPlist);
    SpriteFrame* shared = cache->getFrame("shared");
    // Loading an already loaded sheet changes nothing.
    cache->addFramesFromPlist(firstPlist);
    // The second sheet's "shared" is ignored because the first sheet already defined that name.
    // "own" is added, which is why the count is 2.
    cache->addFramesFromPlist(secondPlist);
    EXPECT_EQ(cache->getFrame("shared"), shared);
    EXPECT_EQ(shared->getRectInPixels(), Rect(1, 1, 1, 1));
    EXPECT_EQ(cache->getFrameCount(), 2u);

    // Removing a sheet's frames and loading it again re-creates them.
    cache->removeFramesOfPlist(secondPlist);
    EXPECT_EQ(cache->getFrame("shared"), nullptr);
    EXPECT_EQ(cache->getFrame("own"), nullptr);
    EXPECT_FALSE(cache->isPlistLoaded(secondPlist));
    cache->addFramesFromPlist(secondPlist);
    ASSERT_NE(cache->getFrame("shared"), nullptr);
    EXPECT_EQ(cache->getFrame("shared")->getRectInPixels(), Rect(2, 2, 2, 2));
}

TEST_F(SpriteFrameCacheTest, MissingOrMalformedSheetsAddNothing) {
    ValueMap frames;
    frames["x"] = Value(format0Frame(1, 1, 1, 1, 1, 1));
    // No image beside it: nothing is added and the sheet stays unloaded.
    const std::string orphan = writeSheet("orphan.plist", sheet(frames));
    // With no metadata and no orphan.png beside the sheet, the sheet adds no frames and is not
    // recorded as loaded.
    cache->addFramesFromPlist(orphan);
    EXPECT_EQ(cache->getFrameCount(), 0u);
    EXPECT_FALSE(cache->isPlistLoaded(orphan));
    // A missing sheet, a missing explicit image and a null texture each add nothing.
    cache->addFramesFromPlist(dir.path("absent.plist"));
    cache->addFramesFromPlist(orphan, std::string("absent.png"));
    cache->addFramesFromPlist(orphan, static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(cache->getFrameCount(), 0u);

    writeImage("image.png");
    // Format 7 is not one of 0 to 3, so its frame is not added even though the image exists.
    cache->addFramesFromPlist(writeSheet("format7.plist", sheet(frames, 7, "image.png")));
    ValueMap odd;
    odd["not a dictionary"] = Value(5);
    ValueMap badAliases = format3Frame("{{0,0},{1,1}}", {});
    // An aliases value that is not a list still lets the frame itself be added, as the end of this
    // test shows.
    badAliases["aliases"] = Value("not a list");
    odd["bad aliases"] = Value(badAliases);
    cache->addFramesFromPlist(writeSheet("odd.plist", sheet(odd, 3, "image.png")));
    ValueMap notFrames;
    notFrames["frames"] = Value("text");
    cache->addFramesFromPlist(writeSheet("flat.plist", notFrames), std::string(dir.path("image.png")));
    // Only "bad aliases" came through. The non-dictionary entry and the sheet whose "frames" is
    // text added nothing.
    EXPECT_EQ(cache->getFrameCount(), 1u);
    EXPECT_NE(cache->getFrame("bad aliases"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ExplicitTexturesAndFrameCopies) {
    ValueMap frames;
    frames["x"] = Value(format2Frame("{{1,2},{3,4}}", true));
    // The format-2 sheet has no texture name, so the texture passed in is the only source.
    const std::string plist = writeSheet("sheet.plist", sheet(frames, 2));
    Texture2D* texture = director()->getTextureCache()->addImage(writeImage("other.png"));
    ASSERT_NE(texture, nullptr);
    cache->addFramesFromPlist(plist, texture);
    SpriteFrame* frame = cache->getFrame("x");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), texture);

    // The clone is a distinct object that shares the texture and copies every field checked below.
    SpriteFrame* copy = frame->clone();
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(copy->getRectInPixels(), frame->getRectInPixels());
    EXPECT_EQ(copy->isRotated(), frame->isRotated());
    EXPECT_EQ(copy->getOffset(), frame->getOffset());
    EXPECT_EQ(copy->getOriginalSize(), frame->getOriginalSize());

    // A frame made from a file name loads the texture when asked, without keeping it.
    SpriteFrame* lazy = SpriteFrame::create(nullptr, Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1));
    lazy->initFromTextureFile(dir.path("other.png"), Rect(0, 0, 1, 1), false, Vec2(), Size(1, 1));
    // This is the same object because addImage above already put other.png into the texture cache.
    EXPECT_EQ(lazy->getTexture(), texture);
}

}  // namespace
}  // namespace tessel
