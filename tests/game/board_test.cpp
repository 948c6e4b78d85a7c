// The board: the flood wave and its timing, the result rule, the minimum
// label and frame, the colour buttons, the hit test in both profiles, the
// hints with their coin rule and timing, and the restart.
#include "game_screen_fixture.h"

#include "board_dialogs.h"
#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "node_lookup.h"
#include "result_layer.h"
#include "tiled_layer.h"
#include "user_data_util.h"

#include "tessel/core/event_listener_custom.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tessel::Vec2;

// Records when and in which order the wave starts each cell.
class RecordingBoard : public TiledLayer {
public:
    // Returns the board autoreleased when init succeeds; when init fails the board is deleted here
    // and the caller gets null.
    static RecordingBoard* create() {
        auto* b = new RecordingBoard();
        if (b->init()) {
            b->autorelease();
            return b;
        }
        delete b;
        return nullptr;
    }
    // Logs each start with the test clock `now`, then lets the real board run the action, so the
    // log follows the wave's own call order; a null cell is passed on without a log entry.
    void runCellAction(CellSprite* cell) override {
        if (cell) starts.emplace_back(now, cell->getColumn(), cell->getRow());
        TiledLayer::runCellAction(cell);
    }
    // Only the test moves this clock, alongside stepFrame; tests that never touch it log every
    // start at 0.
    double now = 0;
    // Entries are (time, column, row), in the order the starts happened.
    std::vector<std::tuple<double, int, int>> starts;
};

// Fixture for the board tests: oneLevel writes the data, makeBoard builds and loads the board, and
// the helpers below tap and step frames against `board`.
class BoardTest : public GameScreenTest {
protected:
    // One level (area 1, order `order`) on the map `grid`.
    void oneLevel(const std::vector<std::vector<int>>& grid,
                  const std::vector<std::pair<std::string, std::string>>& properties, int order = 4) {
        // A new file each time: the game data keeps the maps it read.
        const int fileId = 901 + _maps++;
        // The data singleton is dropped before the files are written, so the getInstance call
        // below works from a new instance rather than the old level list.
        DataUtil::destroyInstance();
        writeMap(fileId, grid, properties);
        // One level with id 1 in area 1 at the given order, plus one parameter row; the hint
        // test's fall from 3 coins to 2 matches the hint_cost of 1 here.
        writeLevelData("{\"Level\":[{\"levelId\":1,\"area\":1,\"order\":" + std::to_string(order) +
                           ",\"fileId\":" + std::to_string(fileId) + "}]}",
                       "{\"Param\":[{\"id\":1,\"hint_initial\":3,\"hint_cost\":1,\"class_nums\":9,\"class_open\":5}]}");
        GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(1, order));
        // An ASSERT inside a helper only returns from the helper, so a test keeps running after a
        // missing level and fails later on the board.
        ASSERT_NE(GameState::getInstance()->getCurrentLevel(), nullptr);
    }
    // The board is put on screen before loadLevel runs, and one frame is stepped before the test
    // starts tapping.
    RecordingBoard* makeBoard() {
        board = RecordingBoard::create();
        runWith(board);
        board->loadLevel();
        stepFrame();
        return board;
    }
    // Colours are numbered from 1, the same numbers that color_order lists.
    void select(int colour) { tapNode(board->getColorButton(colour)); }
    void touchCell(int column, int row) {
        CellSprite* cell = board->cellAt(column, row);
        // A cell outside the loaded map gives null, which stops this helper before any tap.
        ASSERT_NE(cell, nullptr);
        tapNode(cell);
    }
    // Frames until the wave has ended.
    void finishWave() {
        // At most 600 frames of 10 ms, about 6 s, stopping once no cell action runs; the extra
        // frame lets the work done at the wave's end, such as the step label, show up.
        for (int i = 0; i < 600 && board->getRunningCellActions() > 0; ++i) stepFrame(0.01);
        stepFrame(0.01);
    }
    // Reads the colours as rows[row][column], the layout of kExample; rows stop at 14 or at the
    // first row with no cell at column 0, columns at the first missing cell.
    std::vector<std::vector<int>> colours() const {
        std::vector<std::vector<int>> rows;
        for (int r = 0; r < 14; ++r) {
            if (!board->cellAt(0, r)) break;
            rows.emplace_back();
            for (int c = 0; board->cellAt(c, r); ++c) rows.back().push_back(board->cellAt(c, r)->getColorIndex());
        }
        return rows;
    }
    // True when the board's frame sprite shows the named frame from the sprite frame cache.
    bool frameShows(const std::string& name) const {
        return board->getFrame()->isFrameShown(tessel::SpriteFrameCache::getInstance()->getFrame(name));
    }

    // Stays null until makeBoard or a test sets it; the guide test uses that to build the board
    // only once.
    RecordingBoard* board = nullptr;

