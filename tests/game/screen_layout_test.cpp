// The shipped screens laid out on a pad (768 x 1024 points), a phone
// (768 x 1152 points) and a tall phone (768 x 1366 points, where the screens move, turn and scale parts of
// themselves): what must be seen and touched lies inside the window and clear
// of the picture, the hint markers land on their cells, the dialogs stay on
// screen. With FLOOD_SCREENSHOT_DIR set, each case also saves what it drew.
#include "game_screen_fixture.h"

#include "board_dialogs.h"
#include "cell_sprite.h"
#include "data_util.h"
#include "game_state.h"
#include "level_item.h"
#include "level_layer.h"
#include "main_layer.h"
#include "node_lookup.h"
#include "result_layer.h"
#include "screen_loader.h"
#include "tiled_layer.h"
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/scene/layer.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/text_atlas.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using tessel::Rect;
using tessel::Vec2;

// Used as the builder handed to ScreenLoader::setBuilder in SetUp, and called directly for the
// background, so the screens the game loads and the ones the test loads come through the same
// loader.
tessel::Node* loadScreen(const std::string& file) { return tessel::CSLoader::createNodeFromFile(file); }

// The node's own rectangle in world coordinates (turns and scales included).
Rect worldBox(tessel::Node* node) {
    // The four corners are mapped one by one because a turned or flipped node's corners can land
    // anywhere; the result is the upright box around them, so a 100 x 40 node turned 90 degrees
    // yields a 40 x 100 box.
    const tessel::Size s = node->getContentSize();
    const Vec2 corners[4] = {node->convertToWorldSpace(Vec2(0, 0)), node->convertToWorldSpace(Vec2(s.width, 0)),
                             node->convertToWorldSpace(Vec2(0, s.height)),
                             node->convertToWorldSpace(Vec2(s.width, s.height))};
    // Seeding from corner 0 and then looping over all four corners, corner 0 included, leaves the
    // bounds unchanged by that first pass.
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Strict comparisons mean boxes that only share an edge do not count: one ending at x = 100 and
// another starting at x = 100 give 100 < 100, false.
bool overlaps(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// Parametrised on Profile, so each TEST_P below runs once for every profile listed in
// INSTANTIATE_TEST_SUITE_P.
class ScreenLayoutTest : public GameScreenTest, public ::testing::WithParamInterface<Profile> {
protected:
    // Runs before each test body: applies the profile under test, then routes screen loading
    // through loadScreen, so every screen created in the body is built for that profile.
    void SetUp() override {
        setUpProfile(GetParam());
        ScreenLoader::setBuilder(&loadScreen);
    }

    // The window in points, with its origin at (0, 0), as the director reports it for the current
    // profile.
    Rect window() const {
        const tessel::Size win = tessel::Director::getInstance()->getWinSize();
        return Rect(0, 0, win.width, win.height);
    }

    // ASSERT_NE inside a void helper returns only from the helper, so a missing node records a
    // failure and the calling test carries on. Half a point of slack is allowed on every side: a
    // box reaching y = 1024.3 in a 1024-point window passes, while one reaching 1024.6 fails.
    void expectOnScreen(tessel::Node* node, const std::string& what) {
        ASSERT_NE(node, nullptr) << what;
        const Rect box = worldBox(node);
        const Rect win = window();
        EXPECT_TRUE(box.getMinX() >= -0.5f && box.getMinY() >= -0.5f && box.getMaxX() <= win.getMaxX() + 0.5f &&
                    box.getMaxY() <= win.getMaxY() + 0.5f)
            << what << " at (" << box.getMinX() << ", " << box.getMinY() << ") - (" << box.getMaxX() << ", "
            << box.getMaxY() << ")";
    }

    // A scene with the background and `screen` over it.
    tessel::Scene* showOverBackground(tessel::Node* screen) {
        // The background goes in at z -1 so that it is drawn beneath the screen, which is added at
        // the default order. One frame is stepped after running the scene so that positions are
        // settled before anything is measured.
        tessel::Layer* layer = tessel::Layer::create();
        layer->addChild(loadScreen("BgLayer.csb"), -1);
        layer->addChild(screen);
        tessel::Scene* scene = runWith(layer);
        stepFrame();
        return scene;
    }
};

// The board shows every level with its cells, colour buttons, goal frame,
// step count and commands on screen and apart; a tall phone's hint markers
// sit on their cells.
TEST_P(ScreenLayoutTest, BoardShowsEveryLevelWithItsControlsClearOfThePicture) {
    TiledLayer* board = TiledLayer::create();
    ASSERT_NE(board, nullptr);
    showOverBackground(board);
    DataUtil* data = DataUtil::getInstance();
    int levels = 0;
    // Areas are counted from 1 until hasArea turns false, and each area is tried for orders 1 to
    // 9. Missing levels are skipped rather than failed.
    for (int area = 1; data->hasArea(area); ++area) {
        for (int order = 1; order <= 9; ++order) {
            LevelVo* level = data->getLevel(area, order);
            if (!level) continue;
            SCOPED_TRACE("level " + std::to_string(level->getLevelId()));
            ++levels;
            GameState::getInstance()->setCurrentLevel(level);
            // The level is loaded, then one frame is stepped, so the cells and controls are
            // measured where that level leaves them.
            board->loadLevel();
            stepFrame();

            std::vector<Rect> cells;
            // Only the first getCellsInUse() cells of the pool belong to the level; any pooled
            // cells beyond that count are not checked.
            for (int i = 0; i < board->getCellsInUse(); ++i) {
                CellSprite* cell = board->getCellPool().at(i);
                expectOnScreen(cell, "cell " + std::to_string(i));
                cells.push_back(worldBox(cell));
            }
            std::vector<std::pair<std::string, tessel::Node*>> controls = {
                {"frame", board->getFrame()}, {"step", board->getStepLabel()}};
            // Hidden colour buttons are left out of both the on-screen check and the overlap
            // checks.
            for (int colour = 1; colour <= 6; ++colour) {
                tessel::ui::Button* button = board->getColorButton(colour);
                ASSERT_NE(button, nullptr);
                if (button->isVisible()) controls.emplace_back("btn_" + std::to_string(colour), button);
            }
            tessel::Node* commands = board->getButtonPanel()->getChildByName("lucency");
            for (const char* name : {"btn_main", "btn_tips", "btn_restart"})
                controls.emplace_back(name, commands->getChildByName(name));
            // Each control is checked against every cell. After that, each unordered pair of
            // controls is checked once, since b starts at a + 1: 11 controls give 55 pairs.
            for (const auto& control : controls) {
                expectOnScreen(control.second, control.first);
                for (const Rect& cell : cells)
                    EXPECT_FALSE(overlaps(worldBox(control.second), cell)) << control.first << " covers a cell";
            }
            for (size_t a = 0; a < controls.size(); ++a)
                for (size_t b = a + 1; b < controls.size(); ++b)
                    EXPECT_FALSE(overlaps(worldBox(controls[a].second), worldBox(controls[b].second)))
                        << controls[a].first << " and " << controls[b].first;
            // The coin count sits on the hint button's corner.
            tessel::Node* coin = commands->getChildByName("btn_tips")->getChildByName("coin");
            // The badge is checked against the window and the cells, but not against the controls,
            // because it is meant to sit on the hint button.
            expectOnScreen(coin, "coin badge");
            for (const Rect& cell : cells) EXPECT_FALSE(overlaps(worldBox(coin), cell)) << "the coin badge covers a cell";
            // Nothing that carries meaning is drawn turned.
            for (tessel::Node* upright : {static_cast<tessel::Node*>(board->getFrame()), board->getStepLabel(),
                                          board->getMinimumLabel(), coin, static_cast<tessel::Node*>(board->getColorButton(1))}) {
                // The local unit x-vector is mapped to world space. An upright node keeps it
                // horizontal and pointing right, at any scale. A 90-degree turn gives roughly (0,
                // s), which fails the y check; a 180-degree turn or a flip gives a negative x,
                // which fails the second check.
                const Vec2 right = upright->convertToWorldSpace(Vec2(1, 0)) - upright->convertToWorldSpace(Vec2(0, 0));
                EXPECT_NEAR(right.y, 0.0f, 1e-3f) << upright->getName() << " is turned";
                EXPECT_GT(right.x, 0.0f) << upright->getName() << " is turned";
            }
            // Only the first level is saved, giving one board image per profile.
            if (area == 1 && order == 1) screenshot("board");
        }
    }
    // This lower bound keeps the loops from passing without checking anything if the level data
    // comes back empty.
    EXPECT_GE(levels, 54);
}

// The board's two words, "GOAL" over the goal number and "STEPS" under the
// step count, are drawn one size in every profile (a tall phone scales and
// turns their parents differently), and "STEPS" keeps clear of the goal
// frame and of "GOAL".
TEST_P(ScreenLayoutTest, BoardWordsAreOneSizeAndApart) {
    TiledLayer* board = TiledLayer::create();
    ASSERT_NE(board, nullptr);
    showOverBackground(board);
    // Both words are looked up once, before any level loads, and the same nodes are then measured
    // after every loadLevel.
    tessel::Node* goal = board->getMinimumLabel()->getChildByName("min_word");
    tessel::Node* steps = board->getStepLabel()->getChildByName("step_word");
    ASSERT_NE(goal, nullptr);
    ASSERT_NE(steps, nullptr);
    DataUtil* data = DataUtil::getInstance();
    for (int area = 1; data->hasArea(area); ++area) {
        for (int order = 1; order <= 9; ++order) {
            LevelVo* level = data->getLevel(area, order);
            if (!level) continue;
            SCOPED_TRACE("level " + std::to_string(level->getLevelId()));
            GameState::getInstance()->setCurrentLevel(level);
            board->loadLevel();
            stepFrame();
            const Rect goalBox = worldBox(goal);
            const Rect stepsBox = worldBox(steps);
            // Matching heights alone would also pass if both words collapsed to zero, so the next
            // line also requires a real height.
            EXPECT_NEAR(stepsBox.size.height, goalBox.size.height, 0.5f);
            EXPECT_GT(goalBox.size.height, 10.0f);
            expectOnScreen(goal, "GOAL");
            expectOnScreen(steps, "STEPS");
            EXPECT_FALSE(overlaps(stepsBox, worldBox(board->getFrame()))) << "STEPS covers the goal frame";
            EXPECT_FALSE(overlaps(stepsBox, goalBox)) << "STEPS covers GOAL";
            if (area == 1 && order == 1) screenshot("board-words");
        }
    }
}

// The coin count on the hint button is drawn inside its badge for any count
// the store can hold: one and two digits as the screen file draws them,
// longer counts smaller, and counts too long to read at that size in short
// form. The stored count itself stays as it is.
TEST_P(ScreenLayoutTest, CoinCountStaysInsideItsBadge) {
    TiledLayer* board = TiledLayer::create();
    ASSERT_NE(board, nullptr);
    showOverBackground(board);
    GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(2, 1));
    // The cast gives access to getRenderer and getString; it yields nullptr, caught by the assert,
    // if the coin label is of another kind.
    auto* label = dynamic_cast<tessel::ui::TextAtlas*>(board->getCoinLabel());
    ASSERT_NE(label, nullptr);
    tessel::Node* badge = label->getParent()->getChildByName("coin");
    ASSERT_NE(badge, nullptr);
    // The baseline is taken at zero coins, the one-digit case that the screen file draws at its
    // own size. Every later height is compared with it, so the assert below keeps those
    // comparisons from being made against an empty label.
    UserDataUtil::setCoin(0);
    board->loadLevel();
    stepFrame();
    const float asDrawnHeight = worldBox(label->getRenderer()).size.height;
    ASSERT_GT(asDrawnHeight, 10.0f);

    // The drawn text lies inside the badge's circle.
    const auto expectInBadge = [&](const std::string& what) {
        const Rect text = worldBox(label->getRenderer());
        const Rect circle = worldBox(badge);
        EXPECT_TRUE(text.getMinX() >= circle.getMinX() - 0.01f && text.getMaxX() <= circle.getMaxX() + 0.01f &&
                    text.getMinY() >= circle.getMinY() - 0.01f && text.getMaxY() <= circle.getMaxY() + 0.01f)
            << what << ": text " << text.size.width << " x " << text.size.height << " at (" << text.getMinX()
            << ", " << text.getMinY() << "), circle " << circle.size.width << " x " << circle.size.height
            << " at (" << circle.getMinX() << ", " << circle.getMinY() << ")";
    };
    // Each case sets the stored count and gives the exact string expected and whether it is drawn
    // at baseline height. Every one- or two-character string here is expected at full height,
    // including "2B" for INT_MAX. Every three-character string, "99K" included, is expected
    // smaller.
    const struct {
        int coins;
        const char* shown;
        bool asDrawn;  // drawn at the screen file's size
    } cases[] = {{0, "0", true},        {9, "9", true},          {99, "99", true},
                 {100, "100", false},   {150, "150", false},     {999, "999", false},
                 {99999, "99K", false}, {INT_MAX, "2B", true}};
    for (const auto& c : cases) {
        const std::string count = std::to_string(c.coins);
        SCOPED_TRACE(count + " coins");
        UserDataUtil::setCoin(c.coins);
        board->refreshCoinLabel();
        stepFrame();
        EXPECT_EQ(label->getString(), c.shown);
        // Shortening affects only the display: with INT_MAX coins the label reads "2B" while
        // getCoin still returns INT_MAX.
        EXPECT_EQ(UserDataUtil::getCoin(), c.coins);
        expectInBadge(count + " coins");
        const float height = worldBox(label->getRenderer()).size.height;
        if (c.asDrawn)
            EXPECT_NEAR(height, asDrawnHeight, 0.01f);
        else
            EXPECT_LT(height, asDrawnHeight);
        // Two images are saved, one of a shrunken count and one of the short form.
        if (c.coins == 150 || c.coins == INT_MAX) screenshot("coin-badge-" + count);
    }

    // Spending a coin on a hint shows the new count the same way.
    UserDataUtil::setCoin(1000);
    // The label's parent is the hint button. Tapping it is expected to spend exactly one coin,
    // 1000 to 999, and to redraw the count in full as a three-digit string that must still fit the
    // badge.
    board->refreshCoinLabel();
    tapNode(label->getParent());
    stepFrame();
    EXPECT_EQ(UserDataUtil::getCoin(), 999);
    EXPECT_EQ(label->getString(), "999");
    expectInBadge("999 coins after a hint");
}

// The background reaches every edge of the window, the top row of pixels
// included (a tall phone's design height rounds up to 1367 points).
TEST_P(ScreenLayoutTest, BackgroundFillsTheWindow) {
    // The background runs alone here. The bounds use no slack, so even the top pixel row must be
    // covered.
    tessel::Node* background = loadScreen("BgLayer.csb");
    runWith(background);
    const Rect box = worldBox(background->getChildByName("bg"));
    const Rect win = window();
    EXPECT_LE(box.getMinX(), 0.0f);
    EXPECT_LE(box.getMinY(), 0.0f);
    EXPECT_GE(box.getMaxX(), win.getMaxX());
    EXPECT_GE(box.getMaxY(), win.getMaxY());
}

// On "next" the level list stays under the board for a moment: the board
// hides it whole, so the frame is the same with the list under it or not.
TEST_P(ScreenLayoutTest, NothingUnderTheBoardShowsThrough) {
    TiledLayer* board = TiledLayer::create();
    LevelLayer* list = LevelLayer::create();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(list, nullptr);
    tessel::Layer* layer = tessel::Layer::create();
    layer->addChild(loadScreen("BgLayer.csb"), -1);
    // The board is added at z 6 over the list at z 0, so the list is drawn beneath it.
    layer->addChild(board, 6);
    layer->addChild(list, 0);
    // The list starts hidden, so the first capture is the board alone. The second capture, after
    // the list is shown, must match it.
    list->setVisible(false);
    runWith(layer);
    GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(2, 1));
    board->loadLevel();
    stepFrame();
    const std::vector<uint8_t> alone = readPixels();
    list->setVisible(true);
    stepFrame();
    const std::vector<uint8_t> overList = readPixels();
    ASSERT_EQ(alone.size(), overList.size());
    size_t differing = 0;
    // Pixels are compared four bytes at a time but only on their first three bytes, so differences
    // confined to the fourth byte are ignored. The tally counts pixels, not bytes.
    for (size_t i = 0; i < alone.size(); i += 4)
        differing += std::equal(alone.begin() + i, alone.begin() + i + 3, overList.begin() + i) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "pixels where the level list shows through the board";
    screenshot("board-over-list");
}

