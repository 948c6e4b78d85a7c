// One-shot listeners as a game writes them: on being called, a listener
// clears or replaces itself, or takes its widget out of the scene (letting
// go of its last reference), and then reads what it captured. Beside them a
// listener that stays hears every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tessel/ui/check_box.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text_field.h"
#include "tessel/ui/text_field_renderer.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using ::testing::ElementsAre;
using test::makeSolidTexture;
using test::Rgba;
using Body = std::function<void()>;

// Time step that each frame() passes to stepFrame, so every frame in these tests advances the
// clock by the same amount.
constexpr double kFrame = 1.0 / 64;

// Declared ahead because the std::function members of Kind take a ListenerReplacedTest pointer
// before the class is defined.
class ListenerReplacedTest;

// A kind of listener: how a widget with one is made (in the scene, held by
// it alone), how a body is installed as that listener (an empty body clears
// it), and what sets the listener off once.
struct Kind {
    // Used by caseName and PrintTo to tell the cases apart.
    const char* name;
    // Must return a widget already in the scene, so that TakesItsWidgetOut's removeFromParent
    // drops its last reference.
    std::function<Widget*(ListenerReplacedTest*)> make;
    // An empty Body is turned into a null callback, which clears the listener rather than
    // installing one that does nothing.
    std::function<void(Widget*, Body)> set;
    // Must call the body exactly once per call; the test counts the entries in heard to check
    // this.
    std::function<void(ListenerReplacedTest*, Widget*)> fire;
};

// What the listener does when it is called, before it reads its capture. caseName indexes its name
// table by this order, so both must change together.
enum class Act { Stays, ClearsItself, ReplacesItself, TakesItsWidgetOut };

// Holds a copy of the Kind, so every case owns its own make, set and fire.
struct Case {
    Kind kind;
    Act act;
};

// Lets gtest print a case in failure messages; the act is printed as its number.
void PrintTo(const Case& c, std::ostream* out) { *out << c.kind.name << "/" << static_cast<int>(c.act); }

class ListenerReplacedTest : public test::UiTest, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override {
        UiTest::SetUp();
        // The texture that box and the Slider entry load, for the box's faces and for the slider's
        // bar and ball.
        makeSolidTexture("/ui-test/square.png", 10, 10, Rgba{255, 0, 0, 255});
    }
    // Placed in the scene, which alone holds it from the next frame on.
    template <typename W>
    W* place(W* widget) {
        scene->addChild(widget);
        // Per the comment above, one frame passes so that from then on the scene's reference is
        // the widget's only one.
        frame();
        return widget;
    }
    // A plain 10 x 10 touch-enabled widget at (20, 20); Click, Touch and the list item are tapped
    // at points on it.
    static Widget* square() {
        Widget* w = Widget::create();
        w->setIgnoreSize(false);
        w->setContentSize(Size(10, 10));
        w->setPosition(Vec2(20, 20));
        w->setTouchEnabled(true);
        return w;
    }
    static CheckBox* box() {
        // Only the normal background and the cross get the square texture; the three empty paths
        // are the other looks.
        CheckBox* b = CheckBox::create("/ui-test/square.png", "", "/ui-test/square.png", "", "");
        b->setPosition(Vec2(20, 20));
        return b;
    }
    void frame() { stepFrame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    using UiTest::tap;
};

// An unchecked cast. Each Kind calls it only on the widget that its own make returns.
template <typename W>
W* as(Widget* w) {
    return static_cast<W*>(w);
}

