// The director's end with a text widget on the running scene, with no finger
// down and with a finger still on it, and with a save waiting whose callback
// makes a label: the end frees the widgets, labels and font atlases before
// it returns, and leaves nothing in the autorelease pool for a later
// teardown to release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "tessel/content/action_interval.h"
#include "tessel/content/font_atlas_cache.h"
#include "tessel/content/label.h"
#include "tessel/core/scheduler.h"
#include "tessel/core/value.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/application.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/text_atlas.h"
#include "text_widget_fixture.h"

namespace tessel {
namespace ui {
namespace {

// A character-map text that counts the live ones.
class CountedTextAtlas : public TextAtlas {
public:
    static CountedTextAtlas* create(const std::string& text, const std::string& charMapFile) {
        auto* widget = new (std::nothrow) CountedTextAtlas();
        widget->init();
        widget->setProperty(text, charMapFile, 8, 8, " ");
        widget->autorelease();
        return widget;
    }
    CountedTextAtlas() { ++alive; }
    ~CountedTextAtlas() override { --alive; }
    static int alive;
};

int CountedTextAtlas::alive = 0;

enum class Finger { None, OnTheText, OnTheTextInALayout };

class DirectorEndTest : public test::TextWidgetTest, public ::testing::WithParamInterface<Finger> {};

TEST_P(DirectorEndTest, FreesTheWidgetsAndFontAtlasesTheSceneHeld) {
    const Finger finger = GetParam();
    CountedTextAtlas* text = CountedTextAtlas::create("12", charMapFile);
    text->setTouchEnabled(true);
    text->setAnchorPoint(Vec2());
    text->setPosition(Vec2(8, 8));
    Node* parent = scene;
    if (finger == Finger::OnTheTextInALayout) {
        // The layout hears the widget's cancel as the scene exits.
        Layout* layout = Layout::create();
        layout->setContentSize(Size(48, 32));
        scene->addChild(layout);
        parent = layout;
    }
    parent->addChild(text);
    stepFrame();
    ASSERT_EQ(CountedTextAtlas::alive, 1);
    ASSERT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);

    if (finger != Finger::None) {
        touchBegin(12, 12);
        ASSERT_TRUE(text->isHighlighted()) << "the finger holds the text";
    }
    endDirector();

    EXPECT_EQ(CountedTextAtlas::alive, 0) << "the widget went with the end";
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u) << "so did its label's atlas";
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u)
        << "nothing is left for a later pool clear";
}