private:
    int _maps = 0;
};

// Indexed [row][column]. The colour-1 region of cell (1, 0) is (0, 0), (1, 0), (1, 1), (2, 1), (2,
// 2) and (3, 2); cell (0, 2) is also colour 1 but touches that region only diagonally.
const std::vector<std::vector<int>> kExample = {{1, 1, 2, 2}, {2, 1, 1, 3}, {1, 2, 1, 1}};

// Each cell of the touched region starts one hop after its neighbour, 0.1 s a hop: (3, 2) is four
// hops from (1, 0), so it starts near 0.4 s and the wave ends near 0.5 s.
TEST_F(BoardTest, WaveSpreadsOneNeighbourPerTenthOfASecondAlongTheRegion) {
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}});
    makeBoard();
    // Colour 2 is selected because it comes first in color_order.
    ASSERT_EQ(board->getSelectedColor(), 2);
    // Taken before the touch so only this wave's sounds are counted.
    const int missBefore = audio.count("miss1.mp3");

    touchCell(1, 0);
    const double start = board->now;
    // Frames of 4 ms, with the test clock moved by the same amount so the logged start times line
    // up with the frames; 300 frames cap the loop at 1.2 s.
    for (int i = 0; i < 300 && board->getRunningCellActions() > 0; ++i) {
        EXPECT_EQ(getNodeText(board->getStepLabel()), "0") << "the step label waits for the wave's end";
        board->now += 0.004;
        stepFrame(0.004);
    }
    const double end = board->now;
    const std::vector<std::tuple<int, int, double>> expected = {
        {1, 0, 0.0}, {1, 1, 0.1}, {0, 0, 0.1}, {2, 1, 0.2}, {2, 2, 0.3}, {3, 2, 0.4}};
    ASSERT_EQ(board->starts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::get<1>(board->starts[i]), std::get<0>(expected[i])) << "start " << i;
        EXPECT_EQ(std::get<2>(board->starts[i]), std::get<1>(expected[i])) << "start " << i;
        // Each hop may wait for the next frame (4 ms here).
        EXPECT_NEAR(std::get<0>(board->starts[i]) - start, std::get<2>(expected[i]), 0.025) << "start " << i;
    }
    // The last start near 0.4 s plus one more hop gives the 0.5 s end.
    EXPECT_NEAR(end - start, 0.5, 0.03);
    // The region takes colour 2; (0, 2) keeps 1 and (3, 1) keeps 3 because neither was in it.
    EXPECT_EQ(colours(), (std::vector<std::vector<int>>{{2, 2, 2, 2}, {2, 2, 2, 3}, {1, 2, 2, 2}}));
    EXPECT_EQ(board->getSteps(), 1);
    EXPECT_EQ(getNodeText(board->getStepLabel()), "1");
    // One miss1.mp3 play per started cell, six in all.
    EXPECT_EQ(audio.count("miss1.mp3") - missBefore, 6);
}

TEST_F(BoardTest, TouchOnTheSelectedColourMakesNoStepButClearsHints) {
    UserDataUtil::setCoin(3);
    // Row and column count from 1, so "1,3" is the cell at (2, 0).
    oneLevel(kExample, {{"color_order", "2,1"}, {"step_number_min", "3"}, {"cue1_color", "1"},
                        {"cue1_row_column", "1,3"}});
    makeBoard();
    // The hint button sits under the "lucency" child of the button panel.
    tapNode(childAs<tessel::Node>(childAs<tessel::Node>(board->getButtonPanel(), "lucency"), "btn_tips"));
    // Two frames let the single marker appear, so nothing is pending when the touch comes.
    stepFrame();
    stepFrame();
    ASSERT_TRUE(board->areHintsShown());
    ASSERT_EQ(board->getHintsPending(), 0);
    // No sound may play for a touch that changes nothing.
    const size_t sounds = audio.calls.size();
    touchCell(2, 0);  // colour 2, the selected one
    EXPECT_FALSE(board->areHintsShown());
    EXPECT_EQ(board->getOverlay()->getChildrenCount(), 0u);
    EXPECT_EQ(board->getSteps(), 0);
    EXPECT_EQ(audio.calls.size(), sounds);
}