TEST_P(ScreenLayoutTest, HintMarkersLandOnTheirCells) {
    TiledLayer* board = TiledLayer::create();
    showOverBackground(board);
    LevelVo* level = DataUtil::getInstance()->getLevel(6, 9);
    ASSERT_NE(level, nullptr);
    GameState::getInstance()->setCurrentLevel(level);
    board->loadLevel();
    board->showTips();
    // Each hint step is given 0.8 seconds, plus 0.2 to spare: 5 steps give 4.2 seconds, after
    // which the overlay is expected to hold one marker per step, in step order.
    advance(0.8 * board->getHintSteps().size() + 0.2);
    const auto& markers = board->getOverlay()->getChildren();
    ASSERT_EQ(markers.size(), board->getHintSteps().size());
    for (size_t i = 0; i < markers.size(); ++i) {
        const StepTipsVo* step = board->getHintSteps().at(i);
        CellSprite* cell = nullptr;
        // The matching cell is found by column and row. If several pooled cells matched, the last
        // one would be kept.
        for (CellSprite* c : board->getCellPool())
            if (c->getColumn() == step->getColumn() && c->getRow() == step->getRow()) cell = c;
        ASSERT_NE(cell, nullptr);
        tessel::Node* marker = markers.at(i);
        // The marker's position is mapped through its parent and the cell's anchor point is mapped
        // through the cell, so both are world points; they must agree within one point.
        const Vec2 markerAt = marker->getParent()->convertToWorldSpace(marker->getPosition());
        const Vec2 cellAt = cell->convertAnchorRelativeToWorldSpace(Vec2(0, 0));
        EXPECT_NEAR(markerAt.x, cellAt.x, 1.0f) << "step " << step->getStep();
        EXPECT_NEAR(markerAt.y, cellAt.y, 1.0f) << "step " << step->getStep();
        EXPECT_TRUE(marker->isVisible());
        expectOnScreen(marker->getChildByName("tips"), "marker");
    }
    screenshot("board-hints");
}

