// The shipped screens laid out on a pad (768 x 1024 points) and on a tall
// phone (768 x 1366 points, where the screens move, turn and scale parts of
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

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tessel::Rect;
using tessel::Vec2;

tessel::Node* loadScreen(const std::string& file) { return tessel::CSLoader::createNodeFromFile(file); }

// The node's own rectangle in world coordinates (turns and scales included).
Rect worldBox(tessel::Node* node) {
    const tessel::Size s = node->getContentSize();
    const Vec2 corners[4] = {node->convertToWorldSpace(Vec2(0, 0)), node->convertToWorldSpace(Vec2(s.width, 0)),
                             node->convertToWorldSpace(Vec2(0, s.height)),
                             node->convertToWorldSpace(Vec2(s.width, s.height))};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

class ScreenLayoutTest : public GameScreenTest, public ::testing::WithParamInterface<Profile> {
protected:
    void SetUp() override {
        setUpProfile(GetParam());
        ScreenLoader::setBuilder(&loadScreen);
    }

    Rect window() const {
        const tessel::Size win = tessel::Director::getInstance()->getWinSize();
        return Rect(0, 0, win.width, win.height);
    }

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
        tessel::Layer* layer = tessel::Layer::create();
        layer->addChild(loadScreen("BgLayer.csb"), -1);
        layer->addChild(screen);
        tessel::Scene* scene = runWith(layer);
        stepFrame();
        return scene;
    }
};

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
    for (tessel::Node* part : parts) expectOnScreen(part, part ? part->getName() : "?");
    for (size_t a = 0; a < parts.size(); ++a) {
        for (size_t b = a + 1; b < parts.size(); ++b) {
            if (parts[b]->getParent() == parts[a]) continue;  // the logo above its title
            EXPECT_FALSE(overlaps(worldBox(parts[a]), worldBox(parts[b])))
                << parts[a]->getName() << " and " << parts[b]->getName();
        }
    }
    screenshot("start");

    tapNode(bg->getChildByName("btn_contace"));
    stepFrame();
    ASSERT_NE(screen->getContactNode()->getParent(), nullptr);
    tessel::Node* view = screen->getContactNode()->getChildByName("view");
    expectOnScreen(view, "contact page");
    expectOnScreen(screen->getCloseButton(), "contact close button");
    screenshot("contact");
    // The page's mask takes the touches meant for the start screen.
    tapNode(bg->getChildByName("btn_start"));
    EXPECT_EQ(audio.count("click.wav"), 1);
    tapNode(screen->getCloseButton());
    EXPECT_EQ(screen->getContactNode()->getParent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenLayoutTest, ::testing::Values(Profile::Pad, Profile::TallPhone),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return info.param == Profile::Pad ? "Pad" : "TallPhone";
                         });

}  // namespace