// Every set wraps the body in the kind's callback type and drops the callback's arguments.
// Listeners that report several event types pass on just one of them, so each fire calls the body
// once.
const Kind kKinds[] = {
    {"Click", [](ListenerReplacedTest* t) -> Widget* { return t->place(ListenerReplacedTest::square()); },
     [](Widget* w, Body body) {
         w->addClickEventListener(body ? Widget::ClickCallback([body](Ref*) { body(); }) : nullptr);
     },
     [](ListenerReplacedTest* t, Widget*) { t->tap(20, 20); }},
    {"Touch", [](ListenerReplacedTest* t) -> Widget* { return t->place(ListenerReplacedTest::square()); },
     [](Widget* w, Body body) {
         w->addTouchEventListener(body ? Widget::TouchCallback([body](Ref*, Widget::TouchEventType type) {
             // A tap sends both BEGAN and ENDED; filtering on BEGAN keeps it to a single call.
             if (type == Widget::TouchEventType::BEGAN) body();
         })
                                       : nullptr);
     },
     [](ListenerReplacedTest* t, Widget*) { t->tap(20, 20); }},
    {"Editor", [](ListenerReplacedTest* t) -> Widget* { return t->place(ListenerReplacedTest::box()); },
     [](Widget* w, Body body) {
         w->addEditorEventListener(body ? Widget::EditorEventCallback([body](Ref*, int) { body(); }) : nullptr);
     },
     [](ListenerReplacedTest* t, Widget* w) { t->tap(w->getPositionX(), w->getPositionY()); }},
    {"CheckBox", [](ListenerReplacedTest* t) -> Widget* { return t->place(ListenerReplacedTest::box()); },
     [](Widget* w, Body body) {
         as<CheckBox>(w)->addEventListener(
             body ? CheckBox::EventCallback([body](Ref*, CheckBox::EventType) { body(); }) : nullptr);
     },
     [](ListenerReplacedTest* t, Widget* w) { t->tap(w->getPositionX(), w->getPositionY()); }},
    {"Slider", [](ListenerReplacedTest* t) -> Widget* {
         Slider* s = Slider::create();
         s->loadBarTexture("/ui-test/square.png");
         s->loadBallNormalTexture("/ui-test/square.png");
         s->setPosition(Vec2(20, 20));
         // The bar and the ball share the square texture. fire taps at (17, 20), three points to
         // the left of this position.
         return t->place(s);
     },
     [](Widget* w, Body body) {
         as<Slider>(w)->addEventListener(
             body ? Slider::EventCallback([body](Ref*, Slider::EventType) { body(); }) : nullptr);
     },
     [](ListenerReplacedTest* t, Widget*) { t->tap(17, 20); }},
    {"ScrollView", [](ListenerReplacedTest* t) -> Widget* {
         ScrollView* v = ScrollView::create();
         v->setContentSize(Size(40, 30));
         // The inner container is three times as tall as the view, so scrollChildren(0, 5) has
         // room to move the content and report SCROLLING.
         v->setInnerContainerSize(Size(40, 90));
         return t->place(v);
     },
     [](Widget* w, Body body) {
         using Type = ScrollView::EventType;
         as<ScrollView>(w)->addEventListener(body ? ScrollView::EventCallback([body](Ref*, Type type) {
             if (type == Type::SCROLLING) body();
         })
                                                  : nullptr);
     },
     [](ListenerReplacedTest*, Widget* w) { as<ScrollView>(w)->scrollChildren(0, 5); }},
    {"ListView", [](ListenerReplacedTest* t) -> Widget* {
         ListView* l = ListView::create();
         l->setContentSize(Size(40, 30));
         Widget* item = ListenerReplacedTest::square();
         // The single item fills the whole 40 x 30 list, so the tap at (20, 15) lands on it and
         // selects it.
         item->setContentSize(Size(40, 30));
         l->appendItem(item);
         return t->place(l);
     },
     [](Widget* w, Body body) {
         as<ListView>(w)->addEventListener(body ? ListView::EventCallback([body](Ref*, ListView::EventType type) {
             if (type == ListView::EventType::ON_SELECTED_ITEM_START) body();
         })
                                                : nullptr);
     },
     [](ListenerReplacedTest* t, Widget*) { t->tap(20, 15); }},
    {"PageView", [](ListenerReplacedTest* t) -> Widget* {
         PageView* v = PageView::create();
         v->setContentSize(Size(40, 30));
         v->addPage(Layout::create());
         // With two pages, 1 - index flips between pages 0 and 1. The second fire therefore turns
         // the page back again and raises a fresh event.
         v->addPage(Layout::create());
         return t->place(v);
     },
     [](Widget* w, Body body) {
         as<PageView>(w)->addEventListener(
             body ? PageView::EventCallback([body](Ref*, PageView::EventType) { body(); }) : nullptr);
     },
     [](ListenerReplacedTest* t, Widget* w) {
         as<PageView>(w)->scrollToPage(1 - as<PageView>(w)->getCurrentPageIndex());
         // Twenty frames let the page scroll run to its end, which is when the PageView listener
         // is called.
         t->frames(20);
     }},
    {"TextField", [](ListenerReplacedTest* t) -> Widget* { return t->place(TextField::create()); },
     [](Widget* w, Body body) {
         using Type = TextField::EventType;
         as<TextField>(w)->addEventListener(body ? TextField::EventCallback([body](Ref*, Type type) {
             if (type == Type::ATTACH_WITH_IME) body();
         })
                                                 : nullptr);
     },
     [](ListenerReplacedTest* t, Widget* w) {
         // Held for the call: the frame may take the field out.
         UITextFieldRenderer* renderer = as<TextField>(w)->getTextFieldRenderer();
         // The renderer is held across attach, frame and detach, so the calls after the frame
         // still reach it even if that frame took the field out.
         renderer->retain();
         renderer->attachWithIME();
         t->frame();
         renderer->detachWithIME();
         renderer->release();
         // A further frame after the detach, once the renderer is released.
         t->frame();
     }},
};

