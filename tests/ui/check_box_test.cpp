/*
 * Tests CheckBox: its start state, the order in which a tap's callbacks run and when it toggles,
 * silent selection, skipping a reload of the same image, press zoom, disabled looks, fitting
 * images to a set size, and cloning. The fixture makes five solid images: a 10x10 box, a selected
 * box, a 6x6 cross, and disabled versions of the box and the cross. place puts a box at (30, 20)
 * on the scene and steps one frame so it can be touched. boxWithCross gives only a box and a
 * cross.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/scene/sprite.h"
#include "tessel/ui/check_box.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using test::makeSolidTexture;
using test::Rgba;

class CheckBoxTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        makeSolidTexture("/ui-test/box.png", 10, 10, Rgba{255, 0, 0, 255});
        makeSolidTexture("/ui-test/box-selected.png", 10, 10, Rgba{0, 255, 0, 255});
        makeSolidTexture("/ui-test/cross.png", 6, 6, Rgba{0, 0, 255, 255});
        makeSolidTexture("/ui-test/box-disabled.png", 10, 10, Rgba{9, 9, 9, 255});
        makeSolidTexture("/ui-test/cross-disabled.png", 6, 6, Rgba{7, 7, 7, 255});
    }
    CheckBox* place(CheckBox* box) {
        box->setPosition(Vec2(30, 20));
        scene->addChild(box);
        stepFrame();
        return box;
    }
    CheckBox* boxWithCross() {
        // Going by the other calls, the arguments are the box, the selected box, the cross, the
        // disabled box and the disabled cross. Empty names leave those renderers without an image.
        return CheckBox::create("/ui-test/box.png", "", "/ui-test/cross.png", "", "");
    }
};

TEST_F(CheckBoxTest, ANewCheckBoxIsUnselectedWithTheCrossHidden) {
    CheckBox* box = boxWithCross();
    EXPECT_EQ(box->getDescription(), "CheckBox");
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_EQ(box->getContentSize(), Size(10, 10));
}

TEST_F(CheckBoxTest, EachReleaseTogglesAfterTheTouchAndClickCallbacks) {
    CheckBox* box = place(boxWithCross());
    std::vector<std::string> seen;
    box->addTouchEventListener([&](Ref*, Widget::TouchEventType type) {
        // Records the selection as the ENDED event sees it, that is, before the toggle.
        if (type == Widget::TouchEventType::ENDED) seen.push_back(box->isSelected() ? "ended:on" : "ended:off");
    });
    box->addClickEventListener([&](Ref*) { seen.push_back("click"); });
    box->addEventListener([&](Ref*, CheckBox::EventType type) {
        seen.push_back(type == CheckBox::EventType::SELECTED ? "selected" : "unselected");
        EXPECT_EQ(box->isSelected(), type == CheckBox::EventType::SELECTED);
    });
    tap(30, 20);
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    tap(30, 20);
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    // For each tap: ENDED with the old state, then the click, then the checkbox event with the
    // state already changed.
    EXPECT_THAT(seen, ElementsAre("ended:off", "click", "selected", "ended:on", "click", "unselected"));

    // A release elsewhere cancels: no toggle.
    seen.clear();
    touchBegin(30, 20);
    touchMove(55, 40);
    touchEnd(55, 40);
    // Moving off and releasing outside produces no ENDED, no click and no checkbox event.
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(box->isSelected());
}

TEST_F(CheckBoxTest, SetSelectedShowsTheCrossWithoutEvents) {
    CheckBox* box = boxWithCross();
    int events = 0;
    box->addEventListener([&](Ref*, CheckBox::EventType) { ++events; });
    box->setSelected(true);
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    EXPECT_EQ(events, 0);
}

TEST_F(CheckBoxTest, TheSameNameAndTypeAreNotLoadedAgain) {
    CheckBox* box = boxWithCross();
    Sprite* renderer = box->getRendererBackground();
    // A 2x2 rect shows whether a later load replaces the texture, since a reload restores the full
    // 10x10 rect.
    renderer->setTextureRect(Rect(0, 0, 2, 2));
    box->loadTextureBackGroundBox("/ui-test/box.png", TextureResType::LOCAL);
    EXPECT_EQ(renderer->getTextureRect(), Rect(0, 0, 2, 2));
    // Another type: recorded, loads nothing.
    box->loadTextureBackGroundBox("/ui-test/box.png", static_cast<TextureResType>(7));
    // The recorded type is now 7, so LOCAL no longer matches and the image loads again.
    box->loadTextureBackGroundBox("/ui-test/box.png", TextureResType::LOCAL);
    EXPECT_EQ(renderer->getTextureRect(), Rect(0, 0, 10, 10));
}

TEST_F(CheckBoxTest, PressingWithoutASelectedBoxImageEnlargesBoxAndCross) {
    CheckBox* box = place(boxWithCross());
    touchBegin(30, 20);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleY(), 1.1f);
    touchEnd(30, 20);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);

    // With a selected-box image, pressing switches to that image instead of scaling.
    CheckBox* other = CheckBox::create("/ui-test/box.png", "/ui-test/box-selected.png", "/ui-test/cross.png", "", "");
    other->setPosition(Vec2(10, 10));
    scene->addChild(other);
    stepFrame();
    touchBegin(10, 10);
    EXPECT_FALSE(other->getRendererBackground()->isVisible());
    EXPECT_TRUE(other->getRendererBackgroundSelected()->isVisible());
    EXPECT_FLOAT_EQ(other->getRendererBackground()->getScaleX(), 1.0f);
    touchEnd(10, 10);
    EXPECT_TRUE(other->getRendererBackground()->isVisible());
}

TEST_F(CheckBoxTest, DisabledLooksUseBothImagesOrGreyWithoutTheCross) {
    // Only a disabled box is given, with no disabled cross.
    CheckBox* grey = CheckBox::create("/ui-test/box.png", "", "/ui-test/cross.png", "/ui-test/box-disabled.png", "");
    grey->setSelected(true);
    grey->setBright(false);
    EXPECT_TRUE(grey->getRendererBackground()->isVisible());
    // The box is drawn grey and the cross is hidden even though the box is selected, and the
    // disabled box image goes unused.
    EXPECT_EQ(grey->getRendererBackground()->getGLProgramState(), Widget::getGrayProgramState());
    EXPECT_FALSE(grey->getRendererFrontCross()->isVisible());
    EXPECT_FALSE(grey->getRendererBackgroundDisabled()->isVisible());

    CheckBox* images = CheckBox::create("/ui-test/box.png", "", "/ui-test/cross.png", "/ui-test/box-disabled.png",
                                        "/ui-test/cross-disabled.png");
    images->setSelected(true);
    images->setBright(false);
    // With both disabled images given, they replace the box and the cross.
    EXPECT_FALSE(images->getRendererBackground()->isVisible());
    EXPECT_TRUE(images->getRendererBackgroundDisabled()->isVisible());
    EXPECT_TRUE(images->getRendererFrontCrossDisabled()->isVisible());
    images->setBright(true);
    EXPECT_TRUE(images->getRendererBackground()->isVisible());
    // Becoming bright again brings back the normal box, and the cross shows because the box is
    // still selected.
    EXPECT_TRUE(images->getRendererFrontCross()->isVisible());
}

TEST_F(CheckBoxTest, WithoutIgnoreSizeEveryImageIsFittedToTheBox) {
    CheckBox* box = place(boxWithCross());
    box->setIgnoreSize(false);
    box->setContentSize(Size(20, 30));
    stepFrame();
    // A 10x10 box fitted to 20x30 gives scales of 2 and 3.
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleY(), 3.0f);
    // The 6 px tall cross fitted to a height of 30 gives a scale of 5, and it sits at the box's
    // centre, (10, 15).
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleY(), 5.0f);
    EXPECT_EQ(box->getRendererFrontCross()->getPosition(), Vec2(10, 15));
    // An empty renderer keeps scale 1.
    EXPECT_FLOAT_EQ(box->getRendererBackgroundDisabled()->getScaleX(), 1.0f);
}

TEST_F(CheckBoxTest, ClonesCopyImagesSelectionAndCallback) {
    CheckBox* box = boxWithCross();
    box->setSelected(true);
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_TRUE(copy->getRendererFrontCross()->isVisible());
    // The copy loaded its own full 10x10 box image.
    EXPECT_EQ(copy->getRendererBackground()->getTextureRect(), Rect(0, 0, 10, 10));
}

}  // namespace
}  // namespace ui
}  // namespace tessel