TEST_F(BoardTest, TouchesAndColourClicksWaitForTheWave) {
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}});
    makeBoard();
    touchCell(1, 0);
    // 20 ms into a wave of about 0.5 s, so the wave still runs during the click and touch below.
    stepFrame(0.02);
    const int clicks = audio.count("click.wav");
    select(3);
    // The click still sounds, but the selection stays on colour 2.
    EXPECT_EQ(audio.count("click.wav"), clicks + 1);
    EXPECT_EQ(board->getSelectedColor(), 2);
    touchCell(3, 1);
    finishWave();
    EXPECT_EQ(board->getSteps(), 1);
    // (3, 1) keeps colour 3; had the touch been taken with colour 2 selected, it would have turned
    // 2 and made a second step.
    EXPECT_EQ(board->cellAt(3, 1)->getColorIndex(), 3);
}

// A 3 x 1 strip 1 2 3 needs two steps; the test wastes steps by turning the
// first cell between 1 and 3, then finishes.
class ResultRuleTest : public BoardTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// For 6 steps: four wasted touches turn the first cell 3, 1, 3, 1, then colour 2 joins the first
// two cells and colour 3 joins all three.
TEST_P(ResultRuleTest, JudgesTheStepsAgainstTheMinimum) {
    const int steps = GetParam().first;
    const int expected = GetParam().second;
    oneLevel({{1, 2, 3}}, {{"color_order", "1,2,3"}, {"step_number_min", "5"}});
    makeBoard();
    int first = 1;
    // steps - 2 wasted touches, so a parameter of 3 wastes one.
    for (int i = 0; i < steps - 2; ++i) {
        first = first == 1 ? 3 : 1;
        select(first);
        touchCell(0, 0);
        finishWave();
        const int made = i + 1;
        // With a minimum of 5, the label reads 5 until the fifth step and 6 from then on, and the
        // pass frame comes in at that same step.
        EXPECT_EQ(getNodeText(board->getMinimumLabel()), std::to_string(made >= 5 ? 6 : 5)) << made;
        EXPECT_EQ(frameShows("passframe.png"), made >= 5) << made;
    }
    select(2);
    touchCell(0, 0);
    finishWave();
    select(3);
    touchCell(0, 0);
    finishWave();
    EXPECT_EQ(board->getSteps(), steps);
    // By step count against a minimum of 5: up to 5 gives 2, 6 gives 1, 7 or more gives 0.
    EXPECT_EQ(GameState::getInstance()->getLastResult(), expected);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), expected);
    ASSERT_NE(board->getResultDialog(), nullptr);
    EXPECT_EQ(board->getResultDialog()->getParent(), board);
}

// Pairs of (steps taken, expected result).
INSTANTIATE_TEST_SUITE_P(Steps, ResultRuleTest,
                         ::testing::Values(std::make_pair(3, 2), std::make_pair(5, 2), std::make_pair(6, 1),
                                           std::make_pair(7, 0), std::make_pair(8, 0)));

