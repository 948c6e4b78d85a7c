// The result, hint, restart and guide dialogs: what each shows, the events
// their buttons dispatch (after the dialog is gone), and shares that take
// one screenshot however often their button is pressed.
#include "game_screen_fixture.h"

#include "ad_client.h"
#include "board_dialogs.h"
#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "node_lookup.h"
#include "result_layer.h"
#include "share_client.h"
#include "user_data_util.h"

#include "tessel/core/event_listener_custom.h"
#include "tessel/scene/layer.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Puts an empty host layer on screen and listens for four game events, recording each one and
// whether the dialog in `shown` still had a parent when it came.
class DialogTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        host = tessel::Layer::create();
        runWith(host);
        // The listeners are kept so TearDown can remove them before the base fixture tears down.
        for (int e : {GameEvent::OVER, GameEvent::LEVEL_NEXT, GameEvent::RESTART, GameEvent::COIN})
            listeners.push_back(addGameEventListener(e, [this, e](tessel::EventCustom*) {
                events.push_back(e);
                // With no dialog set, false is recorded.
                parentsAtEvent.push_back(shown ? shown->getParent() != nullptr : false);
            }));
    }
    void TearDown() override {
        for (auto* l : listeners) removeGameEventListener(l);
        GameScreenTest::TearDown();
    }
    // Buttons sit under the dialog's "bg" child.
    tessel::ui::Button* buttonOf(tessel::Node* root, const std::string& name) {
        return childAs<tessel::ui::Button>(root->getChildByName("bg"), name);
    }
    // The node passed in is treated as a sprite.
    bool shows(tessel::Node* sprite, const std::string& frame) {
        return static_cast<tessel::Sprite*>(sprite)->isFrameShown(tessel::SpriteFrameCache::getInstance()->getFrame(frame));
    }

    tessel::Layer* host = nullptr;
    // Set by the tests that check when their dialog leaves.
    tessel::Node* shown = nullptr;
    std::vector<tessel::EventListenerCustom*> listeners;
    std::vector<int> events;
    std::vector<bool> parentsAtEvent;
};

TEST_F(DialogTest, ResultShowsTheButtonsThatFitTheResult) {
    ResultLayer* dialog = ResultLayer::create();
    host->addChild(dialog);
    tessel::Node* root = dialog->getRootNode();
    // As the labels show, the arguments are minimum 5, steps 4 and result 2.
    dialog->setResult(5, 4, 2);
    EXPECT_EQ(getNodeText(root->getChildByName("bg")->getChildByName("step")), "4");
    EXPECT_EQ(getNodeText(root->getChildByName("bg")->getChildByName("pass")), "5");
    // Result 2 shows the per frame with share and next, and hides help and again.
    EXPECT_TRUE(shows(root->getChildByName("bg")->getChildByName("status"), "en/per.png"));
    EXPECT_TRUE(buttonOf(root, "btn_strut")->isVisible());
    EXPECT_TRUE(buttonOf(root, "btn_next")->isVisible());
    EXPECT_FALSE(buttonOf(root, "btn_help")->isVisible());
    EXPECT_FALSE(buttonOf(root, "btn_again")->isVisible());
    stepFrame();
    screenshot("result");

    // The language picks the frame folder, en or cn.
    GameSettings::getInstance()->setLanguage("cn");
    // Result 0 shows fail with help and again instead.
    dialog->setResult(5, 7, 0);
    EXPECT_TRUE(shows(root->getChildByName("bg")->getChildByName("status"), "cn/fail.png"));
    EXPECT_FALSE(buttonOf(root, "btn_strut")->isVisible());
    EXPECT_FALSE(buttonOf(root, "btn_next")->isVisible());
    EXPECT_TRUE(buttonOf(root, "btn_help")->isVisible());
    EXPECT_TRUE(buttonOf(root, "btn_again")->isVisible());
    dialog->setResult(5, 6, 1);
    // Result 1 shows the pass frame.
    EXPECT_TRUE(shows(root->getChildByName("bg")->getChildByName("status"), "cn/pass.png"));
}

