// A widget's touch listener taken out of the dispatcher by someone other
// than the widget, at every phase of a gesture, on every kind of widget:
// added back at once (the listener keeps no claim), or left out (the widget
// stays deaf until its touch is turned off and on). Whatever happens to the
// listener, no widget is drawn pressed after the finger lifts, no touch is
// held past its end, and a press the listener no longer claims gives no
// click.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_field.h"
#include "tessel/ui/text_field_renderer.h"
#include "tessel/ui/widget.h"
#include "touch_test_widgets.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::DropsCancelledChildren;

using Type = Widget::TouchEventType;

constexpr double kFrame = 1.0 / 64;

// The widget's own listener, as a user's subclass may reach it.
struct ListenerOf : Widget {
    static EventListenerTouchOneByOne* of(Widget* widget) { return widget->*(&ListenerOf::_touchListener); }
};

enum class Kind { kButton, kCheckBox, kSlider, kImageView, kText, kLayout, kScrollView, kListView, kPageView, kTextField };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::kButton: return "Button";
        case Kind::kCheckBox: return "CheckBox";
        case Kind::kSlider: return "Slider";
        case Kind::kImageView: return "ImageView";
        case Kind::kText: return "Text";
        case Kind::kLayout: return "Layout";
        case Kind::kScrollView: return "ScrollView";
        case Kind::kListView: return "ListView";
        case Kind::kPageView: return "PageView";
        case Kind::kTextField: return "TextField";
    }
    return "?";
}

const Kind kKinds[] = {Kind::kButton, Kind::kCheckBox,   Kind::kSlider,   Kind::kImageView, Kind::kText,
                       Kind::kLayout, Kind::kScrollView, Kind::kListView, Kind::kPageView,  Kind::kTextField};

class ListenerGoneTest : public test::UiTest {
public:
    using UiTest::stepFrame;
    using UiTest::touchBegin;
    using UiTest::touchEnd;
    using UiTest::touchMove;

    void SetUp() override {
        UiTest::SetUp();
        test::makeSolidTexture("/listener-gone/bar.png", 20, 4, test::Rgba{255, 0, 0, 255});
        test::makeSolidTexture("/listener-gone/ball.png", 20, 20, test::Rgba{255, 255, 255, 255});
        // Asked first and claiming nothing: it keeps every touch, so that
        // what else still holds one after its end shows.
        spy = EventListenerTouchOneByOne::create();
        spy->onTouchBegan = [this](Touch* touch, Event*) {
            touch->retain();
            touches.push_back(touch);
            return false;
        };
        dispatcher()->addEventListenerWithFixedPriority(spy, -1);
    }
    void TearDown() override {
        dispatcher()->removeEventListener(spy);
        for (Touch* touch : touches) touch->release();
        UiTest::TearDown();
    }

    // A widget of the kind, 20 x 20 from (10, 10): its centre is (20, 20).
    Widget* make(Kind kind) {
        Widget* w = nullptr;
        switch (kind) {
            case Kind::kButton: w = Button::create(); break;
            case Kind::kCheckBox: w = CheckBox::create(); break;
            case Kind::kSlider: {
                // The ball's centre at the bar's middle.
                Slider* s = Slider::create();
                s->loadBarTexture("/listener-gone/bar.png");
                s->loadBallNormalTexture("/listener-gone/ball.png");
                s->addEventListener([this](Ref*, Slider::EventType) {
                    if (isMoving) heard(Type::MOVED);
                });
                w = s;
                break;
            }
            case Kind::kImageView: w = ImageView::create(); break;
            case Kind::kText: w = Text::create(); break;
            case Kind::kLayout: w = Layout::create(); break;
            case Kind::kScrollView: w = ScrollView::create(); break;
            case Kind::kListView: w = ListView::create(); break;
            case Kind::kPageView: {
                PageView* v = PageView::create();
                v->addPage(Layout::create());
                w = v;
                break;
            }
            case Kind::kTextField: w = TextField::create(); break;
        }
        w->setIgnoreSize(false);
        w->setContentSize(Size(20, 20));
        w->setAnchorPoint(Vec2());
        w->setPosition(Vec2(10, 10));
        w->setTouchEnabled(true);
        if (auto* s = dynamic_cast<Slider*>(w)) s->setPercent(50);
        w->addClickEventListener([this](Ref*) { ++clicks; });
        w->addTouchEventListener([this](Ref*, Type type) { heard(type); });
        scene->addChild(w);
        stepFrame(kFrame);
        widget = w;
        return w;
    }