TEST_F(BoardTest, StoredResultsNeverGoDown) {
    oneLevel({{1, 2, 3}}, {{"color_order", "1,2,3"}, {"step_number_min", "2"}});
    makeBoard();
    // Two steps finish the strip; each wasted step turns the first cell 1 <-> 3.
    auto play = [this](int wasted) {
        // The result dialog of the previous round is taken off before the level loads again.
        if (board->getResultDialog()) board->getResultDialog()->removeFromParent();
        board->loadLevel();
        int first = 1;
        for (int i = 0; i < wasted; ++i) {
            first = first == 1 ? 3 : 1;
            select(first);
            touchCell(0, 0);
            finishWave();
        }
        select(2);
        touchCell(0, 0);
        finishWave();
        select(3);
        touchCell(0, 0);
        finishWave();
        EXPECT_EQ(board->getSteps(), wasted + 2);
    };
    GameState* state = GameState::getInstance();
    play(0);
    // Two steps, the minimum, give 2.
    EXPECT_EQ(state->getLastResult(), 2);
    EXPECT_EQ(state->getPreviousBest(), 0);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 2);
    play(1);
    // Three steps give 1, and the stored result stays at the earlier 2.
    EXPECT_EQ(state->getLastResult(), 1);
    EXPECT_EQ(state->getPreviousBest(), 2);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 2);
    play(3);
    // Five steps give 0, and the stored 2 still stands.
    EXPECT_EQ(state->getLastResult(), 0);
    EXPECT_EQ(state->getPreviousBest(), 0);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 2);
}

}  // namespace

namespace {

TEST_F(BoardTest, ColourOrderStacksTheButtonsAndSelectsTheFirst) {
    oneLevel(kExample, {{"color_order", "3,1,5"}, {"step_number_min", "3"}});
    const int clicksBefore = audio.count("click.wav");
    makeBoard();
    // Loading selects the first colour, which sounds a single click.
    EXPECT_EQ(audio.count("click.wav") - clicksBefore, 1) << "the automatic selection sounds once";
    const float h = board->getColorButton(1)->getContentSize().height;
    const float P = board->getButtonPanel()->getContentSize().height;
    // slot(0) is 4.5 pitches of h + 10 above the panel's middle and each later slot one pitch
    // lower; the three buttons take slots 0 to 2, then the frame and the step label follow.
    auto slot = [&](int n) { return (6 - n - 1.5f) * (h + 10) + P * 0.5f; };
    EXPECT_FLOAT_EQ(board->getColorButton(3)->getPositionY(), slot(0));
    EXPECT_FLOAT_EQ(board->getColorButton(1)->getPositionY(), slot(1));
    EXPECT_FLOAT_EQ(board->getColorButton(5)->getPositionY(), slot(2));
    EXPECT_FLOAT_EQ(board->getFrame()->getPositionY(), slot(3));
    EXPECT_FLOAT_EQ(board->getStepLabel()->getPositionY(), slot(4));
    // Colours not in color_order keep their buttons hidden.
    for (int c : {2, 4, 6}) EXPECT_FALSE(board->getColorButton(c)->isVisible()) << c;
    EXPECT_EQ(board->getSelectedColor(), 3);
    EXPECT_EQ(board->getSelectedButton(), board->getColorButton(3));
    // The selected button is shown not bright.
    EXPECT_FALSE(board->getColorButton(3)->isBright());

    // The empty entry and 9 show no button among colours 1 to 6, leaving only 2 and 4.
    oneLevel(kExample, {{"color_order", "2,,4,9"}, {"step_number_min", "3"}});
    board->loadLevel();
    int shown = 0;
    for (int c = 1; c <= 6; ++c) shown += board->getColorButton(c)->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(board->getSelectedColor(), 2);
    EXPECT_TRUE(board->getColorButton(3)->isBright()) << "the earlier selection is released";
}

TEST_F(BoardTest, PlacesTheCellsOfTheMapAndKeepsSpareCellsOffTheBoard) {
    std::vector<std::vector<int>> big(14, std::vector<int>(10, 1));
    big[13][9] = 2;
    oneLevel(big, {{"color_order", "1,2"}, {"step_number_min", "1"}});
    makeBoard();
    ASSERT_EQ(board->getCellsInUse(), 140);
    // Cells are 50 wide and centred: x = 25 + 50 * column and y = 50 * (14 - row) - 25 + 13, so
    // (0, 0) sits at (25, 688) at the top and (9, 13) at (475, 38).
    EXPECT_EQ(board->cellAt(0, 0)->getPosition(), Vec2(25, 14 * 50 - 25 + 13));
    EXPECT_EQ(board->cellAt(9, 13)->getPosition(), Vec2(475, 50 - 25 + 13));
    EXPECT_EQ(board->cellAt(9, 13)->getColorIndex(), 2);
    EXPECT_EQ(board->getMapPanel()->getChildrenCount(), 140u);

    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}});
    // The smaller map reuses the board: only 12 cells stay in use and on the map panel, and a
    // column past the map gives null.
    board->loadLevel();
    EXPECT_EQ(board->getCellsInUse(), 12);
    EXPECT_EQ(board->getMapPanel()->getChildrenCount(), 12u);
    EXPECT_EQ(board->cellAt(3, 2)->getColorIndex(), 1);
    EXPECT_EQ(board->cellAt(4, 0), nullptr);
}