TEST_P(ListenerReplacedTest, TheListenerReadsItsCapturesAfterwards) {
    const Kind& kind = GetParam().kind;
    const Act act = GetParam().act;
    Widget* w = kind.make(this);
    std::vector<std::string> heard;
    // level is copied into the closure. The body reads it only after it has cleared or replaced
    // itself, or removed its widget, so the first expectation checks that the capture still reads
    // correctly at that point.
    kind.set(w, [&kind, act, w, &heard, level = std::string("the level after the long bridge")] {
        switch (act) {
        case Act::Stays:
            break;
        case Act::ClearsItself:
            // kind is a reference into GetParam's Case, so it stays valid while the closure it is
            // called from is being replaced.
            kind.set(w, nullptr);
            break;
        case Act::ReplacesItself:
            kind.set(w, [&heard] { heard.push_back("replacement"); });
            break;
        case Act::TakesItsWidgetOut:
            w->removeFromParent();
            break;
        }
        heard.push_back(level);
    });
    kind.fire(this, w);
    // ASSERT stops the test here: a second fire would only pile onto a first call that already
    // went wrong.
    ASSERT_THAT(heard, ElementsAre("the level after the long bridge"));
    // The widget's only reference was the scene's, so w is not touched again.
    if (act == Act::TakesItsWidgetOut) return;
    kind.fire(this, w);
    switch (act) {
    case Act::Stays:
        // A listener that stays hears both fires. One that cleared itself hears only the first.
        // One that replaced itself hands the second fire to its replacement.
        EXPECT_THAT(heard, ElementsAre("the level after the long bridge", "the level after the long bridge"));
        break;
    case Act::ClearsItself:
        EXPECT_THAT(heard, ElementsAre("the level after the long bridge"));
        break;
    // Only ReplacesItself reaches this branch, because TakesItsWidgetOut returned earlier.
    default:
        EXPECT_THAT(heard, ElementsAre("the level after the long bridge", "replacement"));
        break;
    }
}

// Every kind crossed with every act: 9 x 4 = 36 cases.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Kind& kind : kKinds) {
        for (Act act : {Act::Stays, Act::ClearsItself, Act::ReplacesItself, Act::TakesItsWidgetOut}) {
            cases.push_back({kind, act});
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* kActs[] = {"Stays", "ClearsItself", "ReplacesItself", "TakesItsWidgetOut"};
    // For example, Click with ClearsItself is named "ClickClearsItself".
    return std::string(info.param.kind.name) + kActs[static_cast<int>(info.param.act)];
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ListenerReplacedTest, ::testing::ValuesIn(allCases()), caseName);

// Focus: the next-focus callback and the pass-focus callback replace
// themselves or take their widget out; a widget taken out by its own focus
// change.
class FocusCallbackTest : public test::UiTest {
protected:
    // Not touch-enabled; focus moves between leaves only through the calls these tests make.
    static Widget* leaf(float x) {
        Widget* w = Widget::create();
        w->setIgnoreSize(false);
        w->setContentSize(Size(10, 10));
        w->setPosition(Vec2(x, 0));
        return w;
    }
};

