// The main scene and the start screen: screens switch only through the
// game events, the level list's short stay under the board, the
// interstitial rule, and the start screen's buttons and tall-phone places.
#include "game_screen_fixture.h"

#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "level_item.h"
#include "level_layer.h"
#include "main_layer.h"
#include "main_scene.h"
#include "node_lookup.h"
#include "tiled_layer.h"
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using tessel::Vec2;

class MainSceneTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // The lambda reads now at each call rather than copying it, so a later assignment to now
        // moves the scene's clock at once.
        MainScene::setClock([this] { return now; });
        MainScene::setInterstitialPresenter([this] {
            // Counted before ready is checked, so asked also grows when no ad is available.
            ++asked;
            // Returning false tells the scene that nothing was shown, which the interstitial test
            // uses to check that the last shown time is kept.
            if (!ready) return false;
            ++shown;
            return true;
        });
    }
    void TearDown() override {
        // The hooks are static and capture this, so they are cleared before the fixture goes away
        // and no later test calls into it.
        MainScene::setClock(nullptr);
        MainScene::setInterstitialPresenter(nullptr);
        GameScreenTest::TearDown();
    }
    // Keeps the MainScene found among the new scene's children (the last match if there are
    // several, unchanged if none), runs the scene and steps one frame before the test looks at its
    // screens.
    MainScene* start() {
        tessel::Scene* s = MainScene::createScene();
        for (tessel::Node* child : s->getChildren())
            if (auto* main = dynamic_cast<MainScene*>(child)) scene = main;
        tessel::Director::getInstance()->runWithScene(s);
        stepFrame();
        return scene;
    }
    // A screen counts as shown only when it hangs directly under the MainScene; a null screen
    // counts as not shown.
    bool inScene(tessel::Node* screen) const { return screen && screen->getParent() == scene; }
    // Adds the three checks as integers; the tests expect exactly 1, so only one screen is
    // attached at a time.
    int screensInScene() const {
        return inScene(scene->getStartScreen()) + inScene(scene->getLevelList()) + inScene(scene->getBoard());
    }

    MainScene* scene = nullptr;
    // Seconds, as the interstitial test treats 180 of them as three minutes.
    int64_t now = 1000000;
    bool ready = true;
    int asked = 0;
    int shown = 0;
};

TEST_F(MainSceneTest, ScreensSwitchThroughTheGameEvents) {
    writeAreas(2, 3);
    start();
    // Right after start the start screen is current, drawn at its own z order and alone in the
    // scene.
    EXPECT_EQ(scene->getCurrentScreen(), scene->getStartScreen());
    EXPECT_EQ(scene->getStartScreen()->getLocalZOrder(), MainScene::kStartScreenZOrder);
    EXPECT_EQ(screensInScene(), 1);
    screenshot("start");

    // LEVEL_DONE from the start screen brings up the level list in place of the start screen, not
    // on top of it, as the count of one shows.
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(scene->getCurrentScreen(), scene->getLevelList());
    EXPECT_EQ(scene->getLevelList()->getLocalZOrder(), MainScene::kLevelListZOrder);
    EXPECT_EQ(screensInScene(), 1);

    // The board is built for GameState's current level, so that level is set before START; cells
    // in use above zero show the level was loaded.
    GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(1, 2));
    dispatchGameEvent(GameEvent::START);
    EXPECT_EQ(scene->getCurrentScreen(), scene->getBoard());
    EXPECT_EQ(scene->getBoard()->getLocalZOrder(), MainScene::kBoardZOrder);
    EXPECT_GT(scene->getBoard()->getCellsInUse(), 0);
    EXPECT_EQ(screensInScene(), 1);

    // Restart and coin events leave the screen as it is.
    dispatchGameEvent(GameEvent::RESTART);
    EXPECT_EQ(scene->getCurrentScreen(), scene->getBoard());
    // HOME from the board goes straight to the start screen and detaches the board.
    dispatchGameEvent(GameEvent::HOME);
    EXPECT_EQ(scene->getCurrentScreen(), scene->getStartScreen());
    EXPECT_EQ(screensInScene(), 1);
    // The board's coin label follows a coin although the board is not shown.
    UserDataUtil::setCoin(7);
    // The stored coin is set before COIN is dispatched, and the detached board's label is expected
    // to show that stored value, 7.
    dispatchGameEvent(GameEvent::COIN);
    EXPECT_EQ(getNodeText(scene->getBoard()->getCoinLabel()), "7");
    EXPECT_EQ(scene->getCurrentScreen(), scene->getStartScreen());
}

