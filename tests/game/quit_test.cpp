// The game quit from the level list, as closing its window does, with no
// finger down and with a finger still on an area tab or on a level card:
// the director's end frees the list with its widgets, their labels and the
// labels' font atlases before it returns, and leaves nothing in the
// autorelease pool for the application's teardown. Through the real
// application in two device profiles.
#include "launched_game_fixture.h"

#include "level_item.h"
#include "level_layer.h"
#include "main_scene.h"

#include "tessel/content/font_atlas_cache.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/scene/component.h"
#include "tessel/ui/layout.h"

#include <string>
#include <tuple>

namespace {

// Told when the node it is on goes: a node's destruction takes its
// components off.
class GoneProbe : public tessel::Component {
public:
    explicit GoneProbe(int* gone) : _gone(gone) { setName("gone probe"); }
    void onExit() override { ++*_gone; }

private:
    int* _gone;
};

enum class Finger { None, OnATab, OnACard };

class QuitTest : public LaunchedGameTest, public ::testing::WithParamInterface<std::tuple<Profile, Finger>> {
protected:
    void SetUp() override {
        setUpGame(std::get<0>(GetParam()), [] { return int64_t{5000000}; });
        ASSERT_NO_FATAL_FAILURE(launchToLevelList());
    }
};

TEST_P(QuitTest, TheEndFreesTheListAndLeavesNothingForTheApplicationsTeardown) {
    tessel::ui::Layout* tab = levels()->getHighlightedTab();
    ASSERT_NE(tab, nullptr);
    LevelItem* card = levels()->findLevelItem(0, 1);
    ASSERT_NE(card, nullptr);
    int tabsGone = 0;
    auto* probe = new GoneProbe(&tabsGone);
    tab->addComponent(probe);
    probe->release();
    ASSERT_GT(tessel::FontAtlasCache::getCachedAtlasCount(), 0u) << "the tab's number is a character-map label";

    switch (std::get<1>(GetParam())) {
        case Finger::None: break;
        case Finger::OnATab: finger(0, 1, centre(tab)); break;
        case Finger::OnACard: finger(0, 1, centre(card->getPictureArea())); break;
    }
    stepFrame();
    tessel::Director::getInstance()->end();
    stepFrame();

    EXPECT_EQ(tabsGone, 1) << "the tab went with the end";
    EXPECT_EQ(tessel::FontAtlasCache::getCachedAtlasCount(), 0u) << "so did every label's atlas";
    EXPECT_EQ(tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u)
        << "nothing is left for the application's teardown";
}

std::string quitCaseName(const ::testing::TestParamInfo<std::tuple<Profile, Finger>>& info) {
    static const char* const fingers[] = {"NoFingerDown", "FingerOnATab", "FingerOnACard"};
    return std::string(profileName(std::get<0>(info.param))) + "_" + fingers[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Quits, QuitTest,
                         ::testing::Combine(::testing::Values(Profile::Pad, Profile::TallPhone),
                                            ::testing::Values(Finger::None, Finger::OnATab, Finger::OnACard)),
                         quitCaseName);

}  // namespace