TEST_F(DialogTest, LeavingButtonsRemoveTheDialogBeforeTheirEvent) {
    ResultLayer* dialog = ResultLayer::create();
    // Retained so the dialog outlives each removal and can be added again on the next pass.
    dialog->retain();
    shown = dialog;
    const std::vector<std::pair<std::string, int>> buttons = {
        {"btn_next", GameEvent::LEVEL_NEXT}, {"btn_again", GameEvent::RESTART}, {"btn_close", GameEvent::OVER}};
    for (const auto& b : buttons) {
        host->addChild(dialog);
        // btn_again shows only for a failed result, so that pass uses 0; the others use 2.
        dialog->setResult(3, 3, b.first == "btn_again" ? 0 : 2);
        stepFrame();
        const int clicks = audio.count("click.wav");
        tapNode(buttonOf(dialog->getRootNode(), b.first));
        EXPECT_EQ(audio.count("click.wav"), clicks + 1) << b.first;
        ASSERT_FALSE(events.empty()) << b.first;
        EXPECT_EQ(events.back(), b.second) << b.first;
        // False means the dialog was already off the host when the event arrived.
        EXPECT_FALSE(parentsAtEvent.back()) << b.first;
        EXPECT_EQ(dialog->getParent(), nullptr);
    }
    dialog->release();
}

TEST_F(DialogTest, ResultShareTakesOneScreenshotHoweverOftenPressed) {
    writeLevelData("{\"Level\":[{\"levelId\":20,\"area\":3,\"order\":2,\"fileId\":1}]}",
                   "{\"Param\":[{\"id\":1,\"hint_initial\":3,\"hint_cost\":1,\"class_nums\":9,\"class_open\":5}]}");
    GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(3, 2));
    GameState::getInstance()->setLastResult(2);
    ResultLayer* dialog = ResultLayer::create();
    dialog->retain();  // as the board keeps it
    host->addChild(dialog);
    dialog->setResult(3, 3, 2);
    stepFrame();
    tessel::ui::Button* share = buttonOf(dialog->getRootNode(), "btn_strut");
    tapNode(share);
    tapNode(share);
    // Two taps leave a single share in progress.
    EXPECT_TRUE(dialog->isSharing());
    for (int i = 0; i < 6; ++i) stepFrame();
    EXPECT_FALSE(dialog->isSharing());
    EXPECT_EQ(ShareClient::getInstance()->getSheetCount(), 1);
    const auto& sheet = ShareClient::getInstance()->getLastSheet();
    // The title is built from the level id 20 and the order and result set above; a result share
    // carries an image.
    EXPECT_EQ(sheet.title, ShareClient::resultTitle(20, 2, 2, false));
    EXPECT_TRUE(sheet.hasImage);
    EXPECT_FALSE(sheet.hasDelegate) << "a result share grants no coin";

    // Removed before the picture is ready: no sheet, and the reused dialog shares again.
    tapNode(buttonOf(dialog->getRootNode(), "btn_strut"));
    dialog->removeFromParent();
    for (int i = 0; i < 6; ++i) stepFrame();
    EXPECT_EQ(ShareClient::getInstance()->getSheetCount(), 1);
    host->addChild(dialog);
    stepFrame();
    tapNode(buttonOf(dialog->getRootNode(), "btn_strut"));
    for (int i = 0; i < 6; ++i) stepFrame();
    // The re-added dialog shares again, giving the second sheet.
    EXPECT_EQ(ShareClient::getInstance()->getSheetCount(), 2);
    dialog->release();
}

