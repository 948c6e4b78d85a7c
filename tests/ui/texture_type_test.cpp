// Every widget loader that takes a texture type: a file loads, a type that is
// neither a file nor a frame loads nothing and says so, naming the call and
// the value.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/log_lines.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/scale9_sprite.h"
#include "tessel/ui/slider.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

// The path under which SetUp registers a solid 8 x 4 texture, so kImageSize must keep the same
// width and height that SetUp passes to makeSolidTexture.
const char* const kImage = "/ui-test/texture-type.png";
const Size kImageSize(8, 4);

// One row per loader; call is both the SCOPED_TRACE label and the prefix the expected log line
// must start with, so it has to match the text the loader itself logs.
struct Loader {
    const char* call;
    // Loads kImage into a new widget and gives the size of what it shows.
    std::function<Size(TextureResType)> load;
};

// Each lambda builds a new widget per call, so the unknown-type load starts from a widget that
// never showed the file and its size reflects that load alone.
const Loader kLoaders[] = {
    {"ImageView::loadTexture",
     [](TextureResType t) {
         ImageView* v = ImageView::create();
         v->loadTexture(kImage, t);
         return v->getRendererSize();
     }},
    {"LoadingBar::loadTexture",
     [](TextureResType t) {
         LoadingBar* b = LoadingBar::create();
         b->loadTexture(kImage, t);
         return b->getRendererSize();
     }},
    {"Layout::setBackGroundImage",
     [](TextureResType t) {
         Layout* l = Layout::create();
         l->setBackGroundImage(kImage, t);
         // Layout is checked through its background texture size rather than a renderer's content
         // size, unlike every other row.
         return l->getBackGroundImageTextureSize();
     }},
    {"Slider::loadBarTexture",
     [](TextureResType t) {
         Slider* s = Slider::create();
         s->loadBarTexture(kImage, t);
         // Each Slider and CheckBox row reads only the renderer its own call feeds, so a load that
         // landed on a sibling renderer would show up as a wrong size.
         return s->getBarRenderer()->getContentSize();
     }},
    {"Slider::loadProgressBarTexture",
     [](TextureResType t) {
         Slider* s = Slider::create();
         s->loadProgressBarTexture(kImage, t);
         return s->getProgressBarRenderer()->getContentSize();
     }},
    {"Slider::loadBallNormalTexture",
     [](TextureResType t) {
         Slider* s = Slider::create();
         s->loadBallNormalTexture(kImage, t);
         return s->getSlidBallNormalRenderer()->getContentSize();
     }},
    {"Slider::loadBallPressedTexture",
     [](TextureResType t) {
         Slider* s = Slider::create();
         s->loadBallPressedTexture(kImage, t);
         return s->getSlidBallPressedRenderer()->getContentSize();
     }},
    {"Slider::loadBallDisabledTexture",
     [](TextureResType t) {
         Slider* s = Slider::create();
         s->loadBallDisabledTexture(kImage, t);
         return s->getSlidBallDisabledRenderer()->getContentSize();
     }},
    {"CheckBox::loadTextureBackGroundBox",
     [](TextureResType t) {
         CheckBox* c = CheckBox::create();
         c->loadTextureBackGroundBox(kImage, t);
         return c->getRendererBackground()->getContentSize();
     }},
    {"CheckBox::loadTextureBackGroundBoxSelected",
     [](TextureResType t) {
         CheckBox* c = CheckBox::create();
         c->loadTextureBackGroundBoxSelected(kImage, t);
         return c->getRendererBackgroundSelected()->getContentSize();
     }},
    {"CheckBox::loadTextureFrontCross",
     [](TextureResType t) {
         CheckBox* c = CheckBox::create();
         c->loadTextureFrontCross(kImage, t);
         return c->getRendererFrontCross()->getContentSize();
     }},
    {"CheckBox::loadTextureBackGroundBoxDisabled",
     [](TextureResType t) {
         CheckBox* c = CheckBox::create();
         c->loadTextureBackGroundBoxDisabled(kImage, t);
         return c->getRendererBackgroundDisabled()->getContentSize();
     }},
    {"CheckBox::loadTextureFrontCrossDisabled",
     [](TextureResType t) {
         CheckBox* c = CheckBox::create();
         c->loadTextureFrontCrossDisabled(kImage, t);
         return c->getRendererFrontCrossDisabled()->getContentSize();
     }},
    {"Button::loadTextureNormal",
     [](TextureResType t) {
         Button* b = Button::create();
         b->loadTextureNormal(kImage, t);
         return b->getRendererNormal()->getContentSize();
     }},
    {"Button::loadTexturePressed",
     [](TextureResType t) {
         Button* b = Button::create();
         b->loadTexturePressed(kImage, t);
         return b->getRendererClicked()->getContentSize();
     }},
    {"Button::loadTextureDisabled",
     [](TextureResType t) {
         Button* b = Button::create();
         b->loadTextureDisabled(kImage, t);
         return b->getRendererDisabled()->getContentSize();
     }},
};

class TextureTypeTest : public test::UiTest {
protected:
    // The texture must exist before any loader runs; the test checks only the loaded size, never
    // the green colour.
    void SetUp() override {
        UiTest::SetUp();
        test::makeSolidTexture(kImage, 8, 4, {0, 255, 0, 255});
    }
};

TEST_F(TextureTypeTest, AFileLoadsAndAnUnknownTypeLoadsNothingAndSaysWhereAndWhich) {
    // A value outside the named texture types; its number, 7, must appear verbatim in the expected
    // log line.
    const auto unknown = static_cast<TextureResType>(7);
    for (const Loader& loader : kLoaders) {
        SCOPED_TRACE(loader.call);
        // Made inside the loop so the totals count only this loader's two loads.
        test::LogLines log;
        // The LOCAL load comes first and must succeed in silence; a warning here would also throw
        // off the final total of one.
        EXPECT_EQ(loader.load(TextureResType::LOCAL), kImageSize);
        EXPECT_EQ(log.total(), 0u);

        // An unknown type shows nothing, so the size is Size::ZERO rather than the 8 x 4 of the
        // file.
        EXPECT_EQ(loader.load(unknown), Size::ZERO);
        // For the first row this reads "ImageView::loadTexture: unknown texture type 7 for
        // '/ui-test/texture-type.png'", naming both the call and the path.
        const std::string line = std::string(loader.call) + ": unknown texture type 7 for '" + kImage + "'";
        EXPECT_EQ(log.count(line), 1u);
        // Together with the count above, this proves the failed load logs exactly that one line
        // and nothing else.
        EXPECT_EQ(log.total(), 1u);
    }
}

}  // namespace
}  // namespace ui
}  // namespace tessel