TEST_F(MainSceneTest, NextLevelKeepsTheListUnderTheBoardForAMoment) {
    writeAreas(1, 3);
    start();
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    LevelLayer* list = scene->getLevelList();
    // Card (0, 1) holds level (1, 1) here, so after LEVEL_NEXT the current level is expected to be
    // (1, 2).
    list->setSelectedItem(list->findLevelItem(0, 1));
    list->enterLevel();
    ASSERT_EQ(scene->getCurrentScreen(), scene->getBoard());

    GameState::getInstance()->setLastResult(1);
    dispatchGameEvent(GameEvent::LEVEL_NEXT);
    EXPECT_EQ(scene->getCurrentScreen(), scene->getBoard());
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(1, 2));
    // The list is not detached at once: it stays in the scene at z order 0, under the board.
    ASSERT_TRUE(inScene(list));
    EXPECT_EQ(list->getLocalZOrder(), 0);
    // The removal falls between 0.7 s and 0.9 s after LEVEL_NEXT: still attached after 0.7, gone
    // after 0.2 more.
    advance(0.7);
    EXPECT_TRUE(inScene(list));
    advance(0.2);
    EXPECT_FALSE(inScene(list));
    EXPECT_EQ(scene->getCurrentScreen(), scene->getBoard());

    // Back to the list while it still lies under the board: it is shown
    // once and stays.
    dispatchGameEvent(GameEvent::LEVEL_NEXT);
    ASSERT_TRUE(inScene(list));
    // LEVEL_DONE arrives while the list still lies under the board; a full second later, past the
    // earlier removal time, the list is still attached and raised to its own z order.
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    advance(1.0);
    EXPECT_TRUE(inScene(list));
    EXPECT_EQ(scene->getCurrentScreen(), list);
    EXPECT_EQ(list->getLocalZOrder(), MainScene::kLevelListZOrder);
}

// Both taps of a quick double tap on a level card land in one frame: the
// second reaches the board before the board was first drawn. The board
// still takes a move afterwards.
TEST_F(MainSceneTest, BoardOpenedByTwoTapsInOneFrameTakesAMove) {
    writeAreas(1, 3);
    start();
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    advance(0.5);
    // tap is given a world position, so the centre of the card's picture area is converted from
    // its local space.
    tessel::ui::Layout* picture = scene->getLevelList()->findLevelItem(0, 1)->getPictureArea();
    const Vec2 card = picture->convertToWorldSpace(
        Vec2(picture->getContentSize().width / 2, picture->getContentSize().height / 2));
    // The two taps run with no frame stepped between them.
    tap(card);
    tap(card);
    ASSERT_EQ(scene->getCurrentScreen(), scene->getBoard());
    advance(0.5);

    TiledLayer* board = scene->getBoard();
    CellSprite* other = nullptr;
    // Looks among the used cells for one whose colour differs from the selected colour, so tapping
    // it counts as a move; the assert stops the test if every used cell has the selected colour.
    for (int i = 0; i < board->getCellsInUse() && !other; ++i)
        if (board->getCellPool().at(i)->getColorIndex() != board->getSelectedColor()) other = board->getCellPool().at(i);
    ASSERT_NE(other, nullptr);
    tapNode(other);
    EXPECT_EQ(board->getSteps(), 1);
}

TEST_F(MainSceneTest, NextAfterTheLastLevelEndsOnTheListOnce) {
    writeAreas(1, 3);
    start();
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    LevelLayer* list = scene->getLevelList();
    // Card (0, 9) is the last level, so LEVEL_NEXT has no level to go on to.
    list->setSelectedItem(list->findLevelItem(0, 9));
    list->enterLevel();
    ASSERT_EQ(scene->getCurrentScreen(), scene->getBoard());
    GameState::getInstance()->setLastResult(0);
    // The child count is taken before LEVEL_NEXT: ending on the list adds no node to the scene.
    const size_t children = scene->getChildrenCount();
    dispatchGameEvent(GameEvent::LEVEL_NEXT);
    EXPECT_EQ(scene->getCurrentScreen(), list);
    EXPECT_EQ(list->getLocalZOrder(), MainScene::kLevelListZOrder);
    EXPECT_EQ(scene->getChildrenCount(), children);
    // The list runs its result animation and is still attached a second later, unlike a list that
    // only lay under the board.
    EXPECT_TRUE(list->isResultAnimationRunning());
    advance(1.0);
    EXPECT_TRUE(inScene(list));
}

