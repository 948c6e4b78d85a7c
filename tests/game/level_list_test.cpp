// The level list: pages of the open areas and the opening rule, cell
// places, the tab row and its scrolling, taps, the result animation, the
// next-level step and the next-area tip.
#include "game_screen_fixture.h"

#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "level_item.h"
#include "level_layer.h"
#include "node_lookup.h"
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tessel::Vec2;

// True only for a Sprite that currently shows the named frame from the shared cache; any other
// kind of node gives false.
bool shows(tessel::Node* sprite, const std::string& frame) {
    auto* s = dynamic_cast<tessel::Sprite*>(sprite);
    return s && s->isFrameShown(tessel::SpriteFrameCache::getInstance()->getFrame(frame));
}

// Records the game events the list dispatches.
class EventLog {
public:
    // Listens to START, OVER and HOME for the object's lifetime and appends each event's code to
    // `events` in dispatch order; the destructor removes every listener so that no callback
    // outlives the log it writes to.
    EventLog() {
        for (int e : {GameEvent::START, GameEvent::OVER, GameEvent::HOME})
            listeners.push_back(addGameEventListener(e, [this, e](tessel::EventCustom*) { events.push_back(e); }));
    }
    ~EventLog() {
        for (auto* l : listeners) removeGameEventListener(l);
    }
    std::vector<int> events;
    std::vector<tessel::EventListenerCustom*> listeners;
};

class LevelListTest : public GameScreenTest {
protected:
    void levels(int areas, int classOpen, int lastAreaLevels = 9) { writeAreas(areas, classOpen, lastAreaLevels); }
    // Every level of the area passed, the first `perfects` of them perfect.
    static void results(int area, int perfects) {
        // Result codes as the tests read them: 2 perfect, 1 pass, 0 none; e.g. results(1, 3)
        // stores levels 1 to 3 as 2 and levels 4 to 9 as 1.
        for (int o = 1; o <= 9; ++o) UserDataUtil::setLevelResult(area, o, o <= perfects ? 2 : 1);
    }
    // A new director and empty player data: stored results never go down.
    void restartWithoutPlayerData() {
        // The director goes down before the data folder is removed, and the same profile comes
        // back up, so the next show() reads empty player data.
        tearDownDirector();
        std::filesystem::remove_all(dir.path("data"));
        setUpProfile(profile);
    }
    LevelLayer* show() {
        list = LevelLayer::create();
        runWith(list);
        advance(0.5);  // the turn to the newest page
        return list;
    }
    tessel::ui::Layout* tab(int index) {
        // Tab indexes start at 0 and match page indexes; the cast gives null for an item that is
        // not a Layout.
        return dynamic_cast<tessel::ui::Layout*>(list->getListView()->getItem(index));
    }
    // A tap on the centre of a cell's picture area.
    void tapCell(LevelItem* item, float dx = 0) {
        // Only the release point moves by dx, so a non-zero dx turns the tap into a drag of dx
        // points.
        tessel::ui::Layout* area = item->getPictureArea();
        const Vec2 centre = area->convertToWorldSpace(Vec2(area->getContentSize().width / 2, area->getContentSize().height / 2));
        touchDown(centre);
        touchUp(centre + Vec2(dx, 0));
    }

    LevelLayer* list = nullptr;
};