// Each guide banner (its word and the band behind it) lies inside the
// window and covers no cell, colour button, goal, step count or command.
TEST_P(ScreenLayoutTest, GuidesCoverNeitherCellsNorButtons) {
    TiledLayer* board = TiledLayer::create();
    showOverBackground(board);
    // Levels (1, 1) and (1, 2) are expected to show guide_1 and guide_2 respectively, each under
    // the guide's first child.
    for (int order = 1; order <= 2; ++order) {
        GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(1, order));
        board->loadLevel();
        stepFrame();
        ASSERT_NE(board->getGuide(), nullptr);
        tessel::Node* guide = board->getGuide()->getChildren().at(0);
        const std::string name = "guide_" + std::to_string(order);
        tessel::Node* shown = guide->getChildByName(name);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        tessel::Node* word = shown->getChildByName(name + "_word");
        ASSERT_NE(word, nullptr);
        tessel::Node* band = word->getChildByName("band");
        ASSERT_NE(band, nullptr);
        expectOnScreen(word, name);
        expectOnScreen(band, name + " band");

        std::vector<std::pair<std::string, tessel::Node*>> covered;
        for (int i = 0; i < board->getCellsInUse(); ++i)
            covered.emplace_back("cell " + std::to_string(i), board->getCellPool().at(i));
        for (int colour = 1; colour <= 6; ++colour)
            if (board->getColorButton(colour)->isVisible())
                covered.emplace_back("btn_" + std::to_string(colour), board->getColorButton(colour));
        covered.emplace_back("frame", board->getFrame());
        covered.emplace_back("step", board->getStepLabel());
        tessel::Node* commands = board->getButtonPanel()->getChildByName("lucency");
        for (const char* command : {"btn_main", "btn_tips", "btn_restart"})
            covered.emplace_back(command, commands->getChildByName(command));
        // Overlap is measured with the band's box only, against every cell in use, every visible
        // colour button, the goal frame, the step count and each command.
        for (const auto& part : covered)
            EXPECT_FALSE(overlaps(worldBox(band), worldBox(part.second))) << name << " covers " << part.first;
        screenshot("board-" + name);
    }
}