TEST_F(MainSceneTest, InterstitialsKeepThreeMinutesApart) {
    writeAreas(1, 3);
    const int64_t t0 = now;
    start();
    // Starting the scene counts as the last interstitial, so the first one can come only three
    // minutes after start.
    EXPECT_EQ(scene->getLastInterstitialTime(), t0);
    // At 179 s the gap is one second short and the presenter is not even asked; at exactly 180 it
    // is asked and shows.
    now = t0 + 179;
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(asked, 0);
    now = t0 + 180;
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(shown, 1);
    const int64_t t = now;
    // 100 s after the shown one is inside the gap again, so nothing is asked.
    now = t + 100;
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(shown, 1);
    // None ready: the time stays, so the next appearance tries again.
    ready = false;
    now = t + 200;
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(scene->getLastInterstitialTime(), t);
    ready = true;
    // Ten seconds after the failed try the presenter is asked again, because that try left the
    // time at t.
    now = t + 210;
    dispatchGameEvent(GameEvent::LEVEL_DONE);
    EXPECT_EQ(shown, 2);
    // The list with results applies the rule twice but shows one.
    now = t + 500;
    GameState::getInstance()->setLastResult(0);
    // OVER at t + 500 makes one more ask (4) and one more show (3): the first application shows
    // and sets the time to now, so the second finds the gap not passed and does not ask.
    dispatchGameEvent(GameEvent::OVER);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(asked, 4);
}

TEST_F(MainSceneTest, StartScreenButtons) {
    writeAreas(1, 3);
    start();
    MainLayer* home = scene->getStartScreen();
    // The start screen's buttons are looked up by name under the start node's "bg" child.
    tessel::Node* bg = home->getStartNode()->getChildByName("bg");
    tapNode(bg->getChildByName("btn_start"));
    EXPECT_EQ(scene->getCurrentScreen(), scene->getLevelList());
    // One tap plays the click sound once and starts the music once.
    EXPECT_EQ(audio.count("click.wav"), 1);
    EXPECT_EQ(audio.count("music bj.mp3"), 1);
    // HOME brings the start screen back before the contact button is tried.
    dispatchGameEvent(GameEvent::HOME);

    // The contact page opens once however often its button is pressed.
    tapNode(bg->getChildByName("btn_contace"));
    tapNode(bg->getChildByName("btn_contace"));
    EXPECT_EQ(home->getContactNode()->getParent(), home);
    size_t pages = 0;
    // Counts the children that are the contact node itself, so a second attach would show as 2.
    for (tessel::Node* child : home->getChildren()) pages += child == home->getContactNode();
    EXPECT_EQ(pages, 1u);
    screenshot("contact");
    // The close button detaches the contact page from the start screen.
    tapNode(home->getCloseButton());
    EXPECT_EQ(home->getContactNode()->getParent(), nullptr);
}

TEST_F(MainSceneTest, StartScreenTallPhonePlaces) {
    // Reads a node's position either under the start node's "bg" child or directly under the start
    // node.
    const auto place = [](MainLayer* home, const std::string& name, bool inBg) {
        tessel::Node* parent = inBg ? home->getStartNode()->getChildByName("bg") : home->getStartNode();
        return parent->getChildByName(name)->getPosition();
    };
    // Built before the profile changes, so its positions are the reference for the tall-phone
    // ones.
    MainLayer* pad = MainLayer::create();
    // Each entry names a node, says whether it hangs under "bg" and gives how far the tall-phone
    // layout moves it from the reference; btn_contace is expected not to move.
    const struct {
        const char* name;
        bool inBg;
        Vec2 offset;
    } moves[] = {{"font_2", true, Vec2(0, 350)},         {"btn_start", true, Vec2(0, 150)},
                 {"btn_zan_word", false, Vec2(-100, 0)}, {"btn_more_word", false, Vec2(100, 0)},
                 {"btn_zan", true, Vec2(-100, 0)},       {"btn_more", true, Vec2(100, 0)},
                 {"btn_contace", true, Vec2(0, 0)}};
    std::vector<Vec2> padPlaces;
    for (const auto& m : moves) padPlaces.push_back(place(pad, m.name, m.inBg));
    const Vec2 padView = pad->getContactNode()->getChildByName("view")->getPosition();

    setUpProfile(Profile::TallPhone);
    MainLayer* tall = MainLayer::create();
    // For example, btn_start must sit 150 further in y than in the reference layer, and btn_zan
    // 100 further left in x.
    for (size_t i = 0; i < padPlaces.size(); ++i)
        EXPECT_EQ(place(tall, moves[i].name, moves[i].inBg), padPlaces[i] + moves[i].offset) << moves[i].name;
    // The contact page's view moves 200 in y.
    EXPECT_EQ(tall->getContactNode()->getChildByName("view")->getPosition(), padView + Vec2(0, 200));
    // The full scene is started under the tall-phone profile for the screenshot.
    writeAreas(1, 3);
    start();
    screenshot("start");
}