TEST_F(LevelListTest, OpensAreasByPassesAndPerfects) {
    // With class_open 3, area 1's three perfects open area 2, but area 2's two perfects leave area
    // 3 shut: two pages, the newest (index 1) current, while the tab row still lists all four
    // areas.
    levels(4, 3);
    results(1, 3);
    results(2, 2);
    show();
    ASSERT_EQ(list->getPageView()->getPages().size(), 2u);
    ASSERT_EQ(list->getListView()->getItems().size(), 4u);
    EXPECT_EQ(list->getPageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(list->getCurrentPage(), 1);
    // The current tab shows page_2, an open one page_3 and a locked one page_1.
    EXPECT_EQ(tab(0)->getBackGroundImageFile(), "page_3.png");
    EXPECT_EQ(tab(1)->getBackGroundImageFile(), "page_2.png");
    EXPECT_EQ(tab(2)->getBackGroundImageFile(), "page_1.png");
    EXPECT_EQ(tab(3)->getBackGroundImageFile(), "page_1.png");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tab(i)->getTag(), i + 1);
    // The current tab shows the page number, an open one and a locked one the area's.
    EXPECT_TRUE(tab(1)->getChildByName("page2")->isVisible());
    EXPECT_FALSE(tab(1)->getChildByName("page3")->isVisible());
    EXPECT_EQ(getNodeText(tab(1)->getChildByName("page2")), "2");
    EXPECT_EQ(getNodeText(tab(0)->getChildByName("page3")), "1");
    EXPECT_EQ(getNodeText(tab(3)->getChildByName("page")), "4");
    EXPECT_FALSE(tab(3)->getChildByName("page3")->isVisible());
    // A cell shows its stored result.
    EXPECT_TRUE(shows(list->findLevelItem(0, 1)->getStatusImage(), "litt_perfect.png"));
    EXPECT_TRUE(shows(list->findLevelItem(0, 4)->getStatusImage(), "litt_pass.png"));

    // A third perfect in area 2 opens area 3 as well.
    restartWithoutPlayerData();
    levels(4, 3);
    results(1, 3);
    results(2, 3);
    show();
    // Areas 1 to 3 open; area 4 stays shut because area 3 has no results.
    EXPECT_EQ(list->getPageView()->getPages().size(), 3u);
    EXPECT_EQ(list->getPageView()->getCurrentPageIndex(), 2);
}

TEST_F(LevelListTest, AnUnpassedLevelOrAMissingOneEndsTheOpenAreas) {
    // Level 5 of area 1 has no result, so area 2 stays shut despite eight perfects.
    levels(3, 3);
    for (int o = 1; o <= 9; ++o)
        if (o != 5) UserDataUtil::setLevelResult(1, o, 2);
    show();
    EXPECT_EQ(list->getPageView()->getPages().size(), 1u);

    // An area with fewer levels in the data opens on the ones it has.
    restartWithoutPlayerData();
    levels(3, 3, 9);
    // Replaces the level data with three levels in area 1 and one in area 2; destroying the
    // DataUtil instance makes the next read load this data instead of what writeAreas left.
    writeLevelData(
        "{\"Level\":[{\"levelId\":1,\"area\":1,\"order\":1,\"fileId\":1},{\"levelId\":2,\"area\":1,\"order\":2,"
        "\"fileId\":1},{\"levelId\":3,\"area\":1,\"order\":3,\"fileId\":1},{\"levelId\":4,\"area\":2,\"order\":1,"
        "\"fileId\":1}]}",
        "{\"Param\":[{\"id\":1,\"hint_initial\":3,\"hint_cost\":1,\"class_nums\":9,\"class_open\":3}]}");
    DataUtil::destroyInstance();
    for (int o = 1; o <= 3; ++o) UserDataUtil::setLevelResult(1, o, 2);
    show();
    // Three passed levels count as the whole area and open area 2; page 0 holds one cell per
    // level.
    EXPECT_EQ(list->getPageView()->getPages().size(), 2u);
    EXPECT_EQ(list->getPageView()->getPage(0)->getChildrenCount(), 3u);
}