TEST_P(ScreenLayoutTest, DialogsStayOnScreenOverTheBoard) {
    TiledLayer* board = TiledLayer::create();
    showOverBackground(board);
    GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(1, 5));
    board->loadLevel();

    ResultLayer* result = ResultLayer::create();
    board->addChild(result);
    // The outcome is passed as the third argument, and the second argument is 6 minus it: outcome
    // 2 calls setResult(4, 4, 2) and outcome 0 calls setResult(4, 6, 0).
    for (int outcome : {2, 1, 0}) {
        result->setResult(4, 6 - outcome, outcome);
        stepFrame();
        tessel::Node* body = result->getChildren().at(0)->getChildByName("bg");
        expectOnScreen(body, "result dialog");
        for (const char* name : {"btn_close", "btn_next", "btn_help", "btn_strut", "btn_again", "status"}) {
            tessel::Node* node = body->getChildByName(name);
            // Only the buttons and the status that the current outcome leaves visible are required
            // on screen.
            if (node->isVisible()) expectOnScreen(node, name);
        }
        screenshot("result-" + std::to_string(outcome));
    }
    // Each dialog is detached before the next one is added, so every dialog is measured on its own
    // over the board.
    result->removeFromParent();

    HintTipsLayer* hint = HintTipsLayer::create();
    board->addChild(hint);
    stepFrame();
    expectOnScreen(hint->getRootNode()->getChildByName("bg"), "hint dialog");
    screenshot("hint-dialog");
    hint->removeFromParent();

    ResetLayer* reset = ResetLayer::create();
    board->addChild(reset);
    stepFrame();
    tessel::Node* resetBody = reset->getChildren().at(0)->getChildByName("bg");
    expectOnScreen(resetBody, "restart dialog");
    screenshot("restart-dialog");
}