    void heard(Type type) {
        if (onHeard) onHeard(type);
    }
    // Moves with the slider's percent events standing for its moves (it
    // fires no moved of its own).
    void move(float x, float y, intptr_t id = 1) {
        isMoving = true;
        touchMove(x, y, id);
        isMoving = false;
    }
    void tap() {
        touchBegin(20, 20, 5);
        touchEnd(20, 20, 5);
    }
    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    // Someone else takes the widget's listener out and files it again at
    // once: on the widget (the same priority) or at a fixed one.
    void removeAndAddBack(bool samePriority) {
        EventListenerTouchOneByOne* listener = ListenerOf::of(widget);
        ASSERT_NE(listener, nullptr);
        listener->retain();
        dispatcher()->removeEventListener(listener);
        if (samePriority) {
            dispatcher()->addEventListenerWithSceneGraphPriority(listener, widget);
        } else {
            dispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
        listener->release();
    }
    // How many hold each touch besides the spy, once its finger is up.
    std::vector<int> heldElsewhere() const {
        std::vector<int> counts;
        for (Touch* touch : touches) counts.push_back(static_cast<int>(touch->getReferenceCount()) - 1);
        return counts;
    }
    void expectLetGo(const std::string& when) {
        EXPECT_FALSE(widget->isHighlighted()) << "drawn pressed " << when;
        EXPECT_EQ(heldElsewhere(), std::vector<int>(touches.size(), 0)) << "a touch held past its end " << when;
    }

    EventListenerTouchOneByOne* spy = nullptr;
    std::vector<Touch*> touches;
    Widget* widget = nullptr;
    std::function<void(Type)> onHeard;
    bool isMoving = false;
    int clicks = 0;
};

// The listener is taken out and added back; the gesture it was claiming is
// over for the widget, a later one is not.
struct AddedBack {
    const char* name;
    // Plays the gesture on `t.widget`, fingers up at the end.
    std::function<void(ListenerGoneTest&, bool samePriority)> play;
    // Whether the widget lets go within the gesture's own dispatches
    // (otherwise at the start of the next frame, before it is drawn).
    bool atOnce;
    int clicks;
};

const AddedBack kAddedBack[] = {
    {"InsideItsBegan",
     [](ListenerGoneTest& t, bool same) {
         t.onHeard = [&t, same](Type type) {
             if (type != Type::BEGAN) return;
             t.onHeard = nullptr;
             t.removeAndAddBack(same);
         };
         t.touchBegin(20, 20);
         // The entry that answered claims nothing: let go of in the
         // dispatch of the began itself.
         EXPECT_FALSE(t.widget->isHighlighted()) << "pressed after the began";
         t.touchEnd(20, 20);
     },
     true, 0},
    {"BetweenBeganAndMove",
     [](ListenerGoneTest& t, bool same) {
         t.touchBegin(20, 20);
         t.removeAndAddBack(same);
         t.move(21, 21);
         t.touchEnd(21, 21);
     },
     false, 0},
    {"InsideItsMove",
     [](ListenerGoneTest& t, bool same) {
         t.onHeard = [&t, same](Type type) {
             if (type != Type::MOVED) return;
             t.onHeard = nullptr;
             t.removeAndAddBack(same);
         };
         t.touchBegin(20, 20);
         t.move(21, 21);
         t.move(22, 22);
         t.touchEnd(22, 22);
     },
     true, 0},
    {"BetweenTwoFingers",
     [](ListenerGoneTest& t, bool same) {
         t.touchBegin(20, 20, 1);
         t.removeAndAddBack(same);
         t.touchBegin(21, 21, 2);
         t.touchEnd(20, 20, 1);
         t.touchEnd(21, 21, 2);
     },
     true, 1},
};

class AddedBackCases : public ListenerGoneTest,
                       public ::testing::WithParamInterface<std::tuple<Kind, const AddedBack*, bool>> {};

TEST_P(AddedBackCases, TheWidgetLetsGoOfWhatItsListenerNoLongerClaims) {
    const Kind kind = std::get<0>(GetParam());
    const AddedBack& c = *std::get<1>(GetParam());
    make(kind);
    c.play(*this, std::get<2>(GetParam()));
    if (c.atOnce) expectLetGo("after the lift");
    stepFrame(kFrame);
    expectLetGo("in the next frame");
    EXPECT_EQ(clicks, c.clicks);
    // The listener is back: the next tap clicks.
    clicks = 0;
    tap();
    EXPECT_EQ(clicks, 1);
    expectLetGo("after the next tap");
}

std::string addedBackName(const ::testing::TestParamInfo<AddedBackCases::ParamType>& info) {
    return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param)->name +
           (std::get<2>(info.param) ? "_SamePriority" : "_FixedPriority");
}