TEST_F(LevelListTest, PlacesCellsInThreeRowsOfThree) {
    levels(2, 3);
    results(1, 3);
    show();
    // At launch the columns sit at x 15, 215 and 415 (200 apart) and the rows at y 400, 200 and 0
    // from the top down, so order 4 starts the second row and order 9 ends the third.
    const struct {
        int order;
        float x, y;
    } atStart[] = {{1, 15, 400}, {2, 215, 400}, {3, 415, 400}, {4, 15, 200}, {7, 15, 0}, {9, 415, 0}};
    for (const auto& c : atStart) {
        LevelItem* item = list->findLevelItem(0, c.order);
        ASSERT_NE(item, nullptr) << c.order;
        EXPECT_EQ(item->getPosition(), Vec2(c.x, c.y)) << c.order;
    }

    // A page opened during play sits 15 points left and 5 lower.
    restartWithoutPlayerData();
    levels(2, 3);
    results(1, 2);
    show();
    ASSERT_EQ(list->getPageView()->getPages().size(), 1u);
    // A ninth perfect stored during play, then checkOutPage, adds the page; its cells sit at (0,
    // 395), 15 left of and 5 below the (15, 400) of a page made at launch.
    UserDataUtil::setLevelResult(1, 9, 2);
    list->checkOutPage();
    ASSERT_EQ(list->getPageView()->getPages().size(), 2u);
    EXPECT_EQ(list->findLevelItem(1, 1)->getPosition(), Vec2(0, 395));
    EXPECT_EQ(list->findLevelItem(1, 7)->getPosition(), Vec2(0, -5));
    EXPECT_EQ(tab(1)->getBackGroundImageFile(), "page_3.png");
    // Nothing opens twice, and there is no area after the last.
    list->checkOutPage();
    results(2, 9);
    list->checkOutPage();
    EXPECT_EQ(list->getPageView()->getPages().size(), 2u);
}

TEST(TabScroll, KeepsTheCurrentTabInViewWithinTheRow) {
    // Each case gives the current page, the number of tabs, whether tabScrollPercent reports a
    // scroll and the percent it must set; with seven tabs pages 3, 4 and 5 give 0, 50 and 100
    // while pages 0, 2 and 6 do not scroll. The percent is checked only when the call returns
    // true.
    const struct {
        int page, tabs;
        bool scrolls;
        double percent;
    } cases[] = {
        {3, 7, true, 0},    {4, 7, true, 50},  {5, 7, true, 100}, {0, 7, false, 0}, {2, 7, false, 0},
        {6, 7, false, 0},   {0, 5, false, 0},  {4, 5, false, 0},  {3, 6, true, 0},  {4, 6, true, 100},
        // Rows shorter than five tabs fit; the bare formula would divide
        // by a negative number and scroll them the wrong way.
        {2, 4, false, 0},   {3, 4, false, 0},  {2, 3, false, 0},  {1, 3, false, 0}, {0, 1, false, 0},
        {0, 0, false, 0},
    };
    for (const auto& c : cases) {
        double percent = -1;
        EXPECT_EQ(tabScrollPercent(c.page, c.tabs, percent), c.scrolls) << c.page << " of " << c.tabs;
        if (c.scrolls) {
            EXPECT_DOUBLE_EQ(percent, c.percent) << c.page << " of " << c.tabs;
        }
    }
}

TEST_F(LevelListTest, TabRowFollowsTheCurrentPage) {
    // class_open 0 with every level of areas 1 to 6 passed opens all seven areas, enough tabs for
    // the row to be wider than its view.
    levels(7, 0);
    for (int a = 1; a <= 6; ++a) results(a, 0);
    show();
    ASSERT_EQ(list->getPageView()->getPages().size(), 7u);
    tessel::ui::ListView* tabs = list->getListView();
    // Expected positions are minus the fraction times travel; e.g. page 4 at 0.5 puts the inner
    // container half of travel to the left.
    const float travel = tabs->getInnerContainer()->getContentSize().width - tabs->getContentSize().width;
    ASSERT_GT(travel, 0);
    // The last page is current: the row stays where it was.
    EXPECT_FLOAT_EQ(tabs->getInnerContainer()->getPositionX(), 0);
    // Page 1 expects the same 1.0 as page 5 before it: a page that needs no scroll leaves the row
    // where it was.
    for (const auto& step : std::vector<std::pair<int, float>>{{4, 0.5f}, {3, 0.0f}, {5, 1.0f}, {1, 1.0f}}) {
        list->getPageView()->scrollToPage(step.first);
        advance(0.6);
        EXPECT_EQ(list->getCurrentPage(), step.first);
        EXPECT_NEAR(tabs->getInnerContainer()->getPositionX(), -step.second * travel, 0.5f) << step.first;
        EXPECT_EQ(list->getHighlightedTab(), tab(step.first));
        EXPECT_EQ(getNodeText(tab(step.first)->getChildByName("page2")), std::to_string(step.first + 1));
    }
    // The tab left behind shows its area again.
    EXPECT_EQ(tab(5)->getBackGroundImageFile(), "page_3.png");
    EXPECT_TRUE(tab(5)->getChildByName("page3")->isVisible());
    EXPECT_FALSE(tab(5)->getChildByName("page2")->isVisible());
}

