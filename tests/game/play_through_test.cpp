// The game played through the real application, as a person would with
// touches: start screen, level list, levels solved with their recorded hint
// steps, results, the next level, a restart, a failure, a hint bought with
// a coin, an area opening, and the player data after a restart. Each screen
// is saved as a screenshot in both device profiles when
// FLOOD_SCREENSHOT_DIR is set.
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
#include "user_data_util.h"

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/user_default.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/page_view.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using tessel::Vec2;

std::string sourceDir() {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    return src ? std::string(src) + "/" : std::string("./");
}

// The game's own scene file where it exists; otherwise the tree the other
// screen tests build in code.
tessel::Node* sceneFileOrBuiltTree(const std::string& fileName) {
    if (std::filesystem::exists(sourceDir() + "res/" + fileName)) return tessel::CSLoader::createNodeFromFile(fileName);
    return buildScreenTree(fileName);
}

bool shows(tessel::Node* sprite, const std::string& frame) {
    auto* s = dynamic_cast<tessel::Sprite*>(sprite);
    return s && s->isFrameShown(tessel::SpriteFrameCache::getInstance()->getFrame(frame));
}

class PlayThroughTest : public LaunchedGameTest, public ::testing::WithParamInterface<Profile> {
protected:
    void SetUp() override { setUpGame(GetParam(), [this] { return now; }); }

    // The application as the program starts it, on the fixture's view.
    void launch() { LaunchedGameTest::launch(&sceneFileOrBuiltTree); }

    // The process ends and starts again: every object goes, the stored
    // player data stay.
    void relaunch() {
        MainScene::setClock([this] { return now; });
        tearDownDirector();
        app.reset();
        setUpProfile(GetParam());
        launch();
    }

    void settle(double seconds = 0.5) { advance(seconds, 0.05); }
    // Until the board's wave and hint markers are done.
    void waitForBoard() {
        for (int i = 0; i < 2000 && (board()->getRunningCellActions() > 0 || board()->getHintsPending() > 0); ++i)
            stepFrame(0.05);
        ASSERT_EQ(board()->getRunningCellActions(), 0);
        settle(0.1);
    }
    void shot(const std::string& name) {
        stepFrame(0.05);
        screenshot("play-" + name);
    }

    void tapButton(tessel::Node* button) {
        ASSERT_NE(button, nullptr);
        tapNode(button);
        settle(0.1);
    }
    // One move: the colour, then the cell.
    void move(int color, int column, int row) {
        tessel::ui::Button* button = board()->getColorButton(color);
        ASSERT_NE(button, nullptr) << color;
        if (board()->getSelectedColor() != color) tapButton(button);
        CellSprite* cell = board()->cellAt(column, row);
        ASSERT_NE(cell, nullptr) << column << "," << row;
        tapNode(cell);
        waitForBoard();
    }
    // The level's recorded solution, step by step.
    void solveWithHints() {
        std::vector<StepTipsVo*> steps(board()->getHintSteps().begin(), board()->getHintSteps().end());
        ASSERT_FALSE(steps.empty());
        std::stable_sort(steps.begin(), steps.end(),
                         [](StepTipsVo* a, StepTipsVo* b) { return a->getStep() < b->getStep(); });
        for (StepTipsVo* step : steps) move(step->getColor(), step->getColumn(), step->getRow());
    }
    // The colours of the level: those whose buttons show.
    std::vector<int> levelColors() {
        std::vector<int> colors;
        for (int c = 1; c <= 6; ++c)
            if (board()->getColorButton(c) && board()->getColorButton(c)->isVisible()) colors.push_back(c);
        return colors;
    }
    int otherColor(int color) {
        for (int c : levelColors())
            if (c != color) return c;
        return 0;
    }
    // Two wasted moves, then flooding from the first cell with the colour
    // that most cells have: solves the level, never in the fewest steps.
    void solveClumsily() {
        CellSprite* corner = board()->cellAt(0, 0);
        const int start = corner->getColorIndex();
        move(otherColor(start), 0, 0);
        move(start, 0, 0);
        for (int guard = 0; guard < 200 && !resultShown(); ++guard) {
            std::map<int, int> counts;
            for (int i = 0; i < board()->getCellsInUse(); ++i)
                counts[board()->getCellPool().at(i)->getColorIndex()]++;
            const int current = corner->getColorIndex();
            int best = 0;
            for (const auto& c : counts)
                if (c.first != current && (best == 0 || c.second > counts[best])) best = c.first;
            ASSERT_NE(best, 0);
            move(best, 0, 0);
        }
    }
    bool resultShown() const {
        return board()->getResultDialog() && board()->getResultDialog()->getParent();
    }
    tessel::Node* resultButton(const std::string& name) {
        ResultLayer* dialog = board()->getResultDialog();
        if (!dialog || !dialog->getParent()) return nullptr;
        return childAs<tessel::Node>(dialog->getRootNode()->getChildByName("bg"), name);
    }
    tessel::Node* startButton(const std::string& name) {
        return childAs<tessel::Node>(scene->getStartScreen()->getStartNode()->getChildByName("bg"), name);
    }
    tessel::Node* boardButton(const std::string& name) {
        return childAs<tessel::Node>(board()->getButtonPanel()->getChildByName("lucency"), name);
    }
    void enterFromList(int area, int order) {
        ASSERT_EQ(scene->getCurrentScreen(), levels());
        levels()->getPageView()->scrollToPage(area - 1);
        settle(0.5);
        LevelItem* item = levels()->findLevelItem(area - 1, order);
        ASSERT_NE(item, nullptr);
        tapNode(item->getPictureArea());
        settle(0.2);
        ASSERT_EQ(scene->getCurrentScreen(), board()) << "level " << area << "-" << order;
        ASSERT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(area, order));
    }

    int64_t now = 5000000;
};

