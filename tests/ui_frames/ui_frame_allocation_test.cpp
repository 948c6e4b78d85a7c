// Steady frames of widgets allocate nothing: counted through operator new,
// which is why this is a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "scene/sprite_test_support.h"
#include "support/gl_call_counter.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/content/font_fnt.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "tessel/ui/text_field.h"

namespace {
// The flag is per thread, so only allocations made on the thread that set it are counted.
// Construction before and after the measured frames is left out.
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

// A zero-byte request still asks malloc for one byte, so operator new(0) keeps returning a
// distinct non-null pointer.
void* allocate(std::size_t size) {
    if (t_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
}  // namespace

// The throwing forms turn a null from malloc into std::bad_alloc. The nothrow forms below return
// the null as it is.
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Every form of delete frees with std::free, matching the malloc in allocate. The sized forms
// ignore their size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tessel {
namespace ui {
namespace {

using UiFrameAllocationTest = test::SpriteTest;

// The outer layout clips with a stencil, and it holds one stencil-clipped and one scissor-clipped
// vertical layout of three nine-slice buttons each. Counting starts only after three frames, so
// allocations made while the first frames set things up are not counted.
TEST_F(UiFrameAllocationTest, ClippedLayoutsOfButtonsDrawWithoutAllocating) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    test::makeSolidTexture("/ui-test/frame.png", 8, 8, {90, 90, 90, 255});
    Layout* outer = Layout::create();
    outer->setContentSize(Size(60, 44));
    outer->setClippingEnabled(true);  // stencil
    scene->addChild(outer);
    for (auto type : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        Layout* inner = Layout::create();
        inner->setContentSize(Size(28, 40));
        inner->setLayoutType(Layout::Type::VERTICAL);
        inner->setClippingType(type);
        inner->setClippingEnabled(true);
        outer->addChild(inner);
        for (int i = 0; i < 3; ++i) {
            Button* button = Button::create("/ui-test/frame.png");
            button->setScale9Enabled(true);
            button->setContentSize(Size(24, 10));
            inner->addChild(button);
        }
    }
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    for (int i = 0; i < 3; ++i) stepFrame();

    test::GLCallCounter::setRecording(false);  // recording allocates
    // Any count before the flag is set is discarded, and only the five frames between setting and
    // clearing the flag are measured.
    g_allocations = 0;
    t_counting = true;
    for (int i = 0; i < 5; ++i) stepFrame();
    t_counting = false;
    test::GLCallCounter::setRecording(true);
    EXPECT_EQ(g_allocations.load(), 0);
}

// A 16 x 8 image of white cells: the character map of "0" and "1", and the
// page of a bitmap font whose one letter "A" is its first cell.
class TextFrameAllocationTest : public test::SpriteTest {
protected:
    // Clears the bitmap font cache after each test, so a font read from this test's scratch
    // directory is not kept for later tests.
    void TearDown() override {
        SpriteTest::TearDown();
        FontFNT::purgeCachedData();
    }
    tessel::testing::ScratchDir dir;
};

// The page is 16 x 8 RGBA with every byte 255. The font file places its one character, id 65, in
// the left 8 x 8 cell. The atlas cuts the same page into 8 x 8 cells starting at the character
// "0".
TEST_F(TextFrameAllocationTest, TextWidgetsDrawWithoutAllocating) {
    std::vector<uint8_t> page(16 * 8 * 4, 255);
    ASSERT_TRUE(tessel::testing::writePng(dir.path("cells.png"), 16, 8, 4, page));
    const std::string fnt = dir.write("one.fnt",
                                      "info face=\"one\" size=8\n"
                                      "common lineHeight=8 base=8 scaleW=16 scaleH=8 pages=1\n"
                                      "page id=0 file=\"cells.png\"\n"
                                      "chars count=1\n"
                                      "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8\n");
    // The TrueType font is looked up under TESSEL_SOURCE_DIR, or under the current directory when
    // that variable is unset.
    const char* root = std::getenv("TESSEL_SOURCE_DIR");
    const std::string font = std::string(root ? root : ".") + "/res/fonts/DejaVuSans.ttf";

    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    test::makeSolidTexture("/ui-test/frame.png", 8, 8, {90, 90, 90, 255});
    Text* text = Text::create("Steps", font, 12);
    text->setPosition(Vec2(20, 40));
    text->enableOutline(ColorRGBA::BLUE, 1);
    scene->addChild(text);
    TextAtlas* atlas = TextAtlas::create("0110", dir.path("cells.png"), 8, 8, "0");
    atlas->setPosition(Vec2(20, 28));
    scene->addChild(atlas);
    TextBMFont* bitmap = TextBMFont::create("AAA", fnt);
    bitmap->setPosition(Vec2(20, 18));
    scene->addChild(bitmap);
    Button* button = Button::create("/ui-test/frame.png");
    button->setTitleText("Go");
    button->setPosition(Vec2(50, 10));
    scene->addChild(button);
    TextField* field = TextField::create();  // updated every frame
    field->setPosition(Vec2(40, 30));
    scene->addChild(field);
    for (int i = 0; i < 3; ++i) stepFrame();

    test::GLCallCounter::setRecording(false);
    g_allocations = 0;
    t_counting = true;
    // As in the layout test, only these five frames are counted, with call recording off.
    for (int i = 0; i < 5; ++i) stepFrame();
    t_counting = false;
    test::GLCallCounter::setRecording(true);
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
