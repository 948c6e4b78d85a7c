// The director's end with a text widget on the running scene, with no finger
// down and with a finger still on it: the end frees the widget, its label
// and the label's font atlas before it returns, and leaves nothing in the
// autorelease pool for a later teardown to release.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tessel/content/font_atlas_cache.h"
#include "tessel/core/autorelease_pool.h"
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

}  // namespace
}  // namespace ui
}  // namespace tessel