// Tall phones scale the board by 1.25; a touch anywhere on a cell as drawn
// must take it, also in the outer fifth that the unscaled size misses.
class BoardHitTest : public BoardTest, public ::testing::WithParamInterface<Profile> {
protected:
    // SetUp here is setUpProfile with the test's profile, in place of the fixture's own.
    void SetUp() override { setUpProfile(GetParam()); }
};

TEST_P(BoardHitTest, TouchesTakeTheCellWhereverItIsDrawn) {
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}});
    makeBoard();
    // Only the tall phone scales the board.
    EXPECT_FLOAT_EQ(board->getScale(), GetParam() == Profile::TallPhone ? 1.25f : 1.0f);
    CellSprite* cell = board->cellAt(2, 1);  // colour 1, inside the region of (1, 0)
    const tessel::Size& size = cell->getContentSize();
    // Near the top right corner of the cell as drawn.
    tap(cell->convertToWorldSpace(Vec2(size.width * 0.95f, size.height * 0.95f)));
    // The step counts at once, before the wave ends, and the touched cell turns to the selected 2.
    EXPECT_EQ(board->getSteps(), 1);
    EXPECT_EQ(cell->getColorIndex(), 2);
    finishWave();
    // Between cells of the same row, just right of (3, 2)'s left edge.
    CellSprite* right = board->cellAt(0, 2);
    // Cell (0, 2) is colour 1 on its own; a tap at 2% of its width takes it for the second step.
    tap(right->convertToWorldSpace(Vec2(size.width * 0.02f, size.height * 0.5f)));
    EXPECT_EQ(board->getSteps(), 2);
    EXPECT_EQ(right->getColorIndex(), 2);
    screenshot("board");
}

// Each hit test runs once per profile.
INSTANTIATE_TEST_SUITE_P(Profiles, BoardHitTest, ::testing::Values(Profile::Pad, Profile::TallPhone));

TEST_F(BoardTest, HintCostsOneCoinOnceAndMarkersAppearInTurn) {
    UserDataUtil::setCoin(3);
    // Step 2 points outside the grid and is skipped.
    oneLevel(kExample, {{"color_order", "2,1,3"},
                        {"step_number_min", "3"},
                        {"cue1_color", "2"},
                        {"cue1_row_column", "1,2"},
                        {"cue2_color", "3"},
                        {"cue2_row_column", "9,9"},
                        {"cue3_color", "1"},
                        {"cue3_row_column", "2,3"},
                        {"cue4_color", "0"},
                        {"cue5_color", "2"},
                        {"cue5_row_column", "1,1"}});
    makeBoard();
    // Kept hints are cues 1 to 3; cue 4's colour 0 ends the list, so cue 5 is never read.
    ASSERT_EQ(board->getHintSteps().size(), 3u) << "a colour below 1 ends the list";
    // "2,3" counts from 1, row then column, giving row 1 and column 2.
    EXPECT_EQ(board->getHintSteps().at(2)->getRow(), 1);
    EXPECT_EQ(board->getHintSteps().at(2)->getColumn(), 2);
    tessel::Node* tips = childAs<tessel::Node>(childAs<tessel::Node>(board->getButtonPanel(), "lucency"), "btn_tips");
    tapNode(tips);
    // The first tap spends one coin and unlocks hints for area 1, order 4.
    EXPECT_EQ(UserDataUtil::getCoin(), 2);
    EXPECT_TRUE(UserDataUtil::isTipsUnlocked(1, 4));
    EXPECT_EQ(getNodeText(board->getCoinLabel()), "2");
    // Only cues 1 and 3 get markers, each numbered by its place in the list.
    ASSERT_EQ(board->getOverlay()->getChildrenCount(), 2u);
    tessel::Node* first = board->getOverlay()->getChildren().at(0);
    tessel::Node* second = board->getOverlay()->getChildren().at(1);
    EXPECT_EQ(getNodeText(first->getChildByName("step")), "1");
    EXPECT_EQ(getNodeText(second->getChildByName("step")), "3");
    // Cue 1, "1,2", is the cell (1, 0); its marker sits at that cell's anchor-relative origin in
    // world space.
    EXPECT_EQ(first->getPosition(), board->cellAt(1, 0)->convertAnchorRelativeToWorldSpace(Vec2(0, 0)));

    stepFrame(0.01);
    stepFrame(0.01);
    // The markers come in turn: after 20 ms only the first shows.
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    touchCell(0, 1);
    EXPECT_EQ(board->getSteps(), 0) << "touches wait for the markers";
    // The second marker is still hidden at about 0.72 s and shows by about 0.87 s.
    advance(0.7, 0.05);
    EXPECT_FALSE(second->isVisible());
    advance(0.15, 0.05);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(board->getHintsPending(), 0);

    tapNode(tips);  // shown already: nothing
    EXPECT_EQ(UserDataUtil::getCoin(), 2);
    EXPECT_EQ(board->getOverlay()->getChildrenCount(), 2u);
    // After a reload the unlocked hints show both markers again at no cost.
    board->loadLevel();
    tapNode(tips);  // unlocked: free
    EXPECT_EQ(UserDataUtil::getCoin(), 2);
    EXPECT_EQ(board->getOverlay()->getChildrenCount(), 2u);
}

