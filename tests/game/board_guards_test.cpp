// Touch sequences through the real application that once locked the board
// or stacked its dialogs: a tap on the board while the level list still lay
// beneath it, and the board's buttons pressed (or held) while the last wave
// ran to the result or a dialog was up. Both device profiles.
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
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/page_view.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class BoardGuardTest : public LaunchedGameTest, public ::testing::WithParamInterface<Profile> {
protected:
    void SetUp() override {
        setUpGame(GetParam(), [] { return int64_t{5000000}; });
        ASSERT_NO_FATAL_FAILURE(launchToLevelList());
    }

    void settle(double seconds) { advance(seconds, 0.05); }
    void waitForBoard() {
        for (int i = 0; i < 400 && (board()->getRunningCellActions() > 0 || board()->getHintsPending() > 0); ++i)
            stepFrame(0.05);
        settle(0.1);
    }
    tessel::Node* boardButton(const std::string& name) const {
        return childAs<tessel::Node>(board()->getButtonPanel()->getChildByName("lucency"), name);
    }
    tessel::Node* resultButton(const std::string& name) const {
        return childAs<tessel::Node>(board()->getResultDialog()->getRootNode()->getChildByName("bg"), name);
    }
    bool onResultButton(const tessel::Vec2& at) const {
        for (tessel::Node* child : board()->getResultDialog()->getRootNode()->getChildByName("bg")->getChildren()) {
            auto* button = dynamic_cast<tessel::ui::Button*>(child);
            if (!button || !button->isVisible()) continue;
            const tessel::Vec2 origin = button->convertToWorldSpace(tessel::Vec2(0, 0));
            const tessel::Vec2 corner = button->convertToWorldSpace(
                tessel::Vec2(button->getContentSize().width, button->getContentSize().height));
            if (tessel::Rect(origin.x, origin.y, corner.x - origin.x, corner.y - origin.y).containsPoint(at))
                return true;
        }
        return false;
    }
    bool shown(const tessel::Node* dialog) const { return dialog && dialog->getParent(); }
    void enterLevel(int order) {
        LevelItem* item = levels()->findLevelItem(0, order);
        ASSERT_NE(item, nullptr);
        tapNode(item->getPictureArea());
        settle(0.2);
        ASSERT_EQ(scene->getCurrentScreen(), board());
    }
    // The first level of area 1 after the first one with more than one
    // recorded step.
    int orderWithTwoHints() const {
        for (int order = 2; order <= 9; ++order) {
            LevelVo* level = DataUtil::getInstance()->getLevel(1, order);
            if (level && level->getTiledMap() && level->getTiledMap()->getProperty("cue2_color").asInt() >= 1)
                return order;
        }
        return 0;
    }
    std::vector<StepTipsVo*> hintSteps() const {
        std::vector<StepTipsVo*> steps(board()->getHintSteps().begin(), board()->getHintSteps().end());
        std::stable_sort(steps.begin(), steps.end(),
                         [](StepTipsVo* a, StepTipsVo* b) { return a->getStep() < b->getStep(); });
        return steps;
    }
    // The colour (when not selected yet), then the cell; the wave is left running.
    void startMove(int color, int column, int row) {
        if (board()->getSelectedColor() != color) {
            tapNode(board()->getColorButton(color));
            stepFrame(0.05);
        }
        tapNode(board()->cellAt(column, row));
        stepFrame(0.02);
    }
    // A cell whose colour is not the selected one: touching it is a move.
    CellSprite* movableCell() const {
        for (int i = 0; i < board()->getCellsInUse(); ++i)
            if (board()->getCellPool().at(i)->getColorIndex() != board()->getSelectedColor())
                return board()->getCellPool().at(i);
        return nullptr;
    }
};

