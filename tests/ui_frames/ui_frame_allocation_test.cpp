// Steady frames of widgets allocate nothing: counted through operator new,
// which is why this is a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "scene/sprite_test_support.h"
#include "support/gl_call_counter.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

namespace {
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

void* allocate(std::size_t size) {
    if (t_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
}  // namespace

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
    g_allocations = 0;
    t_counting = true;
    for (int i = 0; i < 5; ++i) stepFrame();
    t_counting = false;
    test::GLCallCounter::setRecording(true);
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