TEST_F(BoardTest, LoadingALevelWhileMarkersWaitLeavesNoneWaiting) {
    UserDataUtil::setCoin(3);
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}, {"cue1_color", "2"},
                        {"cue1_row_column", "1,2"}, {"cue2_color", "1"}, {"cue2_row_column", "2,3"}});
    makeBoard();
    tapNode(childAs<tessel::Node>(childAs<tessel::Node>(board->getButtonPanel(), "lucency"), "btn_tips"));
    stepFrame(0.01);
    ASSERT_GT(board->getHintsPending(), 0);
    // The markers go with the level; so does the count that waits for them.
    board->loadLevel();
    EXPECT_EQ(board->getHintsPending(), 0);
    touchCell(1, 0);
    // The step counts at once, so the touch was not held back.
    EXPECT_EQ(board->getSteps(), 1);
}

TEST_F(BoardTest, HintWithoutCoinsOpensTheHintDialogAndAfterAStepTheRestartDialog) {
    UserDataUtil::setCoin(0);
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}, {"cue1_color", "2"},
                        {"cue1_row_column", "1,2"}});
    makeBoard();
    tessel::Node* tips = childAs<tessel::Node>(childAs<tessel::Node>(board->getButtonPanel(), "lucency"), "btn_tips");
    tapNode(tips);
    // With no coin the tap opens the hint dialog on the board and shows no markers.
    ASSERT_NE(board->getHintDialog(), nullptr);
    EXPECT_EQ(board->getHintDialog()->getParent(), board);
    EXPECT_FALSE(board->areHintsShown());
    // A coin arrives: the label follows and the dialog closes.
    UserDataUtil::setCoin(1);
    board->refreshCoinLabel();
    EXPECT_EQ(board->getHintDialog()->getParent(), nullptr);
    EXPECT_EQ(getNodeText(board->getCoinLabel()), "1");

    touchCell(1, 0);
    finishWave();
    // After a step, the hint button opens the restart dialog instead and takes no coin.
    tapNode(tips);
    ASSERT_NE(board->getResetDialog(), nullptr);
    EXPECT_EQ(board->getResetDialog()->getParent(), board);
    EXPECT_EQ(UserDataUtil::getCoin(), 1);
}