// The start screen and its contact page as the game builds them.
TEST_P(ScreenLayoutTest, StartScreenAndContactPageFitTheWindow) {
    MainLayer* screen = MainLayer::create();
    ASSERT_NE(screen, nullptr);
    showOverBackground(screen);
    tessel::Node* start = screen->getStartNode();
    tessel::Node* bg = start->getChildByName("bg");
    tessel::Node* title = bg->getChildByName("font_2");
    std::vector<tessel::Node*> parts = {title,
                                        title->getChildByName("logo"),
                                        bg->getChildByName("btn_start"),
                                        bg->getChildByName("btn_zan"),
                                        bg->getChildByName("btn_contace"),
                                        bg->getChildByName("btn_more"),
                                        start->getChildByName("btn_zan_word"),
                                        start->getChildByName("btn_contace_word"),
                                        start->getChildByName("btn_more_word")};
    // A null part is reported as "?" instead of calling getName on it.
    for (tessel::Node* part : parts) expectOnScreen(part, part ? part->getName() : "?");
    for (size_t a = 0; a < parts.size(); ++a) {
        for (size_t b = a + 1; b < parts.size(); ++b) {
            // The only pair skipped is a part sitting inside another listed part, which here is
            // the logo inside the title.
            if (parts[b]->getParent() == parts[a]) continue;  // the logo above its title
            EXPECT_FALSE(overlaps(worldBox(parts[a]), worldBox(parts[b])))
                << parts[a]->getName() << " and " << parts[b]->getName();
        }
    }
    screenshot("start");

    // Tapping the contact button is expected to attach the contact page to a parent, and the next
    // frame lets it lay out.
    tapNode(bg->getChildByName("btn_contace"));
    stepFrame();
    ASSERT_NE(screen->getContactNode()->getParent(), nullptr);
    tessel::Node* view = screen->getContactNode()->getChildByName("view");
    expectOnScreen(view, "contact page");
    expectOnScreen(screen->getCloseButton(), "contact close button");
    screenshot("contact");
    // The page's mask takes the touches meant for the start screen.
    tapNode(bg->getChildByName("btn_start"));
    // Exactly one click is recorded after both taps, so the tap on the start button made no extra
    // sound while the page was open.
    EXPECT_EQ(audio.count("click.wav"), 1);
    tapNode(screen->getCloseButton());
    EXPECT_EQ(screen->getContactNode()->getParent(), nullptr);
}