TEST_F(LevelListTest, ShortTabRowStaysInPlace) {
    // Four tabs make a short row, which stays at x 0 whatever page is current.
    levels(4, 0);
    for (int a = 1; a <= 3; ++a) results(a, 0);
    show();
    tessel::ui::ListView* tabs = list->getListView();
    for (int page : {2, 3, 1, 0}) {
        list->getPageView()->scrollToPage(page);
        advance(0.6);
        EXPECT_EQ(list->getCurrentPage(), page);
        EXPECT_FLOAT_EQ(tabs->getInnerContainer()->getPositionX(), 0) << page;
    }
}

TEST_F(LevelListTest, TapsStartLevelsOfTheCurrentPageOnly) {
    levels(2, 0);
    results(1, 0);
    // The log exists before show() so that any event from the list is recorded.
    EventLog log;
    show();
    ASSERT_EQ(list->getPageView()->getCurrentPageIndex(), 1);
    // A finger that moved 5 points is a drag (25 >= 20), 4 points a tap.
    tapCell(list->findLevelItem(1, 2), 5);
    EXPECT_TRUE(log.events.empty());
    tapCell(list->findLevelItem(1, 2), 4);
    ASSERT_EQ(log.events, std::vector<int>{GameEvent::START});
    // Page index 1 holds area 2 and cells are found by their 1-based order, so the tapped cell
    // starts area 2, level 2.
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(2, 2));
    EXPECT_EQ(list->getSelectedItem(), list->findLevelItem(1, 2));
    // A cell of a page that is not the current one starts nothing.
    list->setSelectedItem(list->findLevelItem(0, 1));
    list->enterLevel();
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(LevelListTest, ResultImageFliesToTheCellForANewBest) {
    // Last result 1 against previous best 0 is a new best, so showResult adds one child, the
    // big_pass image, at the result z order.
    levels(1, 3);
    show();
    LevelItem* cell = list->findLevelItem(0, 3);
    list->setSelectedItem(cell);
    GameState::getInstance()->setLastResult(1);
    GameState::getInstance()->setPreviousBest(0);
    UserDataUtil::setLevelResult(1, 3, 1);
    const size_t before = list->getChildrenCount();
    list->showResult();
    ASSERT_EQ(list->getChildrenCount(), before + 1);
    tessel::Node* image = list->getChildren().back();
    EXPECT_TRUE(shows(image, "big_pass.png"));
    EXPECT_EQ(image->getLocalZOrder(), LevelLayer::kResultZOrder);
    EXPECT_TRUE(list->isResultAnimationRunning());
    screenshot("level-list-result");

    // Taps wait for the animation.
    EventLog log;
    // At 0.2 s the image still sits at the pad's centre (384, 512) and a tap starts nothing; at
    // 0.8 s the cell still shows no_start, and by 1.4 s the image is gone, the cell shows
    // litt_pass and taps start levels again.
    advance(0.2);
    tapCell(list->findLevelItem(0, 1));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(image->getPosition(), Vec2(384, 512));  // still waiting
    advance(0.6);
    EXPECT_TRUE(shows(cell->getStatusImage(), "no_start.png"));
    advance(0.6);
    EXPECT_FALSE(list->isResultAnimationRunning());
    EXPECT_EQ(list->getChildrenCount(), before);
    EXPECT_TRUE(shows(cell->getStatusImage(), "litt_pass.png"));
    tapCell(list->findLevelItem(0, 1));
    EXPECT_EQ(log.events, std::vector<int>{GameEvent::START});
}