TEST_F(DialogTest, HintDialogEarnsACoinByAShare) {
    // With the ad set to fail, the video button stays hidden.
    AdClient::getInstance()->setOutcome(AdClient::Outcome::Fail);
    HintTipsLayer* dialog = HintTipsLayer::create();
    dialog->retain();  // as the board keeps it
    host->addChild(dialog);
    dialog->refreshVideoButton();
    EXPECT_FALSE(buttonOf(dialog->getRootNode(), "btn_video")->isVisible());
    stepFrame();
    screenshot("hint-dialog");
    UserDataUtil::setCoin(0);
    tapNode(buttonOf(dialog->getRootNode(), "btn_share"));
    tapNode(buttonOf(dialog->getRootNode(), "btn_share"));
    for (int i = 0; i < 8; ++i) stepFrame();
    // Two taps give one sheet, one coin and one COIN event.
    EXPECT_EQ(ShareClient::getInstance()->getSheetCount(), 1);
    EXPECT_EQ(UserDataUtil::getCoin(), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), GameEvent::COIN), 1);

    tapNode(buttonOf(dialog->getRootNode(), "btn_close"));
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

TEST_F(DialogTest, RestartDialogRestartsOrCancels) {
    ResetLayer* dialog = ResetLayer::create();
    dialog->retain();
    shown = dialog;
    host->addChild(dialog);
    stepFrame();
    screenshot("restart-dialog");
    // This dialog's buttons are found under its first child rather than a root node.
    tapNode(buttonOf(dialog->getChildren().at(0), "btn_cancel"));
    EXPECT_EQ(dialog->getParent(), nullptr);
    // Cancel closes the dialog without an event.
    EXPECT_TRUE(events.empty());
    host->addChild(dialog);
    tapNode(buttonOf(dialog->getChildren().at(0), "btn_reset"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], GameEvent::RESTART);
    // RESTART arrives after the dialog is off the host.
    EXPECT_FALSE(parentsAtEvent[0]);
    dialog->release();
}

class TallDialogTest : public DialogTest {
protected:
    // Sets the tall profile and the host only; DialogTest's event listeners are not added, so
    // events stay empty in these tests.
    void SetUp() override {
        setUpProfile(Profile::TallPhone);
        host = tessel::Layer::create();
        runWith(host);
    }
};

TEST_F(TallDialogTest, DialogsMoveAndTheGuideFitsItsArea) {
    // On a tall phone the three dialogs are placed at (70, 80).
    EXPECT_EQ(ResultLayer::create()->getPosition(), tessel::Vec2(70, 80));
    EXPECT_EQ(ResetLayer::create()->getPosition(), tessel::Vec2(70, 80));
    EXPECT_EQ(HintTipsLayer::create()->getPosition(), tessel::Vec2(70, 80));
    GuideLayer* guide = GuideLayer::create();
    host->addChild(guide);
    // Centred in the area given; scaled down only where the word is wider.
    guide->showGuide(2, tessel::Rect(0, 900, 700, 200));
    tessel::Node* second = guide->getSecondGuide();
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(guide->getFirstGuide()->isVisible());
    // The centre of the area (0, 900, 700, 200) is (350, 1000).
    EXPECT_EQ(second->convertToWorldSpace(second->getAnchorPointInPoints()), tessel::Vec2(350, 1000));
    EXPECT_FLOAT_EQ(second->getScale(), 1.0f);
    guide->showGuide(1, tessel::Rect(0, 0, 116, 300));
    tessel::Node* word = guide->getFirstGuide()->getChildByName("guide_1_word");
    const float left = word->convertToWorldSpace(tessel::Vec2(0, 0)).x;
    const float right = word->convertToWorldSpace(tessel::Vec2(word->getContentSize().width, 0)).x;
    // The word is scaled to 100 wide in an area 116 wide, leaving (116 - 100) / 2 = 8 on each
    // side.
    EXPECT_NEAR(right - left, 100.0f, 0.01f);
    EXPECT_NEAR(left, 8.0f, 0.01f);
    // Guide 3 shows neither picture.
    guide->showGuide(3, tessel::Rect(0, 0, 768, 1024));
    EXPECT_FALSE(guide->getFirstGuide()->isVisible());
    EXPECT_FALSE(guide->getSecondGuide()->isVisible());
}

}  // namespace
