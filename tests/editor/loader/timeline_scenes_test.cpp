// Timelines stored in scene files: what the compiler writes, what the
// timeline cache reads back, and the timelines the scene loader runs.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "scene_file_test.h"
#include "support/frame_capture.h"
#include "support/png_writer.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/editor/animation/timelines/timeline_generated.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

using studio::timeline::ActionFileCache;
using studio::timeline::ActionTimeline;
using studio::timeline::Frame;
using studio::timeline::Timeline;
namespace tl = studio::timeline;

class TimelineScenesTest : public test::SceneFileTest {
protected:
    // The fixture uses the same getInstance object everywhere, and a test below shows that entries
    // stay cached after their file changes. So each test compiles under its own file names.
    static ActionFileCache* cache() { return ActionFileCache::getInstance(); }

    // A scene of one node whose timeline is `timeline` (the element's body).
    std::string sceneWithTimeline(const std::string& timeline, const std::string& attributes = "") {
        // `attributes` is spliced straight after "<Timeline", so it must begin with a space. For
        // example, sceneWithTimeline("", " Duration=\"99\"") gives "<Timeline
        // Duration=\"99\"></Timeline>" inside the scene.
        return "<Scene><Node Class=\"Node\" Name=\"root\"/><Timeline" + attributes + ">" + timeline +
               "</Timeline></Scene>";
    }

    // The cached action of a compiled scene.
    ActionTimeline* loadTimeline(const std::string& name, const std::string& xml) {
        // The same name goes to the compiler and then, as the key, to loadActionFromBinaryFile, so
        // the compiled file is what the cache reads.
        compileToFile(name, xml);
        return cache()->loadActionFromBinaryFile(name);
    }

    // The only frame of the only track of a one-frame timeline.
    Frame* onlyFrame(const std::string& property, const std::string& frame, const std::string& file = "") {
        // The file name defaults to the property plus ".csb", e.g. "Position.csb". Callers that
        // reuse a property must pass `file`, or they would hit the entry already cached under that
        // name.
        ActionTimeline* action = loadTimeline(
            (file.empty() ? property : file) + ".csb",
            sceneWithTimeline("<Track Property=\"" + property + "\" ActionTag=\"3\">" + frame + "</Track>"));
        // This returns null instead of asserting, because gtest's ASSERT macros only work in
        // functions returning void. Callers check the result with ASSERT_NE and their own message.
        if (!action || action->getTimelines().size() != 1) return nullptr;
        Timeline* track = action->getTimelines().at(0);
        // The ActionTag="3" written into the Track element must come back on the track read from
        // the binary.
        EXPECT_EQ(track->getActionTag(), 3);
        // Any frame count other than one gives null, so an extra or dropped frame fails the
        // caller's null check.
        return track->getFrames().size() == 1 ? track->getFrames().at(0) : nullptr;
    }
};