TEST_F(LevelListTest, FailuresAndOldPassesSlideOffToTheRight) {
    levels(1, 3);
    show();
    // Pairs are (last result, previous best): a failure, a pass under an old perfect, and a pass
    // equal to an old pass; none is a new best, so the image moves right at the same height and
    // scale, is removed, and the cell keeps its old best.
    for (const auto& rb : std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {1, 1}}) {
        LevelItem* cell = list->findLevelItem(0, 2);
        cell->setResult(rb.second);
        list->setSelectedItem(cell);
        GameState::getInstance()->setLastResult(rb.first);
        GameState::getInstance()->setPreviousBest(rb.second);
        const size_t before = list->getChildrenCount();
        list->showResult();
        tessel::Node* image = list->getChildren().back();
        EXPECT_TRUE(shows(image, rb.first == 0 ? "big_fail.png" : "big_pass.png"));
        advance(0.3 + 0.5);
        EXPECT_GT(image->getPositionX(), 384);
        EXPECT_NEAR(image->getPositionY(), 512, 0.01);
        EXPECT_FLOAT_EQ(image->getScale(), 1.0f);
        advance(0.6);
        EXPECT_EQ(list->getChildrenCount(), before);
        EXPECT_FALSE(list->isResultAnimationRunning());
        EXPECT_TRUE(shows(cell->getStatusImage(), rb.second == 2 ? "litt_perfect.png"
                                                  : rb.second == 1 ? "litt_pass.png"
                                                                   : "no_start.png"));
    }
}

TEST_F(LevelListTest, LeavingTheSceneClearsTheAnimationAndTheTip) {
    // After two checkOutTips calls with area 1 passed the overlay holds one tip; taking the list
    // out of the scene clears both the animation and the overlay, and after it comes back the tip
    // state reads -1.
    levels(1, 3);
    show();
    list->setSelectedItem(list->findLevelItem(0, 1));
    list->showResult();
    results(1, 1);
    list->checkOutTips();
    list->checkOutTips();
    EXPECT_EQ(list->getOverlay()->getChildrenCount(), 1u);
    // The retain keeps the list alive while it is out of the scene; the release comes after it is
    // added back.
    list->retain();
    list->removeFromParent();
    EXPECT_FALSE(list->isResultAnimationRunning());
    EXPECT_EQ(list->getOverlay()->getChildrenCount(), 0u);
    tessel::Director::getInstance()->getRunningScene()->addChild(list);
    list->release();
    EXPECT_EQ(list->getTipState(), -1);
}

TEST_F(LevelListTest, NextLevelStepsThroughAreasAndEndsAfterTheLast) {
    levels(2, 3);
    results(1, 2);
    EventLog log;
    show();
    ASSERT_EQ(list->getPageView()->getPages().size(), 1u);
    // The ninth level finished perfect, making the third perfect of area 1.
    GameState* state = GameState::getInstance();
    // With order 8 selected and level (1, 8) current, gotoNextLevel moves to (1, 9) on the same
    // page.
    list->setSelectedItem(list->findLevelItem(0, 8));
    state->setCurrentLevel(DataUtil::getInstance()->getLevel(1, 8));
    list->gotoNextLevel();
    EXPECT_EQ(state->getCurrentLevel(), DataUtil::getInstance()->getLevel(1, 9));
    EXPECT_EQ(list->getSelectedItem(), list->findLevelItem(0, 9));

    // Storing the perfect and marking it gives area 1 its third perfect, so a second page appears;
    // the next step crosses to area 2, order 1, and within 0.5 s the page view is on index 1.
    UserDataUtil::setLevelResult(1, 9, 2);
    state->setLastResult(2);
    state->setPreviousBest(1);
    list->markLevelResult();
    EXPECT_TRUE(shows(list->findLevelItem(0, 9)->getStatusImage(), "litt_perfect.png"));
    ASSERT_EQ(list->getPageView()->getPages().size(), 2u);
    list->gotoNextLevel();
    EXPECT_EQ(state->getCurrentLevel(), DataUtil::getInstance()->getLevel(2, 1));
    EXPECT_EQ(list->getSelectedItem(), list->findLevelItem(1, 1));
    advance(0.5);
    EXPECT_EQ(list->getPageView()->getCurrentPageIndex(), 1);

    // After the last level of the last open area: the list with the result.
    state->setCurrentLevel(DataUtil::getInstance()->getLevel(2, 9));
    log.events.clear();
    // From the last level of the last open area only OVER is dispatched and the current level
    // stays as it was.
    list->gotoNextLevel();
    EXPECT_EQ(log.events, std::vector<int>{GameEvent::OVER});
    EXPECT_EQ(state->getCurrentLevel(), DataUtil::getInstance()->getLevel(2, 9));
}

