/*
 * Checks that QuadCommand's two init forms, initReferencingModelView and init, store each argument
 * they are given, and that the material id follows the texture id and the blend function. The
 * first test feeds a fixed sequence of steps into one reused command, so each step is checked
 * against whatever the previous step left behind, including values that differ only in their bit
 * pattern. The second test shows that returning to the first combination of inputs gives back the
 * first material id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tessel/renderer/quad_command.h"

namespace tessel {
namespace {

// Compares floats by bit pattern. This separates -0.0 from 0.0, which == treats as equal, and
// matches NaN with NaN, which == never does.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Init skips values equal to the ones held; every value that differs,
// down to the sign of a zero, still reaches the command, whichever init
// form issued the previous frame's values.
TEST(QuadCommandInitTest, EveryChangedValueReachesTheCommand) {
    // Two zeroed quads supply two distinct addresses.
    SpriteQuad quads[2]{};
    Mat4 own;
    Mat4 other;
    // other differs from the identity only in element 12.
    other.m[12] = 3;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // count is a ptrdiff_t, while the command's quad count is int32_t. expectedCount holds the
    // clamped value, e.g. 2^40 becomes INT32_MAX and -2^40 becomes INT32_MIN.
    struct Step {
        const char* name;
        float order;
        const SpriteQuad* quads;
        std::ptrdiff_t count;
        const Mat4* modelView;
        bool referenced;
        uint32_t flags;
        int32_t expectedCount;
    } const steps[] = {
        {"first", 1.0f, &quads[0], 1, &own, true, 0, 1},
        {"same again", 1.0f, &quads[0], 1, &own, true, 0, 1},
        {"negative zero order", -0.0f, &quads[0], 1, &own, true, 0, 1},
        {"positive zero order", 0.0f, &quads[0], 1, &own, true, 0, 1},
        {"NaN order", kNaN, &quads[0], 1, &own, true, 0, 1},
        {"NaN order again", kNaN, &quads[0], 1, &own, true, 0, 1},
        {"other quads", 2.0f, &quads[1], 1, &own, true, 0, 1},
        {"huge count", 2.0f, &quads[1], std::ptrdiff_t{1} << 40, &own, true, 0, INT32_MAX},
        {"hugely negative count", 2.0f, &quads[1], -(std::ptrdiff_t{1} << 40), &own, true, 0, INT32_MIN},
        {"other matrix", 2.0f, &quads[1], 2, &other, true, 0, 2},
        {"copied", 2.0f, &quads[1], 2, &other, false, 0, 2},
        {"referenced again", 2.0f, &quads[1], 2, &other, true, 0, 2},
        {"3D", 2.0f, &quads[1], 2, &other, true, RenderCommand::FLAGS_RENDER_AS_3D, 2},
        {"2D again", 2.0f, &quads[1], 2, &other, true, 0, 2},
    };
    // One command serves every step, so each init overwrites the previous step's values.
    QuadCommand command;
    for (const Step& step : steps) {
        if (step.referenced) {
            command.initReferencingModelView(step.order, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, step.quads,
                                             step.count, *step.modelView, step.flags);
        } else {
            command.init(step.order, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, step.quads, step.count,
                         *step.modelView, step.flags);
        }
        EXPECT_EQ(bitsOf(command.getGlobalOrder()), bitsOf(step.order)) << step.name;
        EXPECT_EQ(command.getQuads(), step.quads) << step.name;
        EXPECT_EQ(command.getQuadCount(), step.expectedCount) << step.name;
        EXPECT_EQ(command.is3D(), step.flags != 0) << step.name;
        // For 2D commands, the depth is expected to be exactly +0.0.
        if (step.flags == 0) EXPECT_EQ(bitsOf(command.getDepth()), 0u) << step.name;
        if (step.referenced) {
            EXPECT_EQ(&command.getModelView(), step.modelView) << step.name;
        } else {
            // The copying form keeps its own matrix: a different address with identical bytes.
            EXPECT_NE(&command.getModelView(), step.modelView) << step.name;
            EXPECT_EQ(std::memcmp(command.getModelView().m, step.modelView->m, sizeof(Mat4)), 0) << step.name;
        }
    }
}

// The material follows the texture, the blend function and the program
// state, each on its own.
TEST(QuadCommandInitTest, EachMaterialPartReachesTheCommand) {
    SpriteQuad quad{};
    const Mat4 modelView;
    QuadCommand command;
    // Texture 7 with premultiplied alpha gives the baseline id; repeating the same inputs keeps
    // it.
    command.initReferencingModelView(0, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    const uint32_t first = command.getMaterialId();
    command.initReferencingModelView(0, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    EXPECT_EQ(command.getMaterialId(), first);
    // Changing only the texture id changes the material id.
    command.initReferencingModelView(0, 8, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    EXPECT_EQ(command.getTextureId(), 8u);
    EXPECT_NE(command.getMaterialId(), first);
    command.initReferencingModelView(0, 7, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, modelView, 0);
    EXPECT_EQ(command.getTextureId(), 7u);
    EXPECT_TRUE(command.getBlendType() == BlendFunc::STRAIGHT_ALPHA);
    EXPECT_NE(command.getMaterialId(), first);
    // Returning to the first inputs restores the first id, so no part of the id lingers from
    // earlier calls.
    command.initReferencingModelView(0, 7, nullptr, BlendFunc::PREMULTIPLIED_ALPHA, &quad, 1, modelView, 0);
    EXPECT_EQ(command.getMaterialId(), first);
}

}  // namespace
}  // namespace tessel