// The level list as the game builds it, with three open areas of six.
TEST_P(ScreenLayoutTest, LevelListFitsTheWindow) {
    // Areas 1 and 2 get result 2 for orders 1 to 8 and result 1 for order 9. Area 3 gets order %
    // 3, which is 1, 2, 0, 1 for orders 1 to 4. The list is then expected to build three pages.
    for (int area = 1; area <= 2; ++area)
        for (int order = 1; order <= 9; ++order) UserDataUtil::setLevelResult(area, order, order == 9 ? 1 : 2);
    for (int order = 1; order <= 4; ++order) UserDataUtil::setLevelResult(3, order, order % 3);
    LevelLayer* list = LevelLayer::create();
    ASSERT_NE(list, nullptr);
    showOverBackground(list);
    advance(1.0);
    ASSERT_EQ(list->getPageView()->getPages().size(), 3u);
    tessel::Node* root = list->getRootNode();
    tessel::Node* page = root->getChildByName("page");
    tessel::Node* tabs = root->getChildByName("list");
    tessel::Node* home = list->getMainButton();
    expectOnScreen(page, "pages");
    expectOnScreen(tabs, "tabs");
    expectOnScreen(home, "home button");
    EXPECT_FALSE(overlaps(worldBox(home), worldBox(tabs)));
    EXPECT_FALSE(overlaps(worldBox(home), worldBox(page)));
    EXPECT_FALSE(overlaps(worldBox(tabs), worldBox(page)));
    tessel::Node* shown = list->getPageView()->getPage(list->getPageView()->getCurrentPageIndex());
    // The page in view is expected to hold nine cards, every one of them a LevelItem.
    ASSERT_EQ(shown->getChildren().size(), 9u);
    for (tessel::Node* child : shown->getChildren()) {
        auto* item = dynamic_cast<LevelItem*>(child);
        ASSERT_NE(item, nullptr);
        expectOnScreen(item->getPictureArea(), "level card " + std::to_string(item->getLevelId()));
        expectOnScreen(item->getStatusImage(), "status of " + std::to_string(item->getLevelId()));
    }
    // Every area's tab shows in the row (which clips what lies outside it).
    const Rect row = worldBox(list->getListView());
    // The row is expected to hold six tabs, even though only three pages exist. Only horizontal
    // containment is checked, because the row scrolls sideways.
    ASSERT_EQ(list->getListView()->getItems().size(), 6u);
    for (tessel::ui::Widget* tab : list->getListView()->getItems()) {
        EXPECT_FALSE(overlaps(worldBox(tab), worldBox(page)));
        const Rect box = worldBox(tab);
        EXPECT_TRUE(box.getMinX() >= row.getMinX() - 0.5f && box.getMaxX() <= row.getMaxX() + 0.5f)
            << "tab " << tab->getTag() << " lies outside the row";
    }
    screenshot("levels");
}

