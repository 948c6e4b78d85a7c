// A finger held on a button while another finger changes the screen, then
// lifted or cancelled while that screen is away: the button is back to
// normal, and a later touch given the freed touch's memory (the allocator's
// usual choice, forced here) is nobody's old claim. Through the real
// application in the three device profiles.
#include "launched_game_fixture.h"

#include "app_delegate.h"
#include "board_dialogs.h"
#include "data_util.h"
#include "game_state.h"
#include "level_item.h"
#include "level_layer.h"
#include "main_layer.h"
#include "main_scene.h"
#include "node_lookup.h"
#include "result_layer.h"
#include "screen_loader.h"
#include "tiled_layer.h"
#include "touch_block_reuse.h"
#include "user_data_util.h"

#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/director.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/page_view.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tessel::Vec2;

// The touches a widget's listener still claims.
struct ClaimsOf : tessel::ui::Widget {
    // Deriving from `Widget` makes the protected `_touchListener` reachable through a member
    // pointer applied to any widget. A widget without a listener gets a static empty vector, so
    // the returned reference stays valid.
    static const std::vector<tessel::Touch*>& of(tessel::ui::Widget* widget) {
        static const std::vector<tessel::Touch*> kNone;
        tessel::EventListenerTouchOneByOne* listener = widget->*(&ClaimsOf::_touchListener);
        return listener ? listener->getClaimedTouches() : kNone;
    }
};

// `release` sends phase 2 for Lifted and phase 3 for Cancelled. Phase 0 is sent by `down` and
// phase 1 by the drag's moves.
enum class Release { Lifted, Cancelled };