// A finished level's result image flies to its card for 1.3 s. However the
// list is left meanwhile, no image stays behind and the card shows the
// stored result when the list is back, in every profile.
class ResultFlightTest : public MainSceneTest, public ::testing::WithParamInterface<Profile> {
protected:
    // The profile is applied after the base set up, so the parameter replaces the fixture's
    // starting profile.
    void SetUp() override {
        MainSceneTest::SetUp();
        setUpProfile(GetParam());
    }
    // Result images are told apart from the list's other children only by their z order.
    static int resultImages(LevelLayer* list) {
        int images = 0;
        for (tessel::Node* child : list->getChildren()) images += child->getLocalZOrder() == LevelLayer::kResultZOrder;
        return images;
    }
    // False for a null or non-sprite node; otherwise compares the sprite with the cached frame of
    // that name.
    static bool shows(tessel::Node* sprite, const std::string& frame) {
        auto* s = dynamic_cast<tessel::Sprite*>(sprite);
        return s && s->isFrameShown(tessel::SpriteFrameCache::getInstance()->getFrame(frame));
    }
};

// Each way leaves the list mid-flight, waits two seconds in 0.05 s frames, longer than the 1.3 s
// flight, and brings the list back.
TEST_P(ResultFlightTest, LeavingTheListDuringTheFlightLandsTheResult) {
    const struct {
        const char* way;
        std::function<void()> leaveAndReturn;
    } ways[] = {
        {"home button",
         [this] {
             tapNode(scene->getLevelList()->getMainButton());
             ASSERT_EQ(scene->getCurrentScreen(), scene->getStartScreen());
             advance(2.0, 0.05);
             dispatchGameEvent(GameEvent::LEVEL_DONE);
         }},
        {"the board",
         [this] {
             GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(1, 2));
             dispatchGameEvent(GameEvent::START);
             advance(2.0, 0.05);
             dispatchGameEvent(GameEvent::LEVEL_DONE);
         }},
        {"scene change",
         [this] {
             tessel::Director* director = tessel::Director::getInstance();
             tessel::Scene* game = director->getRunningScene();
             // replaceScene lets the running scene go, so the game scene is retained across the
             // switch and released once it runs again.
             game->retain();
             director->replaceScene(tessel::Scene::create());
             advance(2.0, 0.05);
             director->replaceScene(game);
             game->release();
             stepFrame();  // back on the start screen
             dispatchGameEvent(GameEvent::LEVEL_DONE);
         }},
        // The game only stops drawing in the background; the flight goes on
        // when it is back.
        {"background",
         [this] {
             tessel::Director::getInstance()->stopAnimation();
             advance(5.0, 0.05);
             tessel::Director::getInstance()->startAnimation();
             advance(2.0, 0.05);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Each way starts from a fresh director and no stored results, so the card first shows
        // no_start.png; the profile is applied again for the new director.
        tearDownDirector();
        std::filesystem::remove_all(dir.path("data"));  // no results stored yet
        setUpProfile(GetParam());
        writeAreas(1, 3);
        start();
        dispatchGameEvent(GameEvent::LEVEL_DONE);
        LevelLayer* list = scene->getLevelList();
        advance(0.5);
        LevelItem* card = list->findLevelItem(0, 1);
        ASSERT_TRUE(shows(card->getStatusImage(), "no_start.png"));
        list->setSelectedItem(card);
        list->enterLevel();
        ASSERT_EQ(scene->getCurrentScreen(), scene->getBoard());
        // The board finished the level perfect: it stored the result, and
        // the result dialog's close button asks for the list with it.
        GameState::getInstance()->setLastResult(2);
        // The previous best is read before the new result is stored, because storing overwrites
        // it.
        GameState::getInstance()->setPreviousBest(UserDataUtil::getLevelResult(1, 1));
        UserDataUtil::setLevelResult(1, 1, 2);
        dispatchGameEvent(GameEvent::OVER);
        // The OVER event adds exactly one result image to the list at once.
        ASSERT_EQ(resultImages(list), 1);
        advance(0.6);  // waited, now on its way
        ASSERT_EQ(resultImages(list), 1);

        way.leaveAndReturn();
        ASSERT_EQ(scene->getCurrentScreen(), list);
        advance(2.0, 0.05);
        EXPECT_EQ(resultImages(list), 0);
        EXPECT_FALSE(list->isResultAnimationRunning());
        EXPECT_TRUE(shows(card->getStatusImage(), "litt_perfect.png"));
        // Spaces become dashes, so "home button" gives the name list-after-flight-home-button.
        std::string shot = std::string("list-after-flight-") + way.way;
        std::replace(shot.begin(), shot.end(), ' ', '-');
        screenshot(shot);
        // The list takes taps again.
        tapNode(list->findLevelItem(0, 3)->getPictureArea());
        EXPECT_EQ(scene->getCurrentScreen(), scene->getBoard());
    }
}

// Runs the suite once per profile; the name generator puts profileName into each test's name.
INSTANTIATE_TEST_SUITE_P(Profiles, ResultFlightTest,
                         ::testing::Values(Profile::Pad, Profile::Phone, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return std::string(profileName(info.param));
                         });

}  // namespace