TEST_F(TimelineScenesTest, EachPropertyReadsItsFrameKindAndValue) {
    // Each case names a property, one frame element for it, and a check on the frame kind that
    // property produces. For Alpha, 300 reads back as 44 because 300 = 256 + 44. CColor compares
    // only the RGB part.
    const struct {
        const char* property;
        const char* frame;
        std::function<bool(Frame*)> check;
    } cases[] = {
        {"VisibleForFrame", R"(<Frame Index="4" Value="False"/>)",
         [](Frame* f) { auto* v = dynamic_cast<tl::VisibleFrame*>(f); return v && !v->isVisible(); }},
        {"Position", R"(<Frame Index="4" X="3" Y="-7"/>)",
         [](Frame* f) { auto* p = dynamic_cast<tl::PositionFrame*>(f); return p && p->getPosition() == Vec2(3, -7); }},
        {"Scale", R"(<Frame Index="4" X="2" Y="0.5"/>)",
         [](Frame* f) {
             auto* s = dynamic_cast<tl::ScaleFrame*>(f);
             return s && s->getScaleX() == 2 && s->getScaleY() == 0.5f;
         }},
        {"RotationSkew", R"(<Frame Index="4" X="30" Y="45"/>)",
         [](Frame* f) {
             auto* r = dynamic_cast<tl::RotationSkewFrame*>(f);
             return r && r->getSkewX() == 30 && r->getSkewY() == 45;
         }},
        {"AnchorPoint", R"(<Frame Index="4" X="0" Y="1"/>)",
         [](Frame* f) {
             auto* a = dynamic_cast<tl::AnchorPointFrame*>(f);
             return a && a->getAnchorPoint() == Vec2(0, 1);
         }},
        {"CColor", R"(<Frame Index="4" R="10" G="20" B="30" A="40"/>)",
         [](Frame* f) { auto* c = dynamic_cast<tl::ColorFrame*>(f); return c && c->getColor() == ColorRGB(10, 20, 30); }},
        {"FrameEvent", R"(<Frame Index="4" Value="boom"/>)",
         [](Frame* f) { auto* e = dynamic_cast<tl::EventFrame*>(f); return e && e->getEvent() == "boom"; }},
        {"Alpha", R"(<Frame Index="4" Value="300"/>)",  // low 8 bits
         [](Frame* f) { auto* a = dynamic_cast<tl::AlphaFrame*>(f); return a && a->getAlpha() == 44; }},
        {"ZOrder", R"(<Frame Index="4" Value="-2"/>)",
         [](Frame* f) { auto* z = dynamic_cast<tl::ZOrderFrame*>(f); return z && z->getZOrder() == -2; }},
        {"ActionValue", R"(<Frame Index="4" PlayMode="PlayOnce" AnimationName="run" SingleFrameIndex="6"/>)",
         [](Frame* f) {
             // The frame has PlayOnce, a used animation name and SingleFrameIndex 6, yet the start
             // frame index reads 0.
             auto* i = dynamic_cast<tl::InnerActionFrame*>(f);
             return i && i->getInnerActionType() == tl::PlayOnce && i->isUseAnimationName() &&
                    i->getAnimationName() == "run" && i->getSingleFrameIndex() == 6 && i->getStartFrameIndex() == 0;
         }},
    };
    for (const auto& c : cases) {
        // Each case compiles its own file, named after its property, so the cases never share a
        // cache entry.
        Frame* frame = onlyFrame(c.property, c.frame);
        ASSERT_NE(frame, nullptr) << c.property;
        EXPECT_TRUE(c.check(frame)) << c.property;
        // All cases write Index="4".
        EXPECT_EQ(frame->getFrameIndex(), 4u) << c.property;
        // None of the frames carries a Tween attribute, and each still reads back as a tween.
        EXPECT_TRUE(frame->isTween()) << c.property;
    }
}