TEST_P(BoardGuardTest, TapsOnTheBoardNeverReachTheLevelListBeneathIt) {
    const int order = orderWithTwoHints();
    ASSERT_GT(order, 1);
    enterLevel(order - 1);
    for (StepTipsVo* step : hintSteps()) {
        startMove(step->getColor(), step->getColumn(), step->getRow());
        waitForBoard();
    }
    ASSERT_TRUE(shown(board()->getResultDialog()));

    // Next: the list lies under the board for a moment while the level with
    // more than one hint is shown; its hint is bought and its markers wait.
    tapNode(resultButton("btn_next"));
    stepFrame(0.05);
    LevelVo* level = GameState::getInstance()->getCurrentLevel();
    ASSERT_EQ(level, DataUtil::getInstance()->getLevel(1, order));
    ASSERT_EQ(levels()->getParent(), scene) << "the list lies under the board";
    ASSERT_GE(board()->getHintSteps().size(), 2u);
    tapNode(boardButton("btn_tips"));
    stepFrame(0.05);
    ASSERT_GT(board()->getHintsPending(), 0);

    // Taps over every level picture of the list beneath.
    for (int other = 1; other <= 9; ++other) {
        LevelItem* item = levels()->findLevelItem(0, other);
        ASSERT_NE(item, nullptr);
        tapNode(item->getPictureArea());
        stepFrame(0.02);
    }
    EXPECT_EQ(GameState::getInstance()->getCurrentLevel(), level) << "a tap fell through to the list";
    EXPECT_EQ(scene->getCurrentScreen(), board());

    // The markers appear and the board takes a move again.
    waitForBoard();
    EXPECT_EQ(board()->getHintsPending(), 0);
    CellSprite* cell = movableCell();
    ASSERT_NE(cell, nullptr);
    tapNode(cell);
    EXPECT_EQ(board()->getSteps(), 1) << "the board refuses moves";
}

TEST_P(BoardGuardTest, BoardButtonsDoNothingWhileTheLastWaveRunsOrADialogIsUp) {
    // Each command button pressed during the wave that ends the level, or
    // held from before the result and let go under it, and then pressed
    // again under the result.
    for (const char* name : {"btn_tips", "btn_restart", "btn_main"}) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(name) + (held ? " held" : " tapped"));
            enterLevel(1);
            const std::vector<StepTipsVo*> steps = hintSteps();
            ASSERT_FALSE(steps.empty());
            for (size_t i = 0; i + 1 < steps.size(); ++i) {
                startMove(steps[i]->getColor(), steps[i]->getColumn(), steps[i]->getRow());
                waitForBoard();
            }
            tessel::Node* button = boardButton(name);
            ASSERT_NE(button, nullptr);
            const tessel::Vec2 at = button->convertToWorldSpace(
                tessel::Vec2(button->getContentSize().width * 0.5f, button->getContentSize().height * 0.5f));
            startMove(steps.back()->getColor(), steps.back()->getColumn(), steps.back()->getRow());
            ASSERT_TRUE(board()->isWaveFinishingLevel());
            if (held) {
                touchDown(at);
                waitForBoard();
                touchUp(at);
            } else {
                tap(at);
                waitForBoard();
            }
            settle(0.2);
            ASSERT_EQ(scene->getCurrentScreen(), board());
            ASSERT_TRUE(shown(board()->getResultDialog()));
            EXPECT_FALSE(shown(board()->getResetDialog()));
            // Again under the result, unless the dialog's own button is there.
            if (!onResultButton(at)) tap(at);
            settle(0.2);
            EXPECT_EQ(scene->getCurrentScreen(), board());
            EXPECT_TRUE(shown(board()->getResultDialog()));
            EXPECT_FALSE(shown(board()->getResetDialog()));

            tapNode(resultButton("btn_close"));
            settle(1.5);
            ASSERT_EQ(scene->getCurrentScreen(), levels());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, BoardGuardTest, ::testing::Values(Profile::Pad, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return info.param == Profile::Pad ? std::string("Pad") : std::string("TallPhone");
                         });

}  // namespace