class EndedTouchTest : public LaunchedGameTest,
                       public ::testing::WithParamInterface<std::tuple<Profile, Release>> {
protected:
    // Skips when the allocation hooks cannot be installed. Nine results of 2 in area 1 open a
    // second page of the list. Scrolling to page 0 and settling gives every test the same first
    // page.
    void SetUp() override {
        if (!TouchBlockReuse::available()) GTEST_SKIP() << "this build's sanitizer owns operator new";
        setUpGame(std::get<0>(GetParam()), [] { return int64_t{5000000}; });
        // Area 1 all perfect: the list has a second page to turn to.
        for (int order = 1; order <= 9; ++order) UserDataUtil::setLevelResult(1, order, 2);
        ASSERT_NO_FATAL_FAILURE(launchToLevelList());
        levels()->getPageView()->scrollToPage(0);
        settle(0.5);
    }

    // Advances the clock in 0.05 s steps.
    void settle(double seconds) { advance(seconds, 0.05); }

    void down(intptr_t id, const Vec2& at) { finger(0, id, at); }
    void release(intptr_t id, const Vec2& at) {
        finger(std::get<1>(GetParam()) == Release::Lifted ? 2 : 3, id, at);
    }
    tessel::ui::Button* boardButton(const std::string& name) const {
        return childAs<tessel::ui::Button>(board()->getButtonPanel()->getChildByName("lucency"), name);
    }
    tessel::ui::Button* resultButton(const std::string& name) const {
        return childAs<tessel::ui::Button>(board()->getResultDialog()->getRootNode()->getChildByName("bg"), name);
    }
    // A missing card gives the origin. The screen checks that follow then fail instead of tapping
    // the wrong card.
    Vec2 card(int order) const {
        LevelItem* item = levels()->findLevelItem(0, order);
        return item ? centre(item->getPictureArea()) : Vec2();
    }
    // Finger 9 is kept apart from fingers 1 to 4, which the tests hold, release or reuse.
    void openLevel(int order) {
        tapWith(9, card(order));
        settle(0.3);
        ASSERT_EQ(scene->getCurrentScreen(), board());
    }
    // Hint steps are replayed in step order, and the stable sort keeps equal steps in their stored
    // order. A colour is chosen only when it differs from the current one. After each cell the
    // loop waits up to 400 frames of 0.05 s for cell actions to finish. The level counts as
    // finished when the result dialog is in the tree.
    void finishLevel() {
        std::vector<StepTipsVo*> steps(board()->getHintSteps().begin(), board()->getHintSteps().end());
        std::stable_sort(steps.begin(), steps.end(),
                         [](StepTipsVo* a, StepTipsVo* b) { return a->getStep() < b->getStep(); });
        for (StepTipsVo* step : steps) {
            if (board()->getSelectedColor() != step->getColor()) {
                tapWith(9, centre(board()->getColorButton(step->getColor())));
                stepFrame(0.05);
            }
            tapWith(9, centre(board()->cellAt(step->getColumn(), step->getRow())));
            for (int i = 0; i < 400 && board()->getRunningCellActions() > 0; ++i) stepFrame(0.05);
        }
        settle(0.3);
        ASSERT_NE(board()->getResultDialog(), nullptr);
        ASSERT_NE(board()->getResultDialog()->getParent(), nullptr);
    }
    // Records what a widget's touches end in; "ended" is a click.
    void watch(tessel::ui::Widget* widget, const std::string& name) {
        ASSERT_NE(widget, nullptr);
        widget->addTouchEventListener([this, name](tessel::Ref*, tessel::ui::Widget::TouchEventType type) {
            if (type == tessel::ui::Widget::TouchEventType::ENDED) seen.push_back(name + " ended");
            if (type == tessel::ui::Widget::TouchEventType::CANCELED) seen.push_back(name + " cancelled");
        });
    }
    int count(const std::string& what) const { return static_cast<int>(std::count(seen.begin(), seen.end(), what)); }

    // The held button's side of every case: pressed by finger 1 (whose
    // block is kept), the screen changed by finger 2, finger 1 let go
    // while its screen is away.
    void holdWhileAnotherFingerLeaves(tessel::ui::Button* held, const Vec2& leaveAt, tessel::Node* screenAfter) {
        const Vec2 at = centre(held);
        reuse.watchNextTouch();
        down(1, at);
        ASSERT_TRUE(held->isHighlighted());
        tapWith(2, leaveAt);
        settle(0.3);
        ASSERT_EQ(scene->getCurrentScreen(), screenAfter);
        release(1, at);
        ASSERT_TRUE(reuse.holdsFreedTouch());
        EXPECT_FALSE(held->isHighlighted()) << "drawn pressed while its screen is away";
        EXPECT_TRUE(ClaimsOf::of(held).empty());
        EXPECT_EQ(count("held ended"), 0);
    }

    TouchBlockReuse reuse;
    std::vector<std::string> seen;
};

// In the second half the held block becomes finger 3's touch. If the hint button still claimed
// that address it would take the tap as its own, fire, and show the hint dialog.
TEST_P(EndedTouchTest, BoardHintHeldWhileHomeTakesTheBoardAway) {
    openLevel(1);
    watch(boardButton("btn_tips"), "held");
    holdWhileAnotherFingerLeaves(boardButton("btn_tips"), centre(boardButton("btn_main")), levels());

    openLevel(1);
    EXPECT_FALSE(boardButton("btn_tips")->isHighlighted());
    reuse.handToNextTouch();
    tapWith(3, centre(boardButton("btn_main")));
    ASSERT_TRUE(reuse.handedOut());
    settle(0.3);
    EXPECT_EQ(count("held ended"), 0) << "the hint button fired";
    EXPECT_EQ(board()->getHintDialog() ? board()->getHintDialog()->getParent() : nullptr, nullptr);
    EXPECT_EQ(scene->getCurrentScreen(), levels());
}