TEST_F(TimelineScenesTest, AlphaFramesReadNoEasingWhileZOrderFramesDo) {
    // The easing has type -1 and two control points, (0,0) and (1,1).
    const std::string easing = R"(<Easing Type="-1"><Point X="0" Y="0"/><Point X="1" Y="1"/></Easing>)";
    // The alpha frame is written with Tween="False" and the same easing block as the z-order
    // frame.
    Frame* alpha = onlyFrame("Alpha", "<Frame Index=\"1\" Tween=\"False\">" + easing + "</Frame>");
    Frame* zOrder = onlyFrame("ZOrder", "<Frame Index=\"1\">" + easing + "</Frame>");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(zOrder, nullptr);
    // The alpha frame gets tween type 0 and an empty parameter list even though its XML holds the
    // Easing element.
    EXPECT_EQ(alpha->getTweenType(), 0);
    EXPECT_TRUE(alpha->getEasingParameters().empty());
    EXPECT_FALSE(alpha->isTween());
    EXPECT_EQ(zOrder->getTweenType(), -1);
    // The points are flattened into X,Y pairs in order: (0,0),(1,1) becomes {0, 0, 1, 1}.
    EXPECT_EQ(zOrder->getEasingParameters(), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(TimelineScenesTest, TextureNamesDependOnTheResourceType) {
    // A 1x1 RGBA image is written into the scratch directory, so the first case's Normal path
    // exists and resolves to a full path.
    ASSERT_TRUE(testing::writePng(_scratch.path("tile.png"), 1, 1, 4, {1, 2, 3, 255}));
    const struct {
        const char* resource;
        std::string expected;
    } cases[] = {
        {R"(<TextureFile Type="Normal" Path="tile.png"/>)", FileUtils::getInstance()->fullPathForFilename("tile.png")},
        {R"(<TextureFile Type="Normal" Path="none.png"/>)", ""},
        {R"(<TextureFile Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/>)", "blank.png"},
        {R"(<TextureFile Type="PlistSubImage" Path="blank.png" Plist="none.plist"/>)", ""},
    };
    // All four cases use property FileData. The counter names their files texture1.csb to
    // texture4.csb, so no case reads another's cached entry.
    int file = 0;
    for (const auto& c : cases) {
        auto* frame = dynamic_cast<tl::TextureFrame*>(
            onlyFrame("FileData", std::string("<Frame>") + c.resource + "</Frame>", "texture" + std::to_string(++file)));
        ASSERT_NE(frame, nullptr) << c.resource;
        // A Normal texture gives the full path of an existing file and an empty name for a missing
        // one. A PlistSubImage keeps its bare path with allPng.plist and is empty with none.plist.
        EXPECT_EQ(frame->getTextureName(), c.expected) << c.resource;
    }
}

// Buffers the compiler never writes: the reader's defaults and refusals.
TEST_F(TimelineScenesTest, HandMadeTablesGiveDefaultsAndDropWhatIsMissing) {
    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<studio::CsbTimelineFrame>> frames;
    const studio::CsbFramePoint point(5, 6);
    // Frame index 1, tween true, with a point value (5, 6). This is the only frame of the three
    // expected to survive.
    frames.push_back(studio::CreateCsbTimelineFrame(b, studio::CreateCsbPointFrame(b, 1, true, &point)));
    frames.push_back(studio::CreateCsbTimelineFrame(b, studio::CreateCsbPointFrame(b, 2, true, nullptr)));  // no value
    frames.push_back(studio::CreateCsbTimelineFrame(b));  // no point frame at all
    // Only the first track holds frames. The second has an empty property name, and the third an
    // unknown property name.
    std::vector<flatbuffers::Offset<studio::CsbTimeline>> tracks{
        studio::CreateCsbTimeline(b, b.CreateString("Position"), 1, b.CreateVector(frames)),
        studio::CreateCsbTimeline(b, b.CreateString(""), 2),           // no property: no track
        studio::CreateCsbTimeline(b, b.CreateString("Unknown"), 3)};   // an empty track
    auto action = studio::CreateCsbTimelineAction(b, 60, 0.0f, b.CreateVector(tracks));  // speed left out
    b.Finish(studio::CreateCsbTimelineRoot(b, action));
    // The finished flatbuffer is copied byte for byte into the file the cache reads next.
    writeBytes("hand.csb", std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()));

    ActionTimeline* loaded = cache()->loadActionFromBinaryFile("hand.csb");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getTimeSpeed(), 0.0f);
    // Two tracks remain: the one with an empty property name is dropped, and the "Unknown" one is
    // kept.
    ASSERT_EQ(loaded->getTimelines().size(), 2u);
    // Of the three frames, only the one with a point value remains; the other two are dropped.
    ASSERT_EQ(loaded->getTimelines().at(0)->getFrames().size(), 1u);
    EXPECT_EQ(loaded->getTimelines().at(0)->getFrames().at(0)->getFrameIndex(), 1u);
    // The "Unknown" track is kept but holds no frames.
    EXPECT_TRUE(loaded->getTimelines().at(1)->getFrames().empty());

    // Without speed the action never advances.
    Node* node = Node::create();
    // The action comes from the entry stored by the load above, not from a fresh read.
    ActionTimeline* running = cache()->createAction("hand.csb");
    node->runAction(running);
    running->playFrom(0, false);
    // With a time speed of 0, a step of half a second still leaves the current frame at 0.
    running->step(0.5f);
    EXPECT_EQ(running->getCurrentFrame(), 0);

    flatbuffers::FlatBufferBuilder noAction;
    // The root is finished with no action table, so the file parses but holds no timeline.
    noAction.Finish(studio::CreateCsbTimelineRoot(noAction));
    writeBytes("plain.csb",
               std::vector<uint8_t>(noAction.GetBufferPointer(), noAction.GetBufferPointer() + noAction.GetSize()));
    writeBytes("garbage.csb", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // A root without an action, nine bytes that are not a flatbuffer, and a file never written all
    // give null from createAction.
    for (const char* name : {"plain.csb", "garbage.csb", "missing.csb"}) {
        EXPECT_EQ(cache()->createAction(name), nullptr) << name;
    }
}

TEST_F(TimelineScenesTest, TheCacheReadsAFileOnceAndHandsOutClones) {
    // The timeline has one Position track with a bare frame, a range "all" over 0..30, Duration 30
    // and Speed 0.5. The returned path is used later as a second key for the same file.
    const std::string path = compileToFile(
        "cached.csb", sceneWithTimeline(R"(<Track Property="Position" ActionTag="1"><Frame/></Track>
                                           <Range Name="all" Start="0" End="30"/>)",
                                        " Duration=\"30\" Speed=\"0.5\""));
    ActionTimeline* first = cache()->createAction("cached.csb");
    // The file is overwritten with Duration 99 and no tracks. The name is already cached, so
    // `second` still shows the first contents.
    compileToFile("cached.csb", sceneWithTimeline("", " Duration=\"99\""));  // not read again
    ActionTimeline* second = cache()->createAction("cached.csb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each createAction call returns its own object.
    EXPECT_NE(first, second);
    // The track objects differ too, so the clones do not share timelines.
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    for (ActionTimeline* action : {first, second}) {
        EXPECT_EQ(action->getDuration(), 30);
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.5f);
        EXPECT_TRUE(action->hasAnimationRange("all"));
    }
    // Another spelling of the same file is another entry: read now.
    ActionTimeline* byPath = cache()->createAction(path);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->getDuration(), 99);
}