std::vector<const AddedBack*> addedBackCases() {
    std::vector<const AddedBack*> cases;
    for (const AddedBack& c : kAddedBack) cases.push_back(&c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AddedBackCases,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(addedBackCases()),
                                            ::testing::Bool()),
                         addedBackName);

// The listener is taken out (`removeEventListenersForTarget`) and stays
// out: the widget lets go of its press and hears nothing more until its
// touch is turned off and on.
struct LeftOut {
    const char* name;
    std::function<void(ListenerGoneTest&)> play;
    bool atOnce;
};

void removeTheListeners(ListenerGoneTest& t) { t.dispatcher()->removeEventListenersForTarget(t.widget, true); }

const LeftOut kLeftOut[] = {
    {"InsideItsBegan",
     [](ListenerGoneTest& t) {
         t.onHeard = [&t](Type type) {
             if (type == Type::BEGAN) removeTheListeners(t);
         };
         t.touchBegin(20, 20);
         // Let go of in the dispatch of the began itself, not when drawn.
         EXPECT_FALSE(t.widget->isHighlighted()) << "pressed after the began";
         t.onHeard = nullptr;
         t.touchEnd(20, 20);
     },
     true},
    {"MidPress",
     [](ListenerGoneTest& t) {
         t.touchBegin(20, 20);
         removeTheListeners(t);
         t.move(21, 21);
         t.touchEnd(21, 21);
     },
     false},
    {"InsideItsMove",
     [](ListenerGoneTest& t) {
         t.onHeard = [&t](Type type) {
             if (type == Type::MOVED) removeTheListeners(t);
         };
         t.touchBegin(20, 20);
         t.move(21, 21);
         t.onHeard = nullptr;
         t.touchEnd(21, 21);
     },
     true},
};

class LeftOutCases : public ListenerGoneTest,
                     public ::testing::WithParamInterface<std::tuple<Kind, const LeftOut*>> {};

