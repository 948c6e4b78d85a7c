// A layout whose pressed button leaves the scene with it, or is removed with
// all its siblings, while the layout answers the button's cancel by changing
// its own children: no sibling is skipped, none stays running off the scene,
// none keeps a parent that let it go.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "tessel/ui/layout.h"
#include "tessel/ui/widget.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

constexpr double kFrame = 1.0 / 64;

// A layout that does something to its children when one of them hears its
// touch cancelled, as a user's layout may.
class ReactsToCancels : public Layout {
public:
    static ReactsToCancels* create() {
        auto* layout = new ReactsToCancels();
        layout->init();
        layout->autorelease();
        return layout;
    }
    void interceptChildTouch(int type, Widget* sender, Touch* touch) override {
        Layout::interceptChildTouch(type, sender, touch);
        if (type == 3 && onCancel) onCancel(this, sender);
    }
    std::function<void(ReactsToCancels*, Widget*)> onCancel;
};

struct Reaction {
    const char* name;
    std::function<void(ReactsToCancels*, Widget*)> onCancel;
};

const Reaction kReactions[] = {
    {"DropsTheButton", [](ReactsToCancels* l, Widget* sender) { l->removeChild(sender); }},
    {"DropsTheFirstChild",
     [](ReactsToCancels* l, Widget*) {
         if (!l->getChildren().empty()) l->removeChild(l->getChildren().at(0));
     }},
    {"DropsAndPutsBackTheButton",
     [](ReactsToCancels* l, Widget* sender) {
         sender->retain();
         l->removeChild(sender);
         l->addChild(sender);
         sender->release();
     }},
    {"LeavesTheScene", [](ReactsToCancels* l, Widget*) { l->removeFromParent(); }},
};

// How the buttons go.
enum class Going {
    LayoutLeavesTheScene,
    LayoutLeavesTheSceneAndGoes,
    LayoutRemovesAll,
    LayoutRemovesAllThenGoes
};

void PrintTo(const Reaction& reaction, std::ostream* out) { *out << reaction.name; }

class PressedWidgetLeaving : public test::UiTest,
                             public ::testing::WithParamInterface<std::tuple<Reaction, Going, int, bool>> {
protected:
    // Three 10 x 10 buttons in a row at y 10, the first at x 5.
    static Vec2 centreOf(int i) { return Vec2(10.0f + 15.0f * i, 15.0f); }

    Widget* button(int i) {
        Widget* w = Widget::create();
        w->setIgnoreSize(false);
        w->setContentSize(Size(10, 10));
        w->setAnchorPoint(Vec2(0.5f, 0.5f));
        w->setPosition(centreOf(i));
        w->setTouchEnabled(true);
        w->addClickEventListener([this](Ref*) { ++clicks; });
        return w;
    }

    int clicks = 0;
};

TEST_P(PressedWidgetLeaving, NoButtonIsLeftRunningOrPointingAtAParentThatLetItGo) {
    const Reaction& reaction = std::get<0>(GetParam());
    const Going going = std::get<1>(GetParam());
    const int pressed = std::get<2>(GetParam());

    const bool keepButtons = std::get<3>(GetParam());

    ReactsToCancels* layout = ReactsToCancels::create();
    layout->setContentSize(Size(64, 48));
    layout->onCancel = reaction.onCancel;
    scene->addChild(layout);
    Widget* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = button(i);
        layout->addChild(buttons[i]);
        // As a game keeping its buttons would.
        if (keepButtons) buttons[i]->retain();
    }
    if (going == Going::LayoutLeavesTheScene) layout->retain();
    // The autorelease pool lets go of everything: the scene and the layout
    // (and the test, when it keeps them) hold the only references.
    stepFrame(kFrame);

    const Vec2 at = centreOf(pressed);
    touchBegin(at.x, at.y);
    if (going == Going::LayoutRemovesAll || going == Going::LayoutRemovesAllThenGoes) {
        layout->removeAllChildren();
        if (going == Going::LayoutRemovesAllThenGoes) {
            scene->removeChild(layout);
        } else {
            for (Node* child : layout->getChildren()) EXPECT_EQ(child->getParent(), layout);
        }
    } else {
        scene->removeChild(layout);
    }
    touchEnd(at.x, at.y);
    stepFrame(kFrame);
    if (keepButtons) {
        for (Widget* b : buttons) {
            EXPECT_FALSE(b->isRunning());
            // A parent it names is alive (a dangling one is the fault) and lists it.
            if (Node* parent = b->getParent()) {
                EXPECT_EQ(parent, layout);
                EXPECT_TRUE(parent->getChildren().contains(b));
            }
        }
    }

    // A tap where each button stood reaches none of them.
    for (int i = 0; i < 3; ++i) {
        const Vec2 p = centreOf(i);
        tap(p.x, p.y);
        stepFrame(kFrame);
    }
    EXPECT_EQ(clicks, 0);

    if (going == Going::LayoutLeavesTheScene) {
        for (Node* child : layout->getChildren()) {
            EXPECT_EQ(child->getParent(), layout);
            EXPECT_FALSE(child->isRunning());
        }
        layout->release();
    }
    stepFrame(kFrame);
    if (keepButtons) {
        for (Widget* b : buttons) b->release();
    }
}

std::string caseName(const ::testing::TestParamInfo<PressedWidgetLeaving::ParamType>& info) {
    static const char* kGoings[] = {"LayoutLeavesTheScene", "LayoutLeavesTheSceneAndGoes",
                                    "LayoutRemovesAll", "LayoutRemovesAllThenGoes"};
    return std::string(std::get<0>(info.param).name) + "_" +
           kGoings[static_cast<int>(std::get<1>(info.param))] + "_Pressed" +
           std::to_string(std::get<2>(info.param)) +
           (std::get<3>(info.param) ? "_ButtonsKept" : "_ButtonsHeldByTheLayout");
}

INSTANTIATE_TEST_SUITE_P(Cases, PressedWidgetLeaving,
                         ::testing::Combine(::testing::ValuesIn(kReactions),
                                            ::testing::Values(Going::LayoutLeavesTheScene,
                                                              Going::LayoutLeavesTheSceneAndGoes,
                                                              Going::LayoutRemovesAll,
                                                              Going::LayoutRemovesAllThenGoes),
                                            ::testing::Values(0, 1), ::testing::Bool()),
                         caseName);

}  // namespace
}  // namespace ui
}  // namespace tessel