TEST_F(TimelineScenesTest, JsonActionsKeepDurationAndSpeedAndDropTheirTracks) {
    // The JSON carries a duration and one PositionFrame track but no speed.
    ActionTimeline* json = cache()->loadActionFromJson(
        "older.json", R"({"action": {"duration": 40, "timelines": [{"frameType": "PositionFrame", "actionTag": 1,
                          "frames": [{"frameIndex": 0}]}]}})");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getDuration(), 40);
    // With no speed in the JSON, the time speed reads 1.
    EXPECT_FLOAT_EQ(json->getTimeSpeed(), 1.0f);
    // The PositionFrame track is not kept.
    EXPECT_TRUE(json->getTimelines().empty());
    // Asked for again by name: no binary read (there is no such file), a clone.
    ActionTimeline* clone = cache()->createAction("older.json");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, json);
    EXPECT_EQ(clone->getDuration(), 40);
    // Stored once: the second text is not read.
    EXPECT_EQ(cache()->loadActionFromJson("older.json", R"({"action": {"duration": 7}})"), json);
    // Text that fails to parse still gives a non-null action here, with duration 0. The call is
    // dereferenced directly on that basis.
    EXPECT_EQ(cache()->loadActionFromJson("broken.json", "{")->getDuration(), 0);
}

TEST_F(TimelineScenesTest, JsonScenesRegisterTheirTimeline) {
    // The root node has actionTag 3, and the scene's action has duration 12 and speed 2.
    _scratch.write("scene.json", R"({"nodeTree": {"classname": "Node", "options": {"actionTag": 3}},
                                    "action": {"duration": 12, "speed": 2}})");
    Node* root = CSLoader::createNodeFromFile("scene.json");
    ASSERT_NE(root, nullptr);
    // Loading the scene through CSLoader stores its action under the file name, so createAction
    // finds it without a binary file of that name.
    ActionTimeline* action = cache()->createAction("scene.json");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 12);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 2);
}

TEST_F(TimelineScenesTest, NestedScenesRunTheirOwnCloneAtTheStoredSpeedFromFrameZero) {
    // The inner scene moves "mover" (ActionTag 2) from x 5 at frame 0 to x 65 at frame 60.
    compileToFile("inner.csb", R"(<Scene><Node Class="Node" Name="inner"><Children>
        <Node Class="Node" Name="mover" ActionTag="2"/></Children></Node>
        <Timeline Duration="60"><Track Property="Position" ActionTag="2">
          <Frame Index="0" X="5" Y="0"/><Frame Index="60" X="65" Y="0"/></Track></Timeline></Scene>)");
    // Two ProjectNodes load the same inner scene. Only "a" sets InnerActionSpeed, to 2.
    Node* root = load(R"(<Scene><Node Class="Node" Name="outer"><Children>
        <Node Class="ProjectNode" Name="a" Tag="7" InnerActionSpeed="2"><FileData Path="inner.csd"/></Node>
        <Node Class="ProjectNode" Name="b" Tag="8"><FileData Path="inner.csd"/></Node>
        </Children></Node></Scene>)");
    ASSERT_NE(root, nullptr);
    // Each nested node's action is looked up by that node's own Tag, 7 and 8.
    auto* a = dynamic_cast<ActionTimeline*>(root->getChildByName("a")->getActionByTag(7));
    auto* b = dynamic_cast<ActionTimeline*>(root->getChildByName("b")->getActionByTag(8));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The two nested copies run separate objects.
    EXPECT_NE(a, b);
    EXPECT_FLOAT_EQ(a->getTimeSpeed(), 2);
    // Without InnerActionSpeed, the stored speed of 1 applies.
    EXPECT_FLOAT_EQ(b->getTimeSpeed(), 1);
    for (ActionTimeline* action : {a, b}) {
        EXPECT_TRUE(action->isPlaying());
        EXPECT_EQ(action->getCurrentFrame(), 0);
        EXPECT_EQ(action->getEndFrame(), 60);
    }
    // Frame 0 is already applied to each copy's own node.
    EXPECT_EQ(root->getChildByName("a")->getChildByName("mover")->getPosition(), Vec2(5, 0));
    EXPECT_EQ(root->getChildByName("b")->getChildByName("mover")->getPosition(), Vec2(5, 0));
}