TEST_P(LeftOutCases, TheWidgetLetsGoAndStaysDeafUntilItsTouchIsTurnedOffAndOn) {
    const LeftOut& c = *std::get<1>(GetParam());
    make(std::get<0>(GetParam()));
    std::vector<Type> heard;
    widget->addTouchEventListener([this, &heard](Ref*, Type type) {
        heard.push_back(type);
        this->heard(type);
    });
    c.play(*this);
    if (c.atOnce) expectLetGo("after the lift");
    stepFrame(kFrame);
    expectLetGo("in the next frame");
    EXPECT_EQ(clicks, 0);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), Type::BEGAN);
    EXPECT_EQ(heard.back(), Type::CANCELED) << "the press was not called off";

    // Deaf, frames later too.
    stepFrame(kFrame);
    stepFrame(kFrame);
    tap();
    stepFrame(kFrame);
    EXPECT_EQ(clicks, 0) << "a listener someone removed came back";
    EXPECT_TRUE(widget->isTouchEnabled());

    widget->setTouchEnabled(false);
    widget->setTouchEnabled(true);
    tap();
    EXPECT_EQ(clicks, 1);
    expectLetGo("after the tap that follows");
}

std::vector<const LeftOut*> leftOutCases() {
    std::vector<const LeftOut*> cases;
    for (const LeftOut& c : kLeftOut) cases.push_back(&c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LeftOutCases,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(leftOutCases())),
                         [](const ::testing::TestParamInfo<LeftOutCases::ParamType>& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param)->name;
                         });

// The press the widget lets go of (as the next touch reaches it, or at the
// next frame's start) takes the widget out of the scene and frees it: the
// touch, and the other widgets, find it gone.
TEST_F(ListenerGoneTest, AWidgetFreedAsItLetsGoOfAPressItsListenerLostAnswersNoMore) {
    for (const bool nextTouch : {true, false}) {
        SCOPED_TRACE(nextTouch ? "found by the next touch" : "found at the next frame");
        scene->removeAllChildren();
        DropsCancelledChildren* parent = DropsCancelledChildren::create();
        parent->setContentSize(Size(60, 40));
        scene->addChild(parent);
        Widget* w = Widget::create();
        w->setIgnoreSize(false);
        w->setContentSize(Size(20, 20));
        w->setAnchorPoint(Vec2());
        w->setPosition(Vec2(10, 10));
        w->setTouchEnabled(true);
        w->addClickEventListener([this](Ref*) { ++clicks; });
        parent->addChild(w);
        widget = w;
        stepFrame(kFrame);  // the parent holds the widget's only reference
        touchBegin(20, 20, 2);
        removeAndAddBack(true);
        if (nextTouch) {
            touchBegin(21, 21, 3);
            EXPECT_EQ(parent->getChildrenCount(), 0u);
            touchEnd(21, 21, 3);
        } else {
            stepFrame(kFrame);
            EXPECT_EQ(parent->getChildrenCount(), 0u);
        }
        touchEnd(20, 20, 2);
        EXPECT_EQ(clicks, 0);
        stepFrame(kFrame);
    }
}

// Views that drag settle when their listener is taken out mid-drag, as on
// any other end of the drag.
TEST_F(ListenerGoneTest, APageViewWhoseListenerIsTakenOutMidDragSlidesBackToItsPage) {
    PageView* v = PageView::create();
    v->setContentSize(Size(60, 40));
    for (int i = 0; i < 3; ++i) v->addPage(Layout::create());
    scene->addChild(v);
    stepFrame(kFrame);
    touchBegin(40, 20);
    touchMove(30, 20);
    touchMove(20, 20);
    EXPECT_NEAR(v->getPage(0)->getPositionX(), -20.0f, 0.1f);
    dispatcher()->removeEventListenersForTarget(v);
    for (int i = 0; i < 30; ++i) stepFrame(kFrame);
    touchEnd(20, 20);
    EXPECT_NEAR(v->getPage(0)->getPositionX(), 0.0f, 0.1f);
    EXPECT_FALSE(v->isHighlighted());
}