TEST_P(EndedTouchTest, ResultNextHeldWhileCloseTakesTheDialogAway) {
    openLevel(1);
    finishLevel();
    watch(resultButton("btn_next"), "held");
    holdWhileAnotherFingerLeaves(resultButton("btn_next"), centre(resultButton("btn_close")), levels());
    settle(1.5);

    // The same check on a second result dialog. An unchanged current level shows that next did not
    // take the reused touch and advance.
    openLevel(2);
    finishLevel();
    EXPECT_FALSE(resultButton("btn_next")->isHighlighted());
    LevelVo* level = GameState::getInstance()->getCurrentLevel();
    reuse.handToNextTouch();
    tapWith(3, centre(resultButton("btn_strut")));
    ASSERT_TRUE(reuse.handedOut());
    settle(0.3);
    EXPECT_EQ(count("held ended"), 0) << "next fired";
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), level);
}

// A card opens level 1 while the home button is held. Back at the list, the reused block goes to
// finger 4 on card 2. The board must then show level 2, and the home button must not have fired.
TEST_P(EndedTouchTest, ListHomeHeldWhileACardOpensALevel) {
    watch(levels()->getMainButton(), "held");
    holdWhileAnotherFingerLeaves(levels()->getMainButton(), card(1), board());

    tapWith(3, centre(boardButton("btn_main")));
    settle(0.3);
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    reuse.handToNextTouch();
    tapWith(4, card(2));
    ASSERT_TRUE(reuse.handedOut());
    settle(0.3);
    EXPECT_EQ(count("held ended"), 0) << "the home button fired";
    EXPECT_EQ(scene->getCurrentScreen(), board());
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(1, 2));
}

// Each card's touch ends by a lift while the list is leaving. The page view must keep no claim
// after each of the three levels. Only the third touch is watched, so its block is the one handed
// on.
TEST_P(EndedTouchTest, LevelsOpenedFromCardsLeaveNoClaimOnThePages) {
    tessel::ui::PageView* pages = levels()->getPageView();
    ASSERT_EQ(pages->getCurrentPageIndex(), 0);
    for (int order = 1; order <= 3; ++order) {
        if (order == 3) reuse.watchNextTouch();
        // The card's touch ends while the list is leaving.
        down(1, card(order));
        finger(2, 1, card(order));
        settle(0.3);
        ASSERT_EQ(scene->getCurrentScreen(), board());
        EXPECT_TRUE(ClaimsOf::of(pages).empty()) << "after level " << order;
        tapWith(3, centre(boardButton("btn_main")));
        settle(0.3);
        ASSERT_EQ(scene->getCurrentScreen(), levels());
    }
    ASSERT_TRUE(reuse.holdsFreedTouch());

    // A drag leftwards on the background above the pages.
    const tessel::Rect box = pages->getBoundingBox();
    // The top centre of the page view in world space. The drag starts 150 right of it and 40
    // above, outside the pages.
    const Vec2 above = pages->getParent()->convertToWorldSpace(Vec2(box.origin.x + box.size.width * 0.5f, box.getMaxY()));
    const Vec2 from(above.x + 150, above.y + 40);
    reuse.handToNextTouch();
    down(4, from);
    ASSERT_TRUE(reuse.handedOut());
    // Six moves of 50 carry the drag 300 to the left before it ends. The page stays at 0 only if
    // the page view does not take the reused touch as the old one it claimed.
    for (int i = 1; i <= 6; ++i) {
        finger(1, 4, Vec2(from.x - 50.0f * i, from.y));
        stepFrame(0.02);
    }
    release(4, Vec2(from.x - 300, from.y));
    settle(0.5);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0) << "a drag off the pages turned a page";
}

// Three profiles times two release kinds give six runs of each test. Names join the profile name
// with "Lifted" or "Cancelled".
INSTANTIATE_TEST_SUITE_P(
    Profiles, EndedTouchTest,
    ::testing::Combine(::testing::Values(Profile::Pad, Profile::Phone, Profile::TallPhone),
                       ::testing::Values(Release::Lifted, Release::Cancelled)),
    [](const ::testing::TestParamInfo<std::tuple<Profile, Release>>& info) {
        return std::string(profileName(std::get<0>(info.param))) +
               (std::get<1>(info.param) == Release::Lifted ? "Lifted" : "Cancelled");
    });

}  // namespace