// What a timeline does on screen: a sprite moves right, is tinted and swaps
// its texture half way.
TEST_F(TimelineScenesTest, ATimelineMovesTintsAndSwapsTheFrameOfASprite) {
    // The lambda builds a 16x16 RGBA image of one opaque colour, four bytes per pixel.
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
        return pixels;
    };
    ASSERT_TRUE(testing::writePng(_scratch.path("red.png"), 16, 16, 4, solid(255, 0, 0)));
    ASSERT_TRUE(testing::writePng(_scratch.path("green.png"), 16, 16, 4, solid(0, 255, 0)));
    // Position goes from x 12 to 52 over 60 frames, so at frame 30 x = 12 + 40 * 30 / 60 = 32. The
    // tint goes toward (0,128,255) by frame 60. The texture switches from red to green at frame
    // 30.
    compileToFile("animated.csb", R"(<Scene><Node Class="Node" Name="animated"><Children>
        <Node Class="Sprite" Name="sprite" ActionTag="4"><Position X="12" Y="24"/>
          <AnchorPoint ScaleX="0.5" ScaleY="0.5"/><FileData Type="Normal" Path="red.png"/></Node>
        </Children></Node>
        <Timeline Duration="90">
          <Track Property="Position" ActionTag="4"><Frame Index="0" X="12" Y="24"/><Frame Index="60" X="52" Y="24"/></Track>
          <Track Property="CColor" ActionTag="4"><Frame Index="0"/><Frame Index="60" R="0" G="128" B="255"/></Track>
          <Track Property="FileData" ActionTag="4">
            <Frame Index="0"><TextureFile Type="Normal" Path="red.png"/></Frame>
            <Frame Index="30"><TextureFile Type="Normal" Path="green.png"/></Frame></Track>
        </Timeline></Scene>)");
    Node* root = load(R"(<Scene><Node Class="Node" Name="screen"><Children>
        <Node Class="ProjectNode" Name="nested" Tag="1"><FileData Path="animated.csd"/></Node>
        </Children></Node></Scene>)");
    ASSERT_NE(root, nullptr);
    Node* nested = root->getChildByName("nested");
    auto* action = dynamic_cast<ActionTimeline*>(nested->getActionByTag(1));
    ASSERT_NE(action, nullptr);
    Scene* screen = Scene::create();
    screen->addChild(root);
    director()->runWithScene(screen);

    using Rgba = std::array<uint8_t, 4>;
    const Rgba clear{0, 0, 0, 0};
    const struct {
        int frame;
        int x;
        Rgba colour;
    } reads[] = {{0, 12, {255, 0, 0, 255}}, {30, 32, {0, 191, 0, 255}}, {60, 52, {0, 128, 0, 255}}};
    for (const auto& read : reads) {
        while (action->getCurrentFrame() < read.frame) stepFrame();
        // At frame 0 no step has run, so one step with zero time produces a drawn frame without
        // advancing the timeline.
        if (read.frame == 0) stepFrame(0);
        ASSERT_EQ(action->getCurrentFrame(), read.frame);
        // The captured frame is saved under its frame number for inspection.
        testing::saveFramePng("timeline_frame_" + std::to_string(read.frame) + ".png", kWidth, kHeight, 8);
        // The sprite's centre sits at y 24 throughout; only x changes.
        const Rgba centre = readPixel(read.x, 24);
        // Only RGB is compared, with a tolerance of 1 for rounding in the tint.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(centre[i], read.colour[i], 1) << "frame " << read.frame << " channel " << i;
        }
        // Where the sprite is not.
        EXPECT_EQ(readPixel(read.x == 12 ? 52 : 12, 24), clear) << "frame " << read.frame;
    }
}

}  // namespace
}  // namespace tessel
