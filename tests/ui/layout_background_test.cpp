/*
 * Checks Layout background colours. Solid and gradient fills are drawn into a frame and followed
 * through a resize. Tests also check that each type change swaps the one protected background
 * layer while the colour and opacity carry over, both to later layers and to clones.
 */
#include <gtest/gtest.h>

#include "tessel/scene/layer_color.h"
#include "tessel/ui/layout.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::Rgba;

using LayoutBackgroundTest = test::UiTest;

TEST_F(LayoutBackgroundTest, SolidAndGradientBackgroundsFillTheLayout) {
    Layout* solid = Layout::create();
    solid->setContentSize(Size(20, 20));
    solid->setPosition(Vec2(4, 4));
    solid->setBackGroundColor(ColorRGB(255, 0, 0));
    // The colour is set before the type. The layer created by the type call has to pick up the
    // stored colour.
    solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    scene->addChild(solid);

    Layout* gradient = Layout::create();
    gradient->setContentSize(Size(20, 40));
    gradient->setPosition(Vec2(40, 4));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    // Here the type comes first and the colours after, the reverse order of the solid layout.
    gradient->setBackGroundColor(ColorRGB(0, 0, 255), ColorRGB(0, 255, 0));  // top blue, bottom green
    scene->addChild(gradient);
    stepFrame();

    // The solid layout covers 4..23 on both axes. The pixel beside it is expected to be the
    // frame's clear value, with alpha 0.
    expectPixel(readPixel(14, 14), {255, 0, 0, 255}, "solid");
    expectPixel(readPixel(2, 14), {0, 0, 0, 0}, "beside the solid layout");
    // The gradient covers x 40..59 and y 4..43. Row 42 is near the top and row 5 near the bottom.
    // The loose bounds allow for the colours blending in between.
    const Rgba top = readPixel(50, 42);
    const Rgba bottom = readPixel(50, 5);
    EXPECT_GT(top[2], 230);
    EXPECT_LT(top[1], 25);
    EXPECT_GT(bottom[1], 230);
    EXPECT_LT(bottom[2], 25);

    // The background follows the layout's size.
    solid->setContentSize(Size(30, 20));
    stepFrame();
    // At width 30 the layout reaches x 33, so column 31, which was beyond the old edge at 23, is
    // now red.
    expectPixel(readPixel(31, 14), {255, 0, 0, 255}, "grown solid");
}

TEST_F(LayoutBackgroundTest, SwitchingTypesReplacesTheLayersAndKeepsTheColours) {
    Layout* layout = Layout::create();
    layout->setBackGroundColor(ColorRGB(1, 2, 3));
    layout->setBackGroundColorOpacity(99);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // Each background type adds exactly one protected child, the layer that draws it.
    EXPECT_EQ(layout->getProtectedChildren().size(), 1u);
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    ASSERT_EQ(layout->getProtectedChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<LayerGradient*>(layout->getProtectedChildren().at(0)), nullptr);
    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    // NONE removes the background layer and adds nothing in its place.
    EXPECT_TRUE(layout->getProtectedChildren().empty());
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    auto* colour = dynamic_cast<LayerColor*>(layout->getProtectedChildren().at(0));
    ASSERT_NE(colour, nullptr);
    // The colour and opacity given before the first SOLID layer outlive the gradient and NONE
    // switches and reach the new layer.
    EXPECT_EQ(colour->getColor(), ColorRGB(1, 2, 3));
    EXPECT_EQ(colour->getOpacity(), 99);

    auto* copy = static_cast<Layout*>(layout->clone());
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(copy->getBackGroundColor(), ColorRGB(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 99);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