// The next-area tip (its own plate under its dark words, so that they read
// over any picture) stays inside the window on its way up.
TEST_P(ScreenLayoutTest, NextAreaTipReadsOverThePictures) {
    // Area 1's first level is given result 2 and the other eight are given result 1.
    for (int order = 1; order <= 9; ++order) UserDataUtil::setLevelResult(1, order, order == 1 ? 2 : 1);
    LevelLayer* list = LevelLayer::create();
    ASSERT_NE(list, nullptr);
    showOverBackground(list);
    advance(0.5);
    for (int swipe = 0; swipe < 2; ++swipe) {
        // Each swipe moves 60 points leftwards at the same height; two of them are expected to
        // leave exactly one tip in the list's overlay.
        touchDown(Vec2(500, 600));
        touchUp(Vec2(440, 600));
    }
    ASSERT_EQ(list->getOverlay()->getChildrenCount(), 1u);
    auto* tip = dynamic_cast<tessel::Sprite*>(list->getOverlay()->getChildren().front());
    ASSERT_NE(tip, nullptr);
    // The tip is checked after 0.6 seconds of its rise, not at its start.
    advance(0.6);
    expectOnScreen(tip, "tip");
    screenshot("levels-tip");
}

// Each profile's profileName is used as the suffix on the test names.
INSTANTIATE_TEST_SUITE_P(Profiles, ScreenLayoutTest,
                         ::testing::Values(Profile::Pad, Profile::Phone, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return std::string(profileName(info.param));
                         });

}  // namespace