TEST_F(ListenerGoneTest, AListWhoseListenerIsTakenOutWhilePulledPastItsTopBouncesBack) {
    ListView* l = ListView::create();
    l->setContentSize(Size(60, 40));
    l->setBounceEnabled(true);
    for (int i = 0; i < 5; ++i) {
        Widget* item = Widget::create();
        item->setIgnoreSize(false);
        item->setContentSize(Size(60, 20));
        l->appendItem(item);
    }
    scene->addChild(l);
    stepFrame(kFrame);
    touchBegin(30, 30);
    touchMove(30, 24);
    touchMove(30, 18);
    EXPECT_NEAR(l->getInnerContainer()->getTopBoundary(), 28.0f, 0.1f) << "pulled 12 points";
    dispatcher()->removeEventListenersForTarget(l);
    for (int i = 0; i < 30; ++i) stepFrame(kFrame);
    touchEnd(30, 18);
    EXPECT_NEAR(l->getInnerContainer()->getTopBoundary(), 40.0f, 0.1f);
}

// A view whose own ended callback takes it out of the scene (its last
// reference) finishes its release alive.
class ViewFreedOnItsEnd : public ListenerGoneTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(ViewFreedOnItsEnd, FinishesTheReleaseBeforeItGoes) {
    Widget* w = make(GetParam());
    bool gone = false;
    w->addTouchEventListener([&gone](Ref* sender, Type type) {
        if (type != Type::ENDED) return;
        static_cast<Node*>(sender)->removeFromParent();
        gone = true;
    });
    touchBegin(20, 20);
    move(21, 21);
    touchEnd(21, 21);
    EXPECT_TRUE(gone);
    // As for leaf widgets, the click follows the ended callback.
    EXPECT_EQ(clicks, 1);
    stepFrame(kFrame);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewFreedOnItsEnd,
                         ::testing::Values(Kind::kScrollView, Kind::kListView, Kind::kPageView),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(nameOf(info.param)); });

// A text field that lets go of the touch it is answering does not take the
// keyboard.
struct LetGoInItsBegan {
    const char* name;
    std::function<void(ListenerGoneTest&)> letGo;
};

const LetGoInItsBegan kLetGo[] = {
    {"TouchTurnedOff", [](ListenerGoneTest& t) { t.widget->setTouchEnabled(false); }},
    {"TakenOut", [](ListenerGoneTest& t) { t.widget->removeFromParent(); }},
    {"ListenerRemoved", [](ListenerGoneTest& t) { removeTheListeners(t); }},
};

class TextFieldLetGo : public ListenerGoneTest, public ::testing::WithParamInterface<LetGoInItsBegan> {};

TEST_P(TextFieldLetGo, OpensNoKeyboard) {
    auto* field = static_cast<TextField*>(make(Kind::kTextField));
    field->retain();
    int attached = 0;
    field->addEventListener([&attached](Ref*, TextField::EventType type) {
        if (type == TextField::EventType::ATTACH_WITH_IME) ++attached;
    });
    onHeard = [this](Type type) {
        if (type != Type::BEGAN) return;
        onHeard = nullptr;
        GetParam().letGo(*this);
    };
    touchBegin(20, 20);
    EXPECT_FALSE(field->getTextFieldRenderer()->getAttachWithIME()) << "attached to the input method";
    touchEnd(20, 20);
    field->update(0);
    EXPECT_EQ(attached, 0);
    EXPECT_FALSE(field->isHighlighted());
    field->releaseKeyboard();
    field->release();
}

INSTANTIATE_TEST_SUITE_P(AsItAnswers, TextFieldLetGo, ::testing::ValuesIn(kLetGo),
                         [](const ::testing::TestParamInfo<LetGoInItsBegan>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ListenerGoneTest, ATextFieldThatKeepsItsTouchTakesTheKeyboard) {
    auto* field = static_cast<TextField*>(make(Kind::kTextField));
    touchBegin(20, 20);
    EXPECT_TRUE(field->getTextFieldRenderer()->getAttachWithIME());
    touchEnd(20, 20);
    field->releaseKeyboard();
}

}  // namespace
}  // namespace ui
}  // namespace tessel