TEST_F(FocusCallbackTest, TheNextFocusCallbackReadsItsCapturesAfterwards) {
    for (Act act : {Act::Stays, Act::ClearsItself, Act::ReplacesItself, Act::TakesItsWidgetOut}) {
        SCOPED_TRACE(static_cast<int>(act));
        Widget* a = leaf(0);
        Widget* b = leaf(30);
        scene->addChild(a);
        scene->addChild(b);
        stepFrame();
        // Focuses a so that findNextFocus starts from it and asks a's callback.
        a->dispatchFocusEvent(nullptr, a);
        std::string heard;
        a->onNextFocusedWidget = [a, b, act, &heard, level = std::string("the level after the long bridge")](
                                     Widget::FocusDirection) {
            if (act == Act::ClearsItself) a->onNextFocusedWidget = nullptr;
            if (act == Act::ReplacesItself) a->onNextFocusedWidget = [](Widget::FocusDirection) { return nullptr; };
            if (act == Act::TakesItsWidgetOut) a->removeFromParent();
            heard = level;
            return b;
        };
        // b must end up focused even in the TakesItsWidgetOut pass, where a has left the scene
        // while its own callback ran.
        EXPECT_EQ(a->findNextFocus(Widget::FocusDirection::RIGHT, a), b);
        EXPECT_EQ(heard, "the level after the long bridge");
        EXPECT_TRUE(b->isFocused());
        EXPECT_EQ(Widget::getFocusedWidget(), b);
        stepFrame();
        // Clears the scene so the leaves from this pass do not take part in the next one.
        scene->removeAllChildren();
    }
}

TEST_F(FocusCallbackTest, ThePassFocusCallbackReadsItsCapturesAfterwards) {
    // TakesItsWidgetOut is not tried here; the callback receives no widget it could remove.
    for (Act act : {Act::Stays, Act::ClearsItself, Act::ReplacesItself}) {
        SCOPED_TRACE(static_cast<int>(act));
        Layout* row = Layout::create();
        row->setLayoutType(Layout::Type::HORIZONTAL);
        Widget* a = leaf(0);
        Widget* b = leaf(30);
        row->addChild(a);
        row->addChild(b);
        scene->addChild(row);
        // The row focused, and then no widget at all (the one focused last
        // is gone): the row asks its callback without choosing one first.
        row->dispatchFocusEvent(nullptr, row);
        Widget* gone = Widget::create();
        // gone is never added to the scene. After the frame that follows, nothing is focused, as
        // the ASSERT requires.
        row->dispatchFocusEvent(nullptr, gone);
        stepFrame();
        ASSERT_EQ(Widget::getFocusedWidget(), nullptr);
        std::string heard;
        row->onPassFocusToChild = [row, act, &heard, level = std::string("the level after the long bridge")](
                                      Widget::FocusDirection, Widget*) {
            if (act == Act::ClearsItself) row->onPassFocusToChild = nullptr;
            if (act == Act::ReplacesItself) row->onPassFocusToChild = [](Widget::FocusDirection, Widget*) { return 0; };
            heard = level;
            // 1 is b's index in the row, so findNextFocus is expected to return b.
            return 1;
        };
        EXPECT_EQ(row->findNextFocus(Widget::FocusDirection::RIGHT, row), b);
        EXPECT_EQ(heard, "the level after the long bridge");
        EXPECT_TRUE(b->isFocused());
        scene->removeAllChildren();
        stepFrame();
    }
}

// A widget that leaves the scene as it gains focus.
class LeavesOnFocus : public Widget {
public:
    static LeavesOnFocus* create() {
        auto* w = new LeavesOnFocus();
        // The result of init is not checked here; the caller takes the autoreleased widget and
        // adds it to the scene.
        w->init();
        w->autorelease();
        return w;
    }
    void onFocusChanged(Widget* lose, Widget* get) {
        Widget::onFocusChanged(lose, get);
        // The base handler runs first, so the focus state is already updated before the widget
        // leaves its parent.
        if (get == this) removeFromParent();
    }
    bool init() override {
        if (!Widget::init()) return false;
        // Routes focus changes to this class's onFocusChanged through the handler, not through a
        // virtual call.
        _focusChangedHandler = [this](Widget* lose, Widget* get) { onFocusChanged(lose, get); };
        return true;
    }
};

TEST_F(FocusCallbackTest, AWidgetTakenOutByItsOwnFocusChangeIsStillTold) {
    Widget* a = leaf(0);
    LeavesOnFocus* b = LeavesOnFocus::create();
    scene->addChild(a);
    scene->addChild(b);
    stepFrame();
    a->dispatchFocusEvent(nullptr, a);
    a->onNextFocusedWidget = [b](Widget::FocusDirection) { return b; };
    EXPECT_EQ(a->findNextFocus(Widget::FocusDirection::RIGHT, a), b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    // The widget is out of the scene, yet it was still told it gained focus and still reports it.
    EXPECT_EQ(b->getParent(), nullptr);
    stepFrame();
}

}  // namespace
}  // namespace ui
}  // namespace tessel
