// A colour button held by one finger while other fingers go home and open
// the same level again, which selects the level's first colour and so turns
// that button's touch off: when the finger lifts, the button is back to
// normal, and its next press shows the pressed look. Through the real
// application in the three device profiles.
#include "launched_game_fixture.h"

#include "level_item.h"
#include "level_layer.h"
#include "main_scene.h"
#include "node_lookup.h"
#include "tiled_layer.h"

#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/scale9_sprite.h"

#include <string>

namespace {

using tessel::Vec2;

class HeldColourButtonTest : public LaunchedGameTest, public ::testing::WithParamInterface<Profile> {
protected:
    void SetUp() override {
        setUpGame(GetParam(), [] { return int64_t{5000000}; });
        ASSERT_NO_FATAL_FAILURE(launchToLevelList());
    }

    void settle(double seconds) { advance(seconds, 0.05); }

    void openLevel(int order, intptr_t id) {
        LevelItem* item = levels()->findLevelItem(0, order);
        ASSERT_NE(item, nullptr);
        tapWith(id, centre(item->getPictureArea()));
        settle(0.3);
        ASSERT_EQ(scene->getCurrentScreen(), board());
    }
    // A shown colour button of the level other than the selected one.
    tessel::ui::Button* otherColourButton() const {
        for (int colour = 1; colour <= 6; ++colour) {
            tessel::ui::Button* button = board()->getColorButton(colour);
            if (button && button->isVisible() && colour != board()->getSelectedColor()) return button;
        }
        return nullptr;
    }
    static bool drawnPressed(tessel::ui::Button* button) {
        return button->getRenderer() == static_cast<tessel::Node*>(button->getRendererClicked());
    }
};

TEST_P(HeldColourButtonTest, ComesBackToNormalWhenTheSameLevelOpensUnderIt) {
    ASSERT_NO_FATAL_FAILURE(openLevel(1, 9));
    tessel::ui::Button* first = board()->getColorButton(board()->getSelectedColor());
    ASSERT_NE(first, nullptr);
    tessel::ui::Button* other = otherColourButton();
    ASSERT_NE(other, nullptr);
    tapWith(9, centre(other));
    settle(0.1);
    ASSERT_TRUE(first->isTouchEnabled());

    // Finger 1 holds the first colour; fingers 2 and 3 go home and open
    // the level again.
    finger(0, 1, centre(first));
    ASSERT_TRUE(first->isHighlighted());
    tapWith(2, centre(childAs<tessel::Node>(board()->getButtonPanel()->getChildByName("lucency"), "btn_main")));
    settle(0.3);
    ASSERT_EQ(scene->getCurrentScreen(), levels());
    ASSERT_NO_FATAL_FAILURE(openLevel(1, 3));
    ASSERT_EQ(board()->getColorButton(board()->getSelectedColor()), first);
    finger(2, 1, centre(first));
    settle(0.1);
    EXPECT_FALSE(first->isHighlighted()) << "drawn pressed with no finger down";

    // Set free by another colour, its next press shows the pressed look.
    tapWith(4, centre(otherColourButton()));
    settle(0.1);
    ASSERT_TRUE(first->isTouchEnabled());
    EXPECT_FALSE(drawnPressed(first));
    finger(0, 5, centre(first));
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_TRUE(drawnPressed(first)) << "no pressed look";
    finger(2, 5, centre(first));
    settle(0.1);
    EXPECT_EQ(board()->getColorButton(board()->getSelectedColor()), first);
}

INSTANTIATE_TEST_SUITE_P(Profiles, HeldColourButtonTest,
                         ::testing::Values(Profile::Pad, Profile::Phone, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return std::string(profileName(info.param));
                         });

}  // namespace