std::string fingerCaseName(const ::testing::TestParamInfo<Finger>& info) {
    static const char* const names[] = {"NoFingerDown", "FingerOnTheText", "FingerOnTheTextInALayout"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Fingers, DirectorEndTest,
                         ::testing::Values(Finger::None, Finger::OnTheText, Finger::OnTheTextInALayout),
                         fingerCaseName);


// A program's own teardown comes after the end: its application object, made
// before the font atlases' cache and so destroyed after it at exit, destroys
// the autorelease pool then. With the widget still in the pool, its label
// would give its atlas back to a cache already gone, and the atlas would
// leak. Run in a child process that exits as a program returning from main
// does; the leak checker, when on, fails it with its own exit status.
using DirectorEndExitTest = test::TextWidgetTest;

// An application that launches nothing: the test has set the scene up.
class BareApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(DirectorEndExitTest, AProgramEndedWithAFingerDownExitsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static BareApplication application;
            CountedTextAtlas* text = CountedTextAtlas::create("12", charMapFile);
            text->setTouchEnabled(true);
            text->setAnchorPoint(Vec2());
            text->setPosition(Vec2(8, 8));
            scene->addChild(text);
            stepFrame();
            touchBegin(12, 12);
            endDirector();
            std::error_code ignored;
            std::filesystem::remove_all(dir.path(), ignored);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// "Save and quit": a save still waiting when the director ends is told it
// was not written, and its callback puts up a label that says so, with a
// picture from a sprite sheet the program loaded. The callback runs while the
// caches still hold what the program loaded; what it makes goes with the end,
// before the caches do, and a program whose application object outlives the
// font atlases' cache exits clean.
class DirectorEndSaveTest : public test::TextWidgetTest {
protected:
    // Made in the callback; notes, as it goes, whether the sprite sheet's
    // cache still held its frame.
    class Witness : public Node {
    public:
        Witness(SpriteFrame* frame, std::vector<std::string>* heard) : _frame(frame), _heard(heard) {
            _frame->retain();
        }
        ~Witness() override {
            _heard->push_back(_frame->getReferenceCount() > 1 ? "gone before the caches" : "gone after the caches");
            _frame->release();
        }

        void onTimer(float /*dt*/) {}

    private:
        SpriteFrame* _frame;
        std::vector<std::string>* _heard;
    };

    // What the callback starts besides: an action and a timer on the
    // witness, and a function on the scheduler holding text of its own.
    enum class Starts { Nothing, ActionsAndTimers };

    // Loads a one-frame sheet, asks for a save between frames and ends the
    // director before any render; the callback makes the label and a witness.
    void saveAndQuit(std::vector<std::string>* heard, Starts starts = Starts::Nothing) {
        FileUtils::getInstance()->setWritablePath(dir.path());
        Texture2D* sheet = director()->getTextureCache()->addImage(charMapFile);
        ASSERT_NE(sheet, nullptr);
        ValueMap frame{{"x", Value(0)}, {"y", Value(0)}, {"width", Value(8)}, {"height", Value(8)},
                       {"originalWidth", Value(8)}, {"originalHeight", Value(8)}};
        SpriteFrameCache::getInstance()->addFramesFromDictionary(
            ValueMap{{"frames", Value(ValueMap{{"shown", Value(frame)}})}}, sheet);
        RenderTexture* target = RenderTexture::create(8, 8);
        ASSERT_NE(target, nullptr);
        const std::string font = charMapFile;
        EXPECT_TRUE(target->saveToFile(
            "last.png", RenderTexture::ImageFormat::PNG, true,
            [heard, font, starts](RenderTexture*, const std::string& path) {
                heard->push_back(path);
                Label* label = Label::createWithCharMap(font, 8, 8, 32);
                if (label) label->setString("NOT SAVED");
                heard->push_back(label ? "label" : "no label");
                SpriteFrame* shown = SpriteFrameCache::getInstance()->getFrame("shown");
                heard->push_back(shown ? "frame" : "no frame");
                if (!shown) return;
                auto* witness = new Witness(shown, heard);
                witness->autorelease();
                if (starts == Starts::Nothing) return;
                witness->runAction(DelayTime::create(1));
                witness->scheduleOnce(static_cast<ScheduleSelector>(&Witness::onTimer), 1);
                Director::getInstance()->getScheduler()->schedule(
                    [text = std::string(64, '.')](float) { (void)text; }, witness, 1, false, "tick");
            }));
        endDirector();
    }
};

TEST_F(DirectorEndSaveTest, WhatAWaitingSavesCallbackMakesGoesWithTheEnd) {
    std::vector<std::string> heard;
    saveAndQuit(&heard);
    EXPECT_EQ(heard, (std::vector<std::string>{"", "label", "frame", "gone before the caches"}));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u) << "the label's atlas went with it";
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u)
        << "nothing is left for a later pool clear";
}

TEST_F(DirectorEndSaveTest, WhatAWaitingSavesCallbackStartsGoesWithTheEnd) {
    std::vector<std::string> heard;
    saveAndQuit(&heard, Starts::ActionsAndTimers);
    EXPECT_EQ(heard, (std::vector<std::string>{"", "label", "frame", "gone before the caches"}))
        << "neither its action nor its timers hold the witness";
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u)
        << "nothing is left for a later pool clear";
}

TEST_F(DirectorEndSaveTest, AProgramEndedWithASaveWaitingExitsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Starts starts : {Starts::Nothing, Starts::ActionsAndTimers}) {
        EXPECT_EXIT(
            {
                static BareApplication application;
                std::vector<std::string> heard;
                saveAndQuit(&heard, starts);
                std::error_code ignored;
                std::filesystem::remove_all(dir.path(), ignored);
                std::exit(heard.size() == 4 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (starts == Starts::Nothing ? "a callback that starts nothing" : "one that starts actions and timers");
    }
}

}  // namespace
}  // namespace ui
}  // namespace tessel