TEST_F(LevelListTest, MarkShowsOnlyANewBest) {
    levels(1, 3);
    show();
    LevelItem* cell = list->findLevelItem(0, 1);
    list->markLevelResult();  // nothing selected: nothing happens
    list->setSelectedItem(cell);
    GameState* state = GameState::getInstance();
    state->setLastResult(1);
    state->setPreviousBest(1);
    // Last result 1 with previous best 1 is no new best, so the cell keeps no_start; with previous
    // best 0 the mark shows litt_pass.
    list->markLevelResult();
    EXPECT_TRUE(shows(cell->getStatusImage(), "no_start.png"));
    state->setPreviousBest(0);
    list->markLevelResult();
    EXPECT_TRUE(shows(cell->getStatusImage(), "litt_pass.png"));
}

// A swipe that begins on a card turns the page and opens no level, in
// either direction; the page moves the card along under the finger.
TEST_F(LevelListTest, SwipeThatBeginsOnACardTurnsThePage) {
    levels(2, 0);
    results(1, 0);
    EventLog log;
    show();
    // Pairs are the start page and the drag distance; 300 points in ten moves of one frame each,
    // from cell 5's centre, turn page 1 to page 0, then -300 turns page 0 back to page 1.
    for (const auto& swipe : std::vector<std::pair<int, float>>{{1, 300.0f}, {0, -300.0f}}) {
        const int from = swipe.first;
        ASSERT_EQ(list->getPageView()->getCurrentPageIndex(), from);
        tessel::ui::Layout* area = list->findLevelItem(from, 5)->getPictureArea();
        const Vec2 start = area->convertToWorldSpace(Vec2(area->getContentSize().width / 2, area->getContentSize().height / 2));
        touchDown(start);
        for (int i = 1; i <= 10; ++i) {
            touchMove(start + Vec2(swipe.second * i / 10, 0));
            stepFrame();
        }
        touchUp(start + Vec2(swipe.second, 0));
        advance(1.0);
        EXPECT_EQ(list->getPageView()->getCurrentPageIndex(), 1 - from);
        EXPECT_TRUE(log.events.empty()) << "a swipe from page " << from << " opened a level";
    }
}

// A touch that ends while the list is out of the scene never reaches the
// list's swipe listener; once back, the list holds no claim on it (the
// touch is freed at its end).
TEST_F(LevelListTest, TouchesEndingWhileTheListIsAwayAreNotKept) {
    levels(1, 0);
    show();
    tessel::ui::Layout* area = list->findLevelItem(0, 5)->getPictureArea();
    const Vec2 at = area->convertToWorldSpace(Vec2(area->getContentSize().width / 2, area->getContentSize().height / 2));
    tessel::Node* scene = list->getParent();
    // Three rounds, so a claim left from any round shows up; each touch begins with the list in
    // the scene and ends after it is removed.
    for (int round = 0; round < 3; ++round) {
        touchDown(at);
        list->retain();
        list->removeFromParent();
        touchUp(at);
        scene->addChild(list);
        list->release();
        stepFrame();
        ASSERT_NE(list->getSwipeListener(), nullptr);
        EXPECT_TRUE(list->getSwipeListener()->getClaimedTouches().empty()) << "round " << round;
    }
}

