#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "read_pixels_count.h"
#include "render_texture_handlers.h"
#include "support/pixel_checks.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"

// A save writes the texture as it stood when it was asked for, whatever
// passes the same handler makes after it: "save the drawing, then clear the
// canvas" keeps the drawing.

namespace tessel {
namespace {

using test::expectPixel;
using test::imagePixel;
using test::Rgba;

const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

constexpr int kSide = 16;

// One thing a handler does to the render texture.
struct Step {
    enum Kind { Clear, Pass, Save, SaveInsideAPass } kind;
    Rgba colour;       // the clear colour, or the pass's layer
    const char* file;  // the saved file
};

Step clearTo(Rgba colour) { return {Step::Clear, colour, nullptr}; }
Step passOf(Rgba colour) { return {Step::Pass, colour, nullptr}; }
Step save(const char* file) { return {Step::Save, {}, file}; }
// A pass cleared red, the save asked for, then the layer drawn.
Step saveInsideAPassOf(Rgba layer, const char* file) { return {Step::SaveInsideAPass, layer, file}; }

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<std::string, Rgba>> files;  // what each saved file shows
};

// Each row starts from a texture drawn blue in an earlier frame.
const Row kRows[] = {
    {"APassThenASave", {clearTo(kRed), save("a.png")}, {{"a.png", kRed}}},
    {"ASaveThenAClear", {save("a.png"), clearTo(kClear)}, {{"a.png", kBlue}}},
    {"ASaveThenAnotherPass", {save("a.png"), passOf(kGreen)}, {{"a.png", kBlue}}},
    {"ASaveBeforeAndAfterAPass",
     {save("a.png"), passOf(kGreen), save("b.png")},
     {{"a.png", kBlue}, {"b.png", kGreen}}},
    {"ASaveInsideAPass", {saveInsideAPassOf(kGreen, "a.png")}, {{"a.png", kGreen}}},
    {"PassSavePassSave",
     {passOf(kRed), save("a.png"), passOf(kGreen), save("b.png")},
     {{"a.png", kRed}, {"b.png", kGreen}}},
    {"ASaveInsideAPassThenAPassAndASave",
     {saveInsideAPassOf(kGreen, "a.png"), clearTo(kRed), save("b.png")},
     {{"a.png", kGreen}, {"b.png", kRed}}},
};

using test::Handler;

class RenderTextureSaveMoment : public test::RenderTextureHandlerTest,
                                public ::testing::WithParamInterface<std::tuple<int, Handler>> {};

TEST_P(RenderTextureSaveMoment, EachFileHoldsTheTextureAsItStoodWhenItsSaveWasAskedFor) {
    const Row& row = kRows[std::get<0>(GetParam())];
    const Handler handler = std::get<1>(GetParam());

    RenderTexture* target = RenderTexture::create(kSide, kSide);
    ASSERT_NE(target, nullptr);
    target->retain();
    target->beginWithClear(0, 0, 1, 1);
    target->end();
    stepFrame();

    std::vector<std::string> heard;
    int heardDuringTheDraw = 0;
    auto runSteps = [&] {
        for (const Step& step : row.steps) {
            auto askSave = [&] {
                EXPECT_TRUE(target->saveToFile(step.file, RenderTexture::ImageFormat::PNG, true,
                                               [&](RenderTexture*, const std::string& path) {
                                                   heard.push_back(path);
                                                   // Heard once the frame has drawn everything.
                                                   if (director()->getRenderer()->isRendering() ||
                                                       director()->isDrawingScene()) {
                                                       ++heardDuringTheDraw;
                                                   }
                                               }));
            };
            auto colour = [](uint8_t c) { return c / 255.0f; };
            LayerColor* layer =
                LayerColor::create(ColorRGBA(step.colour[0], step.colour[1], step.colour[2], step.colour[3]),
                                   kSide, kSide);
            switch (step.kind) {
                case Step::Clear:
                    target->beginWithClear(colour(step.colour[0]), colour(step.colour[1]), colour(step.colour[2]),
                                           colour(step.colour[3]));
                    target->end();
                    break;
                case Step::Pass:
                    target->beginWithClear(0, 0, 0, 0);
                    layer->visit();
                    target->end();
                    break;
                case Step::Save: askSave(); break;
                case Step::SaveInsideAPass:
                    target->beginWithClear(1, 0, 0, 1);
                    askSave();
                    layer->visit();
                    target->end();
                    break;
            }
        }
    };

    const int readsBefore = test::readPixelsCalls();
    runFrom(handler, runSteps);
    EXPECT_TRUE(heard.empty()) << "written by the frame's render";
    stepFrame();
    stepFrame();

    std::vector<std::string> expected;
    for (const auto& file : row.files) expected.push_back(scratch.path(file.first));
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(heardDuringTheDraw, 0);
    EXPECT_EQ(test::readPixelsCalls() - readsBefore, static_cast<int>(row.files.size()))
        << "one read of the texture a save";
    for (const auto& file : row.files) {
        auto* image = new Image();
        ASSERT_TRUE(image->initFromFile(scratch.path(file.first))) << file.first;
        expectPixel(imagePixel(image, kSide / 2, kSide / 2), file.second, file.first + " centre");
        expectPixel(imagePixel(image, 0, 0), file.second, file.first + " corner");
        image->release();
    }
    target->release();
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<int, Handler>>& info) {
    return std::string(kRows[std::get<0>(info.param)].name) + test::handlerName(std::get<1>(info.param));
}

std::vector<std::tuple<int, Handler>> allRows() {
    std::vector<std::tuple<int, Handler>> rows;
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
        for (Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
            rows.emplace_back(row, handler);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureSaveMoment, ::testing::ValuesIn(allRows()), rowName);

// Passes nested in each other, with saves of both render textures asked for
// inside them; nothing holds the render textures but their saves, and the
// director may end right after. Each save tells its callback once, with the
// texture as it stood when asked for: the inner one as its pass leaves it,
// the outer one as its own pass leaves it (the inner picture drawn into it).
enum class NestedThen { Nothing, DirectorEnded };

class RenderTextureNestedSaves
    : public RenderTextureSaveMoment {};  // reuses the scene and the writable folder

TEST_P(RenderTextureNestedSaves, EachSaveInsideNestedPassesIsWrittenOnceAsItsPassLeftIt) {
    const Handler handler = std::get<1>(GetParam());
    const auto then = static_cast<NestedThen>(std::get<0>(GetParam()));

    std::vector<std::string> heard;
    auto saveAs = [&heard](RenderTexture* target, const char* file) {
        EXPECT_TRUE(target->saveToFile(file, RenderTexture::ImageFormat::PNG, true,
                                       [&heard, file](RenderTexture*, const std::string& path) {
                                           heard.push_back(std::string(file) + " " + path);
                                       }));
    };
    auto runSteps = [&] {
        // Autoreleased, and held by nothing else once the handler returns.
        RenderTexture* outer = RenderTexture::create(kSide, kSide);
        RenderTexture* inner = RenderTexture::create(kSide, kSide);
        inner->setPosition(kSide / 2.0f, kSide / 2.0f);
        LayerColor* green = LayerColor::create(ColorRGBA(0, 255, 0, 255), kSide, kSide);
        outer->beginWithClear(0, 0, 1, 1);
        inner->beginWithClear(1, 0, 0, 1);
        saveAs(outer, "outer.png");
        saveAs(inner, "inner-first.png");
        green->visit();
        inner->end();
        saveAs(inner, "inner-second.png");
        inner->visit();  // the inner picture, drawn into the outer one
        outer->end();
        if (then == NestedThen::DirectorEnded) director()->end();
    };

    runFrom(handler, runSteps);
    if (then == NestedThen::DirectorEnded) {
        if (handler != Handler::TouchHandler) stepFrame();  // the end waits for the next pass
        endDirector();
    } else {
        stepFrame();
        stepFrame();
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    // A touch comes between frames: the end comes before any render.
    const bool written = !(then == NestedThen::DirectorEnded && handler == Handler::TouchHandler);
    // Told in the order asked for, also during the draw, where the inner
    // ones are written inside the outer pass and the outer one after it.
    const std::vector<std::string> files{"outer.png", "inner-first.png", "inner-second.png"};
    std::vector<std::string> expected;
    for (const std::string& file : files) expected.push_back(file + " " + (written ? scratch.path(file) : ""));
    EXPECT_EQ(heard, expected);
    for (const std::string& file : files) {
        auto* image = new Image();
        const bool read = image->initFromFile(scratch.path(file));
        EXPECT_EQ(read, written) << file;
        if (read) {
            expectPixel(imagePixel(image, kSide / 2, kSide / 2), kGreen, file + " centre");
            expectPixel(imagePixel(image, 0, 0), kGreen, file + " corner");
        }
        image->release();
    }
}

std::string nestedRowName(const ::testing::TestParamInfo<std::tuple<int, Handler>>& info) {
    static const char* const thens[] = {"", "ThenTheDirectorEnds"};
    return std::string(test::handlerName(std::get<1>(info.param))) + thens[std::get<0>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureNestedSaves,
                         ::testing::Combine(::testing::Values(static_cast<int>(NestedThen::Nothing),
                                                              static_cast<int>(NestedThen::DirectorEnded)),
                                            ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler,
                                                              Handler::FrameDraw)),
                         nestedRowName);

}  // namespace
}  // namespace tessel