TEST_F(BoardTest, RestartBringsBackTheStartColoursAlsoDuringAWave) {
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "1"}});
    makeBoard();
    tessel::Node* restart =
        childAs<tessel::Node>(childAs<tessel::Node>(board->getButtonPanel(), "lucency"), "btn_restart");
    const int clicks = audio.count("click.wav");
    tapNode(restart);
    // A restart with nothing to undo still clicks.
    EXPECT_EQ(audio.count("click.wav"), clicks + 1);

    touchCell(1, 0);
    finishWave();
    select(3);
    touchCell(0, 0);
    finishWave();
    ASSERT_EQ(board->getSteps(), 2);
    // Two steps against a minimum of 1 bring in the pass frame.
    EXPECT_TRUE(frameShows("passframe.png"));
    CellSprite* untouched = board->cellAt(3, 1);  // colour 3, never recoloured
    tapNode(restart);
    // Steps, labels and frame go back at once; the colours fade back over the following frames.
    EXPECT_EQ(board->getSteps(), 0);
    EXPECT_EQ(getNodeText(board->getStepLabel()), "0");
    EXPECT_EQ(getNodeText(board->getMinimumLabel()), "1");
    EXPECT_TRUE(frameShows("frame.png"));
    advance(0.04, 0.02);
    // After 40 ms the recoloured (1, 0) is mid-fade while a cell at its start colour stays fully
    // opaque.
    EXPECT_EQ(untouched->getOpacity(), 255) << "cells at their start colour do not move";
    EXPECT_LT(board->cellAt(1, 0)->getOpacity(), 255);
    advance(0.2, 0.02);
    EXPECT_EQ(colours(), kExample);

    // Restart halfway through a wave: the wave stops where it is.
    select(2);
    touchCell(1, 0);
    // 0.15 s into the wave, before its 0.5 s end.
    advance(0.15, 0.01);
    tapNode(restart);
    finishWave();
    advance(0.2, 0.02);
    EXPECT_EQ(colours(), kExample);
    EXPECT_EQ(board->getRunningCellActions(), 0);
    // Every cell in use is back at full opacity, none left mid-fade.
    for (int i = 0; i < board->getCellsInUse(); ++i) EXPECT_EQ(board->getCellPool().at(i)->getOpacity(), 255);
}

TEST_F(BoardTest, GuideShowsOnTheFirstThreeLevelsUntilFinished) {
    for (int order : {1, 2, 3, 4}) {
        oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}}, order);
        // The first pass builds the board; later passes load onto it.
        if (!board) makeBoard();
        else board->loadLevel();
        GuideLayer* guide = board->getGuide();
        const bool expected = order <= 3;
        // Orders 1 to 3 hang the guide on the overlay; order 4 has none there.
        ASSERT_EQ(guide != nullptr && guide->getParent() == board->getOverlay(), expected) << order;
        if (!guide) continue;
        if (!expected) continue;
        // Order 1 shows the first guide, order 2 the second, order 3 neither.
        EXPECT_EQ(guide->getFirstGuide()->isVisible(), order == 1);
        EXPECT_EQ(guide->getSecondGuide()->isVisible(), order == 2);
        if (order <= 2) {
            // The banner sits above the picture, clear of every cell.
            tessel::Node* shown = order == 1 ? guide->getFirstGuide() : guide->getSecondGuide();
            // The bottom of the shown banner in world space, checked against the top edge of each
            // cell in use.
            const float bottom = shown->convertToWorldSpace(tessel::Vec2(0, 0)).y;
            for (int i = 0; i < board->getCellsInUse(); ++i) {
                CellSprite* cell = board->getCellPool().at(i);
                EXPECT_GE(bottom, cell->convertToWorldSpace(tessel::Vec2(0, cell->getContentSize().height)).y) << order;
            }
        }
        select(1);  // the first colour choice takes the guide away
        EXPECT_EQ(guide->getParent(), nullptr);
    }
    // Once passed, level 1 shows no guide.
    UserDataUtil::setLevelResult(1, 1, 1);
    oneLevel(kExample, {{"color_order", "2,1,3"}, {"step_number_min", "3"}}, 1);
    board->loadLevel();
    EXPECT_EQ(board->getGuide()->getParent(), nullptr);
}

TEST_F(BoardTest, NoLevelLeavesTheBoardEmpty) {
    // Built without makeBoard, so no level loads before the current level is cleared; loading then
    // places no cells and selects colour 0.
    board = RecordingBoard::create();
    runWith(board);
    GameState::getInstance()->setCurrentLevel(nullptr);
    board->loadLevel();
    EXPECT_EQ(board->getCellsInUse(), 0);
    EXPECT_EQ(board->getSelectedColor(), 0);
}

}  // namespace