TEST_F(LevelListTest, TipForTheLastOpenAreaAfterTheFirstSwipe) {
    levels(2, 3);
    results(1, 1);
    show();
    ASSERT_EQ(list->getPageView()->getPages().size(), 1u);
    // A 60-point drag to the left at y 512; the first leaves tip state 0 and an empty overlay, the
    // second sets state 1 and shows the tip, a third adds no second tip, and 2.1 s later the tip
    // is gone and the state is 0 again.
    auto swipeLeft = [this] {
        touchDown(Vec2(500, 512));
        touchUp(Vec2(440, 512));
    };
    swipeLeft();
    EXPECT_EQ(list->getTipState(), 0);
    EXPECT_EQ(list->getOverlay()->getChildrenCount(), 0u);
    swipeLeft();
    EXPECT_EQ(list->getTipState(), 1);
    ASSERT_EQ(list->getOverlay()->getChildrenCount(), 1u);
    EXPECT_TRUE(shows(list->getOverlay()->getChildren().front(), "en/nextPage_factor.png"));
    screenshot("level-list-tip");
    swipeLeft();
    EXPECT_EQ(list->getOverlay()->getChildrenCount(), 1u);
    // A swipe to the right never shows it.
    advance(2.1);
    EXPECT_EQ(list->getTipState(), 0);
    EXPECT_EQ(list->getOverlay()->getChildrenCount(), 0u);
    touchDown(Vec2(440, 512));
    touchUp(Vec2(500, 512));
    EXPECT_EQ(list->getTipState(), 0);

    // Not fully passed: no tip.
    restartWithoutPlayerData();
    levels(2, 3);
    // Eight of area 1's nine levels passed, so the area counts as not fully passed.
    for (int o = 1; o <= 8; ++o) UserDataUtil::setLevelResult(1, o, 1);
    show();
    swipeLeft();
    swipeLeft();
    EXPECT_EQ(list->getTipState(), 0);
}

TEST_F(LevelListTest, BackButtonGoesHome) {
    levels(1, 3);
    EventLog log;
    show();
    // One tap dispatches HOME once and stops the music once, as the recording audio shows.
    tapNode(list->getMainButton());
    EXPECT_EQ(log.events, std::vector<int>{GameEvent::HOME});
    EXPECT_EQ(audio.count("stop music"), 1);
    screenshot("level-list");
}

TEST_F(LevelListTest, TallPhoneLayout) {
    // The profile changes after SetUp's pad view; the list comes out scaled by kTallPhoneScale and
    // moved to (5, 0).
    setUpProfile(Profile::TallPhone);
    levels(2, 3);
    show();
    EXPECT_FLOAT_EQ(list->getScale(), LevelLayer::kTallPhoneScale);
    EXPECT_EQ(list->getPosition(), Vec2(5, 0));
    tessel::Node* listPanel = list->getRootNode()->getChildByName("list");
    tessel::ui::Button* main = list->getMainButton();
    // The main button sits 30 points left of the list panel's left edge; e.g. a panel at x 400,
    // 600 wide, and a button 80 wide give 400 - 300 - 40 - 30 = 30, and its y is 32 above the
    // panel's.
    EXPECT_FLOAT_EQ(main->getPositionX(), listPanel->getPositionX() - listPanel->getContentSize().width * 0.5f -
                                              main->getContentSize().width * 0.5f - 30);
    EXPECT_FLOAT_EQ(main->getPositionY(), listPanel->getPositionY() + 32);
    tessel::Node* pagePanel = list->getRootNode()->getChildByName("page");
    EXPECT_FLOAT_EQ(pagePanel->getPositionY(), tessel::Director::getInstance()->getWinSize().height * 0.5f);
    // Cells still take taps where they are drawn.
    EventLog log;
    // tapCell converts through world space, so the scaled and shifted cell still takes the tap and
    // starts a level.
    tapCell(list->findLevelItem(0, 5));
    EXPECT_EQ(log.events, std::vector<int>{GameEvent::START});
    screenshot("level-list");
}

}  // namespace