TEST_P(PlayThroughTest, FromTheStartScreenToTheNextAreaAndBack) {
    // Orders 4 to 8 of area 1 were finished perfectly in an earlier game.
    for (int order = 4; order <= 8; ++order) UserDataUtil::setLevelResult(1, order, 2);
    launch();
    ASSERT_EQ(scene->getCurrentScreen(), scene->getStartScreen());
    shot("start");
    EXPECT_EQ(UserDataUtil::getCoin(), DataUtil::getInstance()->getParam()->getHintInitial());

    // Start → level list → level 1.
    tapButton(startButton("btn_start"));
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    settle();
    shot("level-list");
    enterFromList(1, 1);
    shot("board-guide");

    // Solved with its recorded steps: perfect.
    solveWithHints();
    ASSERT_NE(resultButton("btn_next"), nullptr);
    EXPECT_EQ(GameState::getInstance()->getLastResult(), 2);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 1), 2);
    settle();
    shot("result-perfect");

    // Next → level 2; its hint bought for a coin; perfect.
    tapButton(resultButton("btn_next"));
    ASSERT_EQ(scene->getCurrentScreen(), board());
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(1, 2));
    settle(1.0);
    shot("board");
    const int coins = UserDataUtil::getCoin();
    ASSERT_GT(coins, 0);
    tapButton(boardButton("btn_tips"));
    EXPECT_EQ(UserDataUtil::getCoin(), coins - 1);
    EXPECT_EQ(getNodeText(board()->getCoinLabel()), std::to_string(coins - 1));
    EXPECT_TRUE(UserDataUtil::isTipsUnlocked(1, 2));
    settle(0.3);
    shot("board-hints");
    waitForBoard();
    solveWithHints();
    EXPECT_EQ(GameState::getInstance()->getLastResult(), 2);
    // Closed: the big perfect flies onto the level's cell.
    tapButton(resultButton("btn_close"));
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    shot("level-list-result");
    settle(1.5);
    EXPECT_TRUE(shows(levels()->findLevelItem(0, 1)->getStatusImage(), "litt_perfect.png"));
    EXPECT_TRUE(shows(levels()->findLevelItem(0, 2)->getStatusImage(), "litt_perfect.png"));

    // Level 9: a move, then the restart back to the level's start.
    enterFromList(1, 9);
    const int firstColor = board()->cellAt(0, 0)->getColorIndex();
    move(otherColor(firstColor), 0, 0);
    EXPECT_EQ(board()->getSteps(), 1);
    tapButton(boardButton("btn_restart"));
    waitForBoard();
    EXPECT_EQ(board()->getSteps(), 0);
    EXPECT_EQ(board()->cellAt(0, 0)->getColorIndex(), firstColor);

    // A failure: the big failure image slides off, the cell stays as it was.
    solveClumsily();
    ASSERT_NE(resultButton("btn_again"), nullptr);
    EXPECT_EQ(GameState::getInstance()->getLastResult(), 0);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 9), 0);
    shot("result-failure");
    tapButton(resultButton("btn_close"));
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    EXPECT_TRUE(levels()->isResultAnimationRunning());
    shot("level-list-failure");
    settle(1.5);
    EXPECT_FALSE(levels()->isResultAnimationRunning());
    EXPECT_TRUE(shows(levels()->findLevelItem(0, 9)->getStatusImage(), "no_start.png"));

    // Level 3 with its recorded steps.
    enterFromList(1, 3);
    solveWithHints();
    EXPECT_EQ(GameState::getInstance()->getLastResult(), 2);
    tapButton(resultButton("btn_close"));
    settle(1.5);

    // The ninth level, perfect: the area's last pass opens area 2, and
    // "next" starts its first level.
    enterFromList(1, 9);
    solveWithHints();
    ASSERT_EQ(GameState::getInstance()->getLastResult(), 2);
    EXPECT_EQ(levels()->getPageView()->getPages().size(), 1u);
    tapButton(resultButton("btn_next"));
    ASSERT_EQ(scene->getCurrentScreen(), board());
    EXPECT_EQ(levels()->getPageView()->getPages().size(), 2u);
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), DataUtil::getInstance()->getLevel(2, 1));
    settle(1.0);
    shot("board-area-2");
    tapButton(boardButton("btn_main"));
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    settle(0.5);
    EXPECT_EQ(levels()->getPageView()->getCurrentPageIndex(), 1);
    shot("level-list-area-2");
    tapButton(levels()->getMainButton());
    ASSERT_EQ(scene->getCurrentScreen(), scene->getStartScreen());

    // The process starts again: results, coins and the open area are kept.
    relaunch();
    EXPECT_EQ(UserDataUtil::getCoin(), coins - 1);
    tapButton(startButton("btn_start"));
    settle();
    ASSERT_EQ(levels()->getPageView()->getPages().size(), 2u);
    EXPECT_EQ(levels()->getPageView()->getCurrentPageIndex(), 1);
    for (int order : {1, 2, 3, 4, 9})
        EXPECT_TRUE(shows(levels()->findLevelItem(0, order)->getStatusImage(), "litt_perfect.png")) << order;
    EXPECT_TRUE(UserDataUtil::isTipsUnlocked(1, 2));
    shot("level-list-restarted");
}

INSTANTIATE_TEST_SUITE_P(Profiles, PlayThroughTest, ::testing::Values(Profile::Pad, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return info.param == Profile::Pad ? std::string("Pad") : std::string("TallPhone");
                         });

}  // namespace
