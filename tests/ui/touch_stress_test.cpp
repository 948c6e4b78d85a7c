// Random touch traffic over listeners and widgets that change under the
// fingers: many fingers at once, cancels dispatched from inside callbacks,
// listeners removed, added again at other priorities and turned off from
// inside callbacks, widgets taken from their parent while pressed, widgets'
// and views' own listeners taken out (and put back) by others, touches ended
// through the view inside their own began, a layout leaving the scene with a
// pressed child, and a custom event dispatched from callbacks, whose
// listeners must be heard in priority order. Each seed is a fixed,
// replayable run; a failure names the seed and the step.
//
// Replay one seed with every action printed:
//   TOUCH_STRESS_SEED=<seed> TOUCH_STRESS_TRACE=1 test_ui --gtest_filter='Seeds/TouchStressTest.*/0'
// (TOUCH_STRESS_STEPS=<n> changes the number of steps; TOUCH_STRESS_SKIP=a,b
// leaves out the named kinds of change, to tell one fault from another:
// remove, addback, move, off, selfoff, on, takeaway, behind, cancel, custom,
// stop, drop, readd, reorder, endown, layout, click.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/event.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/event_listener_ids.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/touch.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"
#include "ui_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define TOUCH_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define TOUCH_STRESS_SANITIZED 1
#endif
#endif
#ifdef TOUCH_STRESS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace tessel {
namespace ui {
namespace {

constexpr int kSlots = 15;
constexpr int kStepsPerSeed = 360;
// All fingers lift and the invariants of a quiet screen are checked this often.
constexpr int kCheckpointEvery = 60;
constexpr int kMaxNesting = 3;
const char* const kPing = "stress_ping";

enum Phase : int { kBegan = 0, kMoved = 1, kEnd = 2 };
const char* const kPhaseNames[] = {"began", "moved", "end"};

enum class Kind { kOneByOne, kAllAtOnce, kCustom, kButton, kScroll, kList, kPage };

// Anything that hears touches (or the custom event): a listener of the run's
// own, or a widget (whose listener changes each time its touch is turned on).
struct Hearer {
    int id = 0;
    std::string name;
    Kind kind = Kind::kOneByOne;

    // Listeners of the run's own. A raw one is held by nobody but the
    // dispatcher, like a listener code keeps a plain pointer to; it is
    // forgotten once the dispatcher may have let it go.
    EventListener* listener = nullptr;
    bool raw = false;
    bool swallows = false;
    Node* node = nullptr;   // scene-graph listeners when added so
    int priority = 0;       // fixed priority, 0 when on the scene graph

    // Widgets.
    Widget* widget = nullptr;  // null once destroyed
    Widget* home = nullptr;    // the parent it lives in and returns to
    Vec2 homePosition;
    Size size;
    bool kept = false;          // taken from its parent, held by the run
    bool doomed = false;        // taken from its parent to be destroyed
    bool listenerGone = false;  // its listener was removed behind its back
    // Its listener was taken out and added back since the last checkpoint:
    // it may hold a touch the listener no longer claims until the next
    // frame starts (never drawn so).
    bool readded = false;
    bool retired = false;       // destroyed or freed, and replaced by a new record

    // The dispatcher's side as the run knows it.
    bool removed = false;  // out of the dispatcher: no callback may reach it
    bool pending = false;  // added during a dispatch: not called before the outermost one ends
    bool limbo = false;    // raw, removed during a dispatch: alive until its id is cleaned up
    int removals = 0;      // times taken out of the dispatcher
    std::vector<uint64_t> claims;
    // A yes to a touch that ended while the began was answered: at most a
    // cancel may follow, at once.
    std::vector<uint64_t> lateClaims;

    bool isWidget() const { return kind >= Kind::kButton; }
    bool isView() const { return kind >= Kind::kScroll; }
    bool claimsTouches() const { return kind != Kind::kAllAtOnce && kind != Kind::kCustom; }
};

// Told when a tracked widget makes a listener or goes away.
class WidgetObserver {
public:
    virtual void listenerMade(Hearer* hearer, EventListenerTouchOneByOne* listener) = 0;
    virtual void widgetGone(Hearer* hearer) = 0;
    // Whether a layout lets go of `child` on hearing that its press was called off.
    virtual bool dropsOnCancel(Widget* child) = 0;

protected:
    ~WidgetObserver() = default;
};

// The touch listener a tracked widget has now.
class ListenerAccess {
public:
    virtual EventListenerTouchOneByOne* listener() const = 0;

protected:
    ~ListenerAccess() = default;
};

// A widget whose touch listeners are watched at the listener's callbacks
// (so that what the widget does to itself is not mistaken for a dispatch).
template <class Base>
class Tracked : public Base, public ListenerAccess {
public:
    static Tracked* make(WidgetObserver* observer, Hearer* hearer) {
        auto* widget = new (std::nothrow) Tracked();
        if (!widget) return nullptr;
        if (!widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->autorelease();
        widget->_observer = observer;
        widget->_hearer = hearer;
        if (widget->listener()) observer->listenerMade(hearer, widget->listener());
        return widget;
    }

    ~Tracked() override {
        if (_observer) _observer->widgetGone(_hearer);
    }

    void setTouchEnabled(bool enabled) override {
        const bool was = this->isTouchEnabled();
        Base::setTouchEnabled(enabled);
        if (enabled && !was && _observer && listener()) _observer->listenerMade(_hearer, listener());
    }

    EventListenerTouchOneByOne* listener() const override { return this->_touchListener; }

private:
    WidgetObserver* _observer = nullptr;
    Hearer* _hearer = nullptr;
};

// A user's layout that lets go of a child whose press is called off (no
// built-in view does; nothing forbids it).
class DroppingLayout : public Layout {
public:
    static DroppingLayout* make(WidgetObserver* observer) {
        auto* layout = new (std::nothrow) DroppingLayout();
        if (!layout) return nullptr;
        if (!layout->init()) {
            delete layout;
            return nullptr;
        }
        layout->autorelease();
        layout->_observer = observer;
        return layout;
    }

    void interceptChildTouch(int eventType, Widget* sender, Touch* touch) override {
        Layout::interceptChildTouch(eventType, sender, touch);
        if (eventType == 3 && _observer->dropsOnCancel(sender)) removeChild(sender, true);
    }

private:
    WidgetObserver* _observer = nullptr;
};

struct Finger {
    intptr_t platformId = 0;
    int slot = -1;
    Vec2 point;
};

// Where a custom listener stands in the order a dispatch calls them:
// negative fixed priorities, then the scene graph from the node drawn last,
// then positive fixed priorities. Equal ranks may be heard in any order.
using Rank = std::pair<int, int>;

// One dispatch in progress: which touches it carries, what each hearer heard.
struct Dispatch {
    bool isTouch = false;
    std::vector<int> slots;
    std::vector<std::tuple<int, uint64_t, int>> heard;
    // Custom dispatches: the hearers in the order heard, and each hearer's
    // rank (by id) as the list was ordered when this walk began.
    bool isCustom = false;
    std::vector<int> heardCustom;
    std::vector<Rank> ranks;
};

// Where the run was, for a memory error that ends the process.
uint32_t g_seed = 0;
int g_step = -1;

#ifdef TOUCH_STRESS_SANITIZED
void sayWhereTheRunWas() {
    if (g_step >= 0) std::fprintf(stderr, "touch stress: seed %u, step %d\n", g_seed, g_step);
}
#endif

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

class TouchStressTest : public test::UiTest, public ::testing::WithParamInterface<uint32_t>, public WidgetObserver {
protected:
    void TearDown() override {
        // Widgets held aside go before the director does.
        for (auto& hearer : _hearers) {
            if (hearer->kept && hearer->widget) {
                hearer->kept = false;
                hearer->widget->release();
            }
            if (hearer->listener && !hearer->raw) hearer->listener->release();
        }
        if (_droppingKept) {
            _droppingKept = false;
            dropping->release();
        }
        UiTest::TearDown();
    }

    // ---------------------------------------------------------------------
    // The run

    void run(uint32_t seed, int steps) {
        _seed = seed;
        _rng.seed(seed);
        _trace = envInt("TOUCH_STRESS_TRACE", 0) != 0;
        const char* skipped = std::getenv("TOUCH_STRESS_SKIP");
        _skipped = "," + std::string(skipped ? skipped : "") + ",";
        build();
#ifdef TOUCH_STRESS_SANITIZED
        __sanitizer_set_death_callback(sayWhereTheRunWas);
#endif
        g_seed = seed;
        for (_step = 0; _step < steps && !_failed; ++_step) {
            g_step = _step;
            if (_step % kCheckpointEvery == kCheckpointEvery - 1) {
                checkpoint();
            } else {
                topLevelStep();
                if (!_failed) checkTree();
            }
        }
        if (!_failed) checkpoint();
        g_step = -1;
        EXPECT_FALSE(_failed) << _failure;
    }

    void build() {
        dispatcher = director()->getEventDispatcher();
        scroll = addView<ScrollView>(Kind::kScroll, "scroll", Vec2(0, 0));
        scroll->setInnerContainerSize(Size(50, 100));
        for (int i = 0; i < 3; ++i) addButton(scroll, Vec2(2, 5 + 30 * i), Size(20, 12));
        list = addView<ListView>(Kind::kList, "list", Vec2(60, 0));
        list->setItemMargin(4);
        for (int i = 0; i < 4; ++i) addButton(list, Vec2(), Size(20, 12));
        page = addView<PageView>(Kind::kPage, "page", Vec2(0, 50));
        for (int p = 0; p < 2; ++p) {
            Layout* layout = Layout::create();
            page->addPage(layout);
            for (int i = 0; i < 2; ++i) addButton(layout, Vec2(2, 4 + 18 * i), Size(18, 10));
        }
        dropping = DroppingLayout::make(this);
        dropping->setContentSize(Size(50, 20));
        dropping->setPosition(Vec2(60, 95));
        scene->addChild(dropping);
        for (int i = 0; i < 3; ++i) addButton(dropping, Vec2(2 + 16 * i, 4), Size(14, 12));
        // Loose buttons, partly over each other.
        for (const Vec2& at : {Vec2(60, 50), Vec2(72, 56), Vec2(90, 70)}) addButton(nullptr, at, Size(20, 15));

        sceneGraphNode = Node::create();
        scene->addChild(sceneGraphNode);
        const int priorities[] = {-2, -1, 1, 2, 3};
        for (int i = 0; i < 5; ++i) addOneByOne(priorities[i], /*raw=*/i == 3, /*onNode=*/false);
        addOneByOne(0, false, /*onNode=*/true);
        for (int p : {-1, 2, 4}) addAllAtOnce(p);
        // The custom event's listeners: fixed priorities on both sides of the
        // scene graph, and scene-graph ones on nodes drawn in the order of
        // their (distinct) local z.
        for (int z : {-1, 1, 2}) {
            Node* node = Node::create();
            node->setLocalZOrder(z);
            scene->addChild(node);
            _customNodes.push_back(node);
        }
        for (int i = 0; i < 3; ++i) addCustom(/*raw=*/i == 2, 1);
        addCustom(false, -1);
        addCustom(false, 5);
        addCustom(false, 0, _customNodes[0]);
        addCustom(false, 0, _customNodes[2]);
        addCustom(true, 0, _customNodes[1]);
        // Created objects leave the autorelease pool: raw listeners are then
        // held by the dispatcher alone.
        stepFrame();
    }

    // ---------------------------------------------------------------------
    // The world

    Hearer* newHearer(Kind kind, const std::string& name) {
        _hearers.push_back(std::make_unique<Hearer>());
        Hearer* hearer = _hearers.back().get();
        hearer->id = static_cast<int>(_hearers.size()) - 1;
        hearer->kind = kind;
        hearer->name = name + "#" + std::to_string(hearer->id);
        return hearer;
    }

    template <class View>
    View* addView(Kind kind, const std::string& name, const Vec2& at) {
        Hearer* hearer = newHearer(kind, name);
        Tracked<View>* view = Tracked<View>::make(this, hearer);
        view->setContentSize(Size(50, 40));
        view->setPosition(at);
        if constexpr (std::is_base_of_v<ScrollView, View>) view->setBounceEnabled(true);
        view->addTouchEventListener(
            [this, hearer](Ref*, Widget::TouchEventType type) { onWidgetEvent(hearer, static_cast<int>(type)); });
        scene->addChild(view);
        hearer->widget = view;
        hearer->home = nullptr;
        return view;
    }

    // A button at home in `parent` (a loose one in the scene when null).
    void addButton(Widget* parent, const Vec2& at, const Size& size) {
        Hearer* hearer = newHearer(Kind::kButton, "button");
        Tracked<Button>* button = Tracked<Button>::make(this, hearer);
        button->setIgnoreSize(false);
        button->setContentSize(size);
        button->setAnchorPoint(Vec2(0, 0));
        button->addTouchEventListener(
            [this, hearer](Ref*, Widget::TouchEventType type) { onWidgetEvent(hearer, static_cast<int>(type)); });
        hearer->widget = button;
        hearer->home = parent;
        hearer->homePosition = at;
        hearer->size = size;
        putHome(hearer);
    }

    void putHome(Hearer* hearer) {
        Widget* widget = hearer->widget;
        widget->setPosition(hearer->homePosition);
        if (hearer->home == list) {
            list->appendItem(widget);
        } else if (hearer->home) {
            hearer->home->addChild(widget);
        } else {
            scene->addChild(widget);
        }
    }

    void addOneByOne(int priority, bool raw, bool onNode) {
        Hearer* hearer = newHearer(Kind::kOneByOne, raw ? "raw-one" : "one");
        hearer->raw = raw;
        hearer->swallows = _rng() % 3 == 0;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(hearer->swallows);
        listener->onTouchBegan = [this, hearer, listener](Touch* touch, Event* event) {
            hear(hearer, touch, kBegan);
            const int removalsBefore = hearer->removals;
            bool claimed = false;
            if (!_quiet) {
                claimed = roll(25);
                if (roll(2) && allowed("stop")) event->stopPropagation();
                _beganTouches.push_back(keyOf(touch));
                maybeAct(hearer, 12);
                _beganTouches.pop_back();
            }
            answered(hearer, listener, touch, claimed, removalsBefore);
            return claimed;
        };
        listener->onTouchMoved = [this, hearer](Touch* touch, Event*) {
            hear(hearer, touch, kMoved);
            maybeAct(hearer, 5);
        };
        listener->onTouchEnded = [this, hearer](Touch* touch, Event*) {
            hear(hearer, touch, kEnd);
            maybeAct(hearer, 8);
        };
        listener->onTouchCancelled = [this, hearer](Touch* touch, Event*) {
            hear(hearer, touch, kEnd);
            maybeAct(hearer, 8);
        };
        hearer->listener = listener;
        if (!raw) listener->retain();
        if (onNode) {
            hearer->node = sceneGraphNode;
            dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneGraphNode);
        } else {
            hearer->priority = priority;
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        }
    }

    void addAllAtOnce(int priority) {
        Hearer* hearer = newHearer(Kind::kAllAtOnce, "all");
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto heard = [this, hearer](int phase, const std::vector<Touch*>& touches) {
            for (Touch* touch : touches) hear(hearer, touch, phase);
            maybeAct(hearer, 6);
        };
        listener->onTouchesBegan = [heard](const std::vector<Touch*>& t, Event*) { heard(kBegan, t); };
        listener->onTouchesMoved = [heard](const std::vector<Touch*>& t, Event*) { heard(kMoved, t); };
        listener->onTouchesEnded = [heard](const std::vector<Touch*>& t, Event*) { heard(kEnd, t); };
        listener->onTouchesCancelled = [heard](const std::vector<Touch*>& t, Event*) { heard(kEnd, t); };
        listener->retain();
        hearer->listener = listener;
        hearer->priority = priority;
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    }

    // On the scene graph when `node` is given, else at `priority`.
    void addCustom(bool raw, int priority, Node* node = nullptr) {
        Hearer* hearer = newHearer(Kind::kCustom, raw ? "raw-custom" : "custom");
        hearer->raw = raw;
        auto* listener = EventListenerCustom::create(kPing, [this, hearer](EventCustom*) {
            if (hearer->removed || hearer->pending) fail(hearer->name + " heard the custom event while out of the dispatcher");
            hearCustom(hearer);
            maybeAct(hearer, 60);
        });
        if (!raw) listener->retain();
        hearer->listener = listener;
        if (node) {
            hearer->node = node;
            dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        } else {
            hearer->priority = priority;
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        }
    }

    // ---------------------------------------------------------------------
    // WidgetObserver

    void listenerMade(Hearer* hearer, EventListenerTouchOneByOne* listener) override {
        auto began = listener->onTouchBegan;
        auto moved = listener->onTouchMoved;
        auto ended = listener->onTouchEnded;
        auto cancelled = listener->onTouchCancelled;
        listener->onTouchBegan = [this, hearer, listener, began](Touch* touch, Event* event) {
            hear(hearer, touch, kBegan, listener);
            const int removalsBefore = hearer->removals;
            _beganTouches.push_back(keyOf(touch));
            const bool claimed = began && began(touch, event);
            _beganTouches.pop_back();
            // Its listener taken out while it answered (and not added back),
            // the widget hears no more of any touch: it lets go at once, not
            // when it is next drawn.
            if (hearer->removals != removalsBefore && !listener->isRegistered() && hearer->widget &&
                hearer->widget->isHighlighted()) {
                fail(hearer->name + " is still pressed after its listener was taken out during its began");
            }
            answered(hearer, listener, touch, claimed, removalsBefore);
            return claimed;
        };
        listener->onTouchMoved = [this, hearer, listener, moved](Touch* touch, Event* event) {
            hear(hearer, touch, kMoved, listener);
            if (moved) moved(touch, event);
        };
        listener->onTouchEnded = [this, hearer, listener, ended](Touch* touch, Event* event) {
            hear(hearer, touch, kEnd, listener);
            if (ended) ended(touch, event);
        };
        listener->onTouchCancelled = [this, hearer, listener, cancelled](Touch* touch, Event* event) {
            hear(hearer, touch, kEnd, listener);
            if (cancelled) cancelled(touch, event);
        };
    }

    void widgetGone(Hearer* hearer) override {
        hearer->widget = nullptr;
        hearer->removed = true;
        hearer->claims.clear();
        hearer->lateClaims.clear();
        if (hearer->kept) {
            fail(hearer->name + " was destroyed while the run held it");
            hearer->kept = false;
        }
    }

    bool dropsOnCancel(Widget* child) override {
        if (_quiet || !allowed("drop") || !roll(50)) return false;
        for (auto& hearer : _hearers) {
            if (hearer->widget != child || !isLiveWidget(*hearer) || hearer->kept) continue;
            trace("the layout lets go of " + hearer->name);
            hearer->doomed = true;
            return true;
        }
        return false;
    }

    // ---------------------------------------------------------------------
    // Invariants heard at the callbacks

    uint64_t keyOf(Touch* touch) {
        const int slot = touch->getId();
        if (slot < 0 || slot >= kSlots) {
            fail("a touch with slot " + std::to_string(slot));
            return 0;
        }
        return (static_cast<uint64_t>(slot) << 32) | _slotGeneration[static_cast<size_t>(slot)];
    }

    std::string fingerName(uint64_t key) {
        const int slot = static_cast<int>(key >> 32);
        return "finger " + std::to_string(_slotFinger[static_cast<size_t>(slot)]) + " (slot " + std::to_string(slot) +
               ")";
    }

    // `listener` is the widget's listener that called, null for the run's own.
    void hear(Hearer* hearer, Touch* touch, int phase, EventListener* listener = nullptr) {
        const uint64_t key = keyOf(touch);
        const std::string what = hearer->name + " heard " + kPhaseNames[phase] + " of " + fingerName(key);
        trace(what);
        if (hearer->removed) fail(what + " after it was removed from the dispatcher");
        // A widget's scene-graph listener is paused while it is off the scene.
        if (phase == kBegan && listener && listener->getAssociatedNode() && hearer->widget &&
            !inScene(hearer->widget)) {
            fail(what + " while off the scene");
        }
        if (hearer->pending) fail(what + " in the dispatch that added it");
        if (_dispatches.empty() || !_dispatches.back().isTouch) {
            fail(what + " outside any touch dispatch");
            return;
        }
        auto& heard = _dispatches.back().heard;
        const auto entry = std::make_tuple(hearer->id, key, phase);
        if (std::find(heard.begin(), heard.end(), entry) != heard.end()) {
            fail(what + " twice in one dispatch");
        } else {
            heard.push_back(entry);
        }
        if (phase == kBegan || !hearer->claimsTouches()) return;
        auto late = std::find(hearer->lateClaims.begin(), hearer->lateClaims.end(), key);
        if (late != hearer->lateClaims.end()) {
            hearer->lateClaims.erase(late);
            if (phase != kEnd) fail(what + " after it ended");
            return;
        }
        auto claim = std::find(hearer->claims.begin(), hearer->claims.end(), key);
        if (claim == hearer->claims.end()) {
            fail(what + " with no open claim on it (never claimed, ended already, or claimed before a removal)");
        } else if (phase == kEnd) {
            hearer->claims.erase(claim);
        }
    }

    // The dispatcher files a claim when the began answered yes and the
    // listener stayed registered while it answered: one taken out meanwhile
    // claims nothing, even when added back before the answer returned.
    // A touch ended (through the view) while its began was being answered
    // is over: a yes to it claims nothing, and may hear a cancel at once.
    void answered(Hearer* hearer, EventListener* listener, Touch* touch, bool claimed, int removalsBefore) {
        if (!claimed) return;
        const uint64_t key = keyOf(touch);
        const bool filed = listener->isRegistered() && hearer->removals == removalsBefore;
        if (!isLive(key)) {
            trace(hearer->name + " says yes to " + fingerName(key) + ", which ended meanwhile");
            if (filed) hearer->lateClaims.push_back(key);
            return;
        }
        trace(hearer->name + (filed ? " claims " : " says yes, out of the dispatcher, to ") + fingerName(key));
        if (filed) hearer->claims.push_back(key);
    }

    void onWidgetEvent(Hearer* hearer, int type) {
        // Someone else took its listener out: deaf until its touch is turned
        // off and on again.
        if (type == 0 && hearer->listenerGone) {
            fail(hearer->name + " took a touch while its listener was out of the dispatcher");
        }
        if (_quiet || _dispatches.empty()) return;
        // Tap a button, send a game event.
        if (type == 2 && roll(30) && allowed("click")) {
            trace(hearer->name + " clicks:");
            customDispatch();
            return;
        }
        // A widget that ends its own touch through the view as it is pressed.
        if (type == 0 && roll(4) && allowed("endown")) {
            endOwnTouch();
            return;
        }
        // Its listener taken out by someone else, or taken out and added
        // back, as it is pressed or dragged.
        if (type <= 1 && roll(4) && allowed("behind")) {
            removeBehindItsBack(isListenedWidget(*hearer) ? hearer : nullptr);
            return;
        }
        if (type <= 1 && roll(4) && allowed("readd")) {
            readdWidgetListener(isListenedWidget(*hearer) ? hearer : nullptr);
            return;
        }
        // A pressed child's callback takes its layout out of the scene.
        if (type <= 1 && hearer->widget && hearer->widget->getParent() == dropping && roll(25) && allowed("layout")) {
            layoutAway();
            return;
        }
        // The "press once" button: its own touch off in its own began.
        if (type == 0 && roll(6) && allowed("selfoff")) {
            trace(hearer->name + " turns its own touch off in its began");
            touchOff(hearer);
            return;
        }
        maybeAct(hearer, 10);
    }

    // ---------------------------------------------------------------------
    // Changes made from inside callbacks (and some from the top level)

    bool roll(int percent) { return static_cast<int>(_rng() % 100) < percent; }
    template <class T>
    T* pick(const std::vector<T*>& from) {
        return from.empty() ? nullptr : from[_rng() % from.size()];
    }

    std::vector<Hearer*> select(bool (*matches)(const Hearer&)) {
        std::vector<Hearer*> found;
        for (auto& hearer : _hearers) {
            if (matches(*hearer)) found.push_back(hearer.get());
        }
        return found;
    }
    static bool isListenerIn(const Hearer& h) { return h.listener && !h.isWidget() && !h.removed; }
    static bool isListenerOut(const Hearer& h) { return h.listener && !h.isWidget() && h.removed; }
    static bool isLiveWidget(const Hearer& h) { return h.widget && !h.doomed && !h.retired; }
    static bool isTouchableWidget(const Hearer& h) { return isLiveWidget(h) && h.widget->isTouchEnabled(); }
    static bool isUntouchableWidget(const Hearer& h) {
        return isLiveWidget(h) && (!h.widget->isTouchEnabled() || h.listenerGone);
    }
    static bool isPlacedButton(const Hearer& h) {
        return isLiveWidget(h) && h.kind == Kind::kButton && !h.kept && h.widget->getParent();
    }
    static bool isKeptButton(const Hearer& h) { return isLiveWidget(h) && h.kept; }
    static EventListenerTouchOneByOne* touchListenerOf(const Hearer& h) {
        auto* access = h.widget ? dynamic_cast<ListenerAccess*>(h.widget) : nullptr;
        return access ? access->listener() : nullptr;
    }
    // A widget whose listener is in the dispatcher (or on its way in).
    static bool isListenedWidget(const Hearer& h) {
        EventListenerTouchOneByOne* listener = touchListenerOf(h);
        return isLiveWidget(h) && h.widget->isTouchEnabled() && listener && listener->isRegistered();
    }
    static bool isGoneWidget(const Hearer& h) { return isLiveWidget(h) && h.listenerGone; }

    // Views make a third of the picks: few as they are, they hold drags.
    Hearer* pickListenedWidget() {
        std::vector<Hearer*> found = select(isListenedWidget);
        if (roll(33)) {
            auto notView = [](Hearer* h) { return !h->isView(); };
            found.erase(std::remove_if(found.begin(), found.end(), notView), found.end());
        }
        return pick(found);
    }

    void maybeAct(Hearer* self, int percent) {
        if (_quiet || _failed || _removing > 0 || static_cast<int>(_dispatches.size()) > kMaxNesting) return;
        if (!roll(percent)) return;
        act(self);
    }

    bool allowed(const char* change) const {
        return _skipped.find("," + std::string(change) + ",") == std::string::npos;
    }

    void act(Hearer* self) {
        const int choice = static_cast<int>(_rng() % 100);
        const bool onSelf = self && roll(40);
        static const char* const kChanges[] = {"remove", "addback", "move",   "off",     "on",     "takeaway", "behind",
                                               "cancel", "custom",  "readd",  "reorder", "endown", "layout"};
        static const int kUpTo[] = {11, 19, 31, 40, 44, 53, 61, 73, 80, 89, 92, 96, 100};
        int change = 0;
        while (choice >= kUpTo[change]) ++change;
        if (!allowed(kChanges[change])) return;
        switch (change) {
        case 0:
            removeListener(onSelf && isListenerIn(*self) ? self : pick(select(isListenerIn)));
            break;
        case 1:
            addBack(pick(select(isListenerOut)));
            break;
        case 2:
            moveListener(onSelf && isListenerIn(*self) ? self : pick(select(isListenerIn)));
            break;
        case 3:
            touchOff(onSelf && isTouchableWidget(*self) ? self : pick(select(isTouchableWidget)));
            break;
        case 4:
            touchOn(pick(select(isUntouchableWidget)));
            break;
        case 5:
            takeAway(onSelf && isPlacedButton(*self) ? self : pick(select(isPlacedButton)));
            break;
        case 6:
            removeBehindItsBack(onSelf && isListenedWidget(*self) ? self : pickListenedWidget());
            break;
        case 7:
            nestedCancel();
            break;
        case 8:
            customDispatch();
            break;
        case 9:
            if (roll(30)) {
                readdGoneListener(pick(select(isGoneWidget)));
            } else {
                readdWidgetListener(onSelf && isListenedWidget(*self) ? self : pickListenedWidget());
            }
            break;
        case 10:
            reorderCustomNodes();
            break;
        case 11:
            endOwnTouch();
            break;
        default:
            layoutAway();
            break;
        }
    }

    int otherPriority(int current) {
        static const int kPriorities[] = {-3, -2, -1, 1, 2, 3, 4};
        int priority = current;
        while (priority == current) priority = kPriorities[_rng() % 7];
        return priority;
    }

    void removeListener(Hearer* hearer) {
        if (!hearer) return;
        trace("remove " + hearer->name);
        ++_removing;
        dispatcher->removeEventListener(hearer->listener);
        --_removing;
        markRemoved(hearer);
    }

    void markRemoved(Hearer* hearer) {
        ++hearer->removals;
        hearer->removed = true;
        hearer->pending = false;
        hearer->claims.clear();
        hearer->lateClaims.clear();
        if (!hearer->raw) return;
        if (_dispatches.empty()) {
            hearer->listener = nullptr;  // released at once
        } else {
            hearer->limbo = true;  // its entry holds it until its id is cleaned up
        }
    }

    void addBack(Hearer* hearer) {
        if (!hearer) return;
        const bool toNode =
            (hearer->kind == Kind::kOneByOne && roll(30)) || (hearer->kind == Kind::kCustom && roll(40));
        if (toNode) {
            hearer->node = hearer->kind == Kind::kCustom ? pick(_customNodes) : sceneGraphNode;
            trace("add back " + hearer->name + " on the scene graph" +
                  (hearer->kind == Kind::kCustom ? " (node at z " + std::to_string(hearer->node->getLocalZOrder()) + ")"
                                                 : std::string()));
            hearer->priority = 0;
            dispatcher->addEventListenerWithSceneGraphPriority(hearer->listener, hearer->node);
        } else {
            hearer->priority = otherPriority(hearer->priority);
            hearer->node = nullptr;
            trace("add back " + hearer->name + " at " + std::to_string(hearer->priority));
            dispatcher->addEventListenerWithFixedPriority(hearer->listener, hearer->priority);
        }
        hearer->removed = false;
        hearer->limbo = false;
        hearer->pending = !_dispatches.empty();
    }

    void moveListener(Hearer* hearer) {
        if (!hearer) return;
        removeListener(hearer);
        if (hearer->listener) addBack(hearer);
    }

    void touchOff(Hearer* hearer) {
        if (!hearer) return;
        trace("touch off " + hearer->name);
        ++_removing;
        hearer->widget->setTouchEnabled(false);
        --_removing;
        ++hearer->removals;
        hearer->removed = true;
        hearer->pending = false;
        hearer->claims.clear();
        hearer->lateClaims.clear();
        hearer->listenerGone = false;
    }

    void touchOn(Hearer* hearer) {
        if (!hearer) return;
        trace("touch on " + hearer->name);
        if (hearer->listenerGone) hearer->widget->setTouchEnabled(false);
        hearer->listenerGone = false;
        hearer->removed = false;
        hearer->pending = !_dispatches.empty();
        hearer->widget->setTouchEnabled(true);
    }

    // Kept: held by the run and put back later. Destroyed: let go.
    void takeAway(Hearer* hearer) {
        if (!hearer) return;
        const bool keep = roll(50);
        const bool cleanup = roll(50);
        Widget* widget = hearer->widget;
        trace(std::string(keep ? "take away (kept) " : "take away (destroyed) ") + hearer->name);
        if (keep) {
            widget->retain();
            hearer->kept = true;
        } else {
            hearer->doomed = true;
        }
        if (hearer->home == list) {
            list->removeChild(widget, cleanup);
        } else {
            widget->removeFromParentAndCleanup(cleanup);
        }
    }

    void putBack(Hearer* hearer) {
        if (!hearer) return;
        trace("put back " + hearer->name);
        Widget* widget = hearer->widget;
        hearer->kept = false;
        putHome(hearer);
        widget->release();
    }

    // Someone else removes the widget's (or view's) listener: the widget
    // lets go of what it held and stays deaf until its touch is turned off
    // and on again.
    void removeBehindItsBack(Hearer* hearer) {
        if (!hearer) return;
        EventListenerTouchOneByOne* listener = touchListenerOf(*hearer);
        if (!listener) return;
        const bool byTarget = roll(50);
        trace("remove the listener" + std::string(byTarget ? "s of " : " of ") + hearer->name);
        // The callbacks the removal sets off may free the widget.
        listener->retain();
        ++_removing;
        if (byTarget) {
            dispatcher->removeEventListenersForTarget(hearer->widget);
        } else {
            dispatcher->removeEventListener(listener);
        }
        --_removing;
        const bool stillIn = listener->isRegistered();
        listener->release();
        if (stillIn) {
            trace(hearer->name + "'s listener is filed at a fixed priority: no target finds it");
            return;
        }
        ++hearer->removals;
        if (hearer->widget && hearer->widget->isTouchEnabled()) hearer->listenerGone = true;
        hearer->removed = true;
        hearer->pending = false;
        hearer->claims.clear();
        hearer->lateClaims.clear();
    }

    // Files a widget's own listener again, on the widget or at a fixed priority.
    void fileWidgetListener(Hearer* hearer, EventListenerTouchOneByOne* listener) {
        if (roll(50)) {
            trace("add back the listener of " + hearer->name + " on the scene graph");
            dispatcher->addEventListenerWithSceneGraphPriority(listener, hearer->widget);
        } else {
            const int priority = otherPriority(0);
            trace("add back the listener of " + hearer->name + " at " + std::to_string(priority));
            dispatcher->addEventListenerWithFixedPriority(listener, priority);
        }
        hearer->removed = false;
        hearer->pending = !_dispatches.empty();
        hearer->listenerGone = false;
        hearer->readded = true;
    }

    // A widget's own listener taken out and added back at once.
    void readdWidgetListener(Hearer* hearer) {
        if (!hearer) return;
        EventListenerTouchOneByOne* listener = touchListenerOf(*hearer);
        if (!listener) return;
        trace("take out the listener of " + hearer->name);
        listener->retain();
        ++_removing;
        dispatcher->removeEventListener(listener);
        --_removing;
        ++hearer->removals;
        hearer->removed = true;
        hearer->pending = false;
        hearer->claims.clear();
        hearer->lateClaims.clear();
        if (isLiveWidget(*hearer) && hearer->widget->isTouchEnabled()) {
            if (touchListenerOf(*hearer) == listener) {
                fileWidgetListener(hearer, listener);
            } else {
                hearer->listenerGone = true;
            }
        }
        listener->release();
    }

    // The listener someone else took out of a widget, added back later.
    void readdGoneListener(Hearer* hearer) {
        if (!hearer) return;
        EventListenerTouchOneByOne* listener = touchListenerOf(*hearer);
        if (!listener || listener->isRegistered()) return;
        fileWidgetListener(hearer, listener);
    }

    // The custom event's scene-graph listeners change places.
    void reorderCustomNodes() {
        Node* a = pick(_customNodes);
        Node* b = pick(_customNodes);
        if (a == b) return;
        const int za = a->getLocalZOrder();
        const int zb = b->getLocalZOrder();
        trace("custom nodes at z " + std::to_string(za) + " and " + std::to_string(zb) + " change places");
        a->setLocalZOrder(zb);
        b->setLocalZOrder(za);
    }

    // The touch whose began is being answered ends through the view.
    void endOwnTouch() {
        if (_beganTouches.empty() || _failed || static_cast<int>(_dispatches.size()) > kMaxNesting) return;
        const uint64_t key = _beganTouches.back();
        if (!isLive(key)) return;
        const int slot = static_cast<int>(key >> 32);
        for (size_t i = 0; i < _fingers.size(); ++i) {
            if (_fingers[i].slot != slot) continue;
            const bool cancel = roll(50);
            trace(std::string(cancel ? "cancel " : "end ") + fingerName(key) + " through the view in its own began:");
            fingersUp({i}, cancel);
            return;
        }
    }

    // The layout that lets go of children on a cancel leaves the scene, or
    // lets go of all its children at once, pressed ones among them.
    void layoutAway() {
        if (!_droppingKept && roll(60)) {
            trace("take the dropping layout away from the scene");
            dropping->retain();
            _droppingKept = true;
            dropping->removeFromParentAndCleanup(false);
            return;
        }
        std::vector<Hearer*> children;
        for (auto& hearer : _hearers) {
            if (isLiveWidget(*hearer) && !hearer->kept && hearer->widget->getParent() == dropping) {
                children.push_back(hearer.get());
            }
        }
        trace("the dropping layout lets go of all its children");
        dropping->removeAllChildren();
        for (Hearer* hearer : children) hearer->doomed = true;
    }

    void putBackDropping() {
        if (!_droppingKept) return;
        trace("put the dropping layout back");
        _droppingKept = false;
        scene->addChild(dropping);
        dropping->release();
    }

    bool inScene(Node* node) const {
        for (; node; node = node->getParent()) {
            if (node == scene) return true;
        }
        return false;
    }

    // ---------------------------------------------------------------------
    // Fingers and dispatches

    bool inFlight(int slot) const {
        for (const Dispatch& dispatch : _dispatches) {
            if (std::find(dispatch.slots.begin(), dispatch.slots.end(), slot) != dispatch.slots.end()) return true;
        }
        return false;
    }

    std::vector<size_t> liveFingers(bool outsideDispatches) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < _fingers.size(); ++i) {
            if (!outsideDispatches || !inFlight(_fingers[i].slot)) found.push_back(i);
        }
        return found;
    }

    Vec2 randomPoint() {
        std::vector<Hearer*> targets;
        for (auto& hearer : _hearers) {
            if (isLiveWidget(*hearer) && hearer->widget->isRunning()) targets.push_back(hearer.get());
        }
        if (!targets.empty() && roll(75)) {
            Widget* widget = pick(targets)->widget;
            const Size size = widget->getContentSize();
            const float fx = static_cast<float>(_rng() % 1000) / 1000.0f;
            const float fy = static_cast<float>(_rng() % 1000) / 1000.0f;
            return widget->convertToWorldSpace(Vec2(size.width * fx, size.height * fy));
        }
        const float x = static_cast<float>(_rng() % 120);
        const float y = static_cast<float>(_rng() % 95);
        return Vec2(x, y);
    }

    void fingersDown(int count) {
        std::vector<Finger> down;
        for (int i = 0; i < count && _fingers.size() + down.size() < kSlots; ++i) {
            Finger finger;
            finger.platformId = _nextPlatformId++;
            finger.point = randomPoint();
            // The view takes the lowest free slot.
            for (int slot = 0; slot < kSlots; ++slot) {
                if (_slotUsed[static_cast<size_t>(slot)]) continue;
                bool taken = false;
                for (const Finger& other : down) taken = taken || other.slot == slot;
                if (!taken) {
                    finger.slot = slot;
                    break;
                }
            }
            down.push_back(finger);
        }
        if (down.empty()) return;
        for (const Finger& finger : down) {
            _slotUsed[static_cast<size_t>(finger.slot)] = true;
            ++_slotGeneration[static_cast<size_t>(finger.slot)];
            _slotFinger[static_cast<size_t>(finger.slot)] = finger.platformId;
            _fingers.push_back(finger);
        }
        send(kBegan, down, false);
    }

    void fingersMove(std::vector<size_t> which) {
        std::vector<Finger> moved;
        for (size_t index : which) {
            Finger& finger = _fingers[index];
            // One draw per statement: the order of arguments is the compiler's.
            const float dx = static_cast<float>(static_cast<int>(_rng() % 25) - 12);
            const float dy = static_cast<float>(static_cast<int>(_rng() % 25) - 12);
            finger.point += Vec2(dx, dy);
            moved.push_back(finger);
        }
        send(kMoved, moved, false);
    }

    // Ends (or cancels) the fingers; they leave the run's table first, as
    // their slots leave the view's before the dispatch.
    void fingersUp(std::vector<size_t> which, bool cancel) {
        std::sort(which.begin(), which.end());
        std::vector<Finger> up;
        for (auto it = which.rbegin(); it != which.rend(); ++it) {
            up.push_back(_fingers[*it]);
            _slotUsed[static_cast<size_t>(_fingers[*it].slot)] = false;
            _fingers.erase(_fingers.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        send(cancel ? 3 : kEnd, up, cancel);
    }

    void send(int code, const std::vector<Finger>& fingers, bool cancel) {
        std::vector<intptr_t> ids;
        std::vector<float> xs;
        std::vector<float> ys;
        Dispatch dispatch;
        dispatch.isTouch = true;
        std::string what = code == kBegan ? "down" : code == kMoved ? "move" : cancel ? "cancel" : "up";
        for (const Finger& finger : fingers) {
            ids.push_back(finger.platformId);
            xs.push_back(finger.point.x);
            // The view takes surface pixels with the origin at the top left.
            ys.push_back(static_cast<float>(kHeight) - finger.point.y);
            dispatch.slots.push_back(finger.slot);
            what += " " + std::to_string(finger.platformId) + "@(" + std::to_string(static_cast<int>(finger.point.x)) +
                    "," + std::to_string(static_cast<int>(finger.point.y)) + ")";
        }
        trace(what);
        _dispatches.push_back(dispatch);
        const int count = static_cast<int>(ids.size());
        if (code == kBegan) {
            view()->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
        } else if (code == kMoved) {
            view()->handleTouchesMove(count, ids.data(), xs.data(), ys.data());
        } else if (cancel) {
            view()->handleTouchesCancel(count, ids.data(), xs.data(), ys.data());
        } else {
            view()->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
        }
        finishDispatch();
    }

    void nestedCancel() {
        std::vector<size_t> free = liveFingers(true);
        if (free.empty()) return;
        trace("nested:");
        fingersUp({free[_rng() % free.size()]}, /*cancel=*/true);
    }

    void customDispatch() {
        Dispatch dispatch;
        dispatch.isCustom = true;
        // A list that an outer dispatch walks keeps the order that walk
        // found; any other is put in order before it is walked.
        const Dispatch* walking = nullptr;
        for (const Dispatch& outer : _dispatches) {
            if (outer.isCustom) {
                walking = &outer;
                break;
            }
        }
        const bool inWalk = walking != nullptr;
        dispatch.ranks = inWalk ? walking->ranks : customRanks();
        trace(inWalk ? "custom event (its list walked by an outer dispatch)" : "custom event");
        _dispatches.push_back(std::move(dispatch));
        const size_t index = _dispatches.size() - 1;
        dispatcher->dispatchCustomEvent(kPing);
        checkCustomOrder(_dispatches[index], inWalk);
        finishDispatch();
    }

    Rank rankOf(const Hearer& hearer) const {
        if (hearer.node) {
            int drawnBefore = 0;
            for (Node* node : _customNodes) drawnBefore += node->getLocalZOrder() < hearer.node->getLocalZOrder();
            return Rank(1, -drawnBefore);
        }
        return Rank(hearer.priority < 0 ? 0 : 2, hearer.priority);
    }

    std::string rankName(const Hearer& hearer, const Rank& rank) const {
        if (rank.first == 1) return hearer.name + "(node drawn " + std::to_string(-rank.second) + ")";
        return hearer.name + "(" + std::to_string(rank.second) + ")";
    }

    std::vector<Rank> customRanks() const {
        std::vector<Rank> ranks(_hearers.size(), Rank(3, 0));
        for (const auto& hearer : _hearers) {
            if (hearer->kind == Kind::kCustom) ranks[static_cast<size_t>(hearer->id)] = rankOf(*hearer);
        }
        return ranks;
    }

    void hearCustom(Hearer* hearer) {
        trace(hearer->name + " heard the custom event");
        if (_dispatches.empty() || !_dispatches.back().isCustom) {
            fail(hearer->name + " heard the custom event outside a custom dispatch");
            return;
        }
        std::vector<int>& heard = _dispatches.back().heardCustom;
        if (std::find(heard.begin(), heard.end(), hearer->id) != heard.end()) {
            fail(hearer->name + " heard the custom event twice in one dispatch");
            return;
        }
        heard.push_back(hearer->id);
    }

    void checkCustomOrder(const Dispatch& dispatch, bool inWalk) {
        auto rank = [&](int id) {
            const size_t i = static_cast<size_t>(id);
            return i < dispatch.ranks.size() ? dispatch.ranks[i] : Rank(3, 0);
        };
        const std::vector<int>& heard = dispatch.heardCustom;
        for (size_t i = 1; i < heard.size(); ++i) {
            if (!(rank(heard[i]) < rank(heard[i - 1]))) continue;
            std::string order;
            for (int id : heard) order += " " + rankName(*_hearers[static_cast<size_t>(id)], rank(id));
            fail(std::string("the custom event was heard out of order") +
                 (inWalk ? " (its list walked by an outer dispatch)" : "") + " at depth " +
                 std::to_string(_dispatches.size()) + ":" + order);
            return;
        }
    }

    bool isLive(uint64_t key) const {
        const size_t slot = static_cast<size_t>(key >> 32);
        return slot < kSlots && _slotUsed[slot] && _slotGeneration[slot] == static_cast<uint32_t>(key);
    }

    // After the outermost dispatch the pending additions are filed, and the
    // entries that removals left behind are erased for the ids it cleaned up.
    void finishDispatch() {
        const bool wasTouch = _dispatches.back().isTouch;
        _dispatches.pop_back();
        if (!_dispatches.empty()) return;
        for (auto& hearer : _hearers) {
            hearer->pending = false;
            hearer->lateClaims.clear();
            if (!hearer->limbo) continue;
            const bool isTouchId = hearer->kind == Kind::kOneByOne || hearer->kind == Kind::kAllAtOnce;
            if (isTouchId == wasTouch) {
                hearer->limbo = false;
                hearer->listener = nullptr;  // the dispatcher has let it go
            }
        }
    }

    // ---------------------------------------------------------------------
    // Top level

    void topLevelStep() {
        const int choice = static_cast<int>(_rng() % 100);
        if (choice < 25) {
            fingersDown(1 + static_cast<int>(_rng() % 3));
        } else if (choice < 55) {
            std::vector<size_t> live = liveFingers(false);
            std::shuffle(live.begin(), live.end(), _rng);
            live.resize(std::min<size_t>(live.size(), 1 + _rng() % 3));
            if (!live.empty()) fingersMove(live);
        } else if (choice < 73) {
            std::vector<size_t> live = liveFingers(false);
            std::shuffle(live.begin(), live.end(), _rng);
            live.resize(std::min<size_t>(live.size(), 1 + _rng() % 2));
            if (!live.empty()) fingersUp(live, false);
        } else if (choice < 77) {
            std::vector<size_t> live = liveFingers(false);
            if (!live.empty()) fingersUp({live[_rng() % live.size()]}, true);
        } else if (choice < 85) {
            trace("frame");
            stepFrame(1.0 / 30);
        } else if (choice < 89) {
            customDispatch();
        } else if (choice < 93) {
            if (_droppingKept && roll(30)) {
                putBackDropping();
            } else {
                putBack(pick(select(isKeptButton)));
            }
        } else {
            act(nullptr);
        }
    }

    // All fingers lift; then nothing may be left pressed or claimed, every
    // view comes to rest and takes a drag of its own.
    void checkpoint() {
        trace("checkpoint");
        for (int guard = 0; !_fingers.empty() && guard < 100; ++guard) {
            std::vector<size_t> live = liveFingers(false);
            live.resize(std::min<size_t>(live.size(), 1 + _rng() % 3));
            fingersUp(live, false);
        }
        if (_failed) return;
        // Every end was heard: no claim is left, and a widget that heard its
        // listener's every phase is pressed no more, before any frame.
        for (auto& hearer : _hearers) {
            for (uint64_t key : hearer->claims) {
                fail(hearer->name + "'s claim on " + fingerName(key) + " never ended");
            }
            if (isLiveWidget(*hearer) && !hearer->listenerGone && !hearer->readded &&
                hearer->widget->isHighlighted()) {
                fail(hearer->name + " is pressed with no finger down");
            }
            if (_failed) return;
        }
        checkTree();
        if (_failed) return;
        // A widget whose listener someone else took out (or took out and
        // added back) may find out only as the next frame starts, before it
        // is drawn: two frames, then it is drawn as it is.
        stepFrame(1.0 / 60);
        stepFrame(1.0 / 60);
        for (auto& hearer : _hearers) {
            hearer->readded = false;
            if (isLiveWidget(*hearer) && hearer->widget->isHighlighted()) {
                fail(hearer->name + " is drawn pressed with no finger down" +
                     (hearer->listenerGone ? " (its listener taken out by someone else)" : ""));
            }
            if (_failed) return;
        }
        // Views let go of, deaf or not, come to rest of themselves.
        settle();
        checkAtRest();
        if (_failed) return;
        restore();
        settle();
        checkAtRest();
        if (_failed) return;
        _quiet = true;
        probeDrag(scroll, Vec2(42, 20), Vec2(0, 6));
        probeDrag(list, Vec2(42, 20), Vec2(0, 6));
        probeDrag(page, Vec2(40, 20), Vec2(page->getCurrentPageIndex() == 0 ? -6.0f : 6.0f, 0));
        _quiet = false;
        settle();
    }

    // Everything back in place: touch on, widgets home, listeners in, and a
    // fresh button for each destroyed one.
    void restore() {
        putBackDropping();
        const size_t count = _hearers.size();
        for (size_t i = 0; i < count; ++i) {
            Hearer* hearer = _hearers[i].get();
            if (hearer->retired) continue;
            if (hearer->kept) putBack(hearer);
            if (isUntouchableWidget(*hearer)) touchOn(hearer);
            if (isListenerOut(*hearer)) addBack(hearer);
            // A widget's listener filed at a fixed priority goes back on the widget.
            if (isLiveWidget(*hearer) && hearer->widget->isTouchEnabled() && touchListenerOf(*hearer) &&
                !touchListenerOf(*hearer)->getAssociatedNode()) {
                touchOff(hearer);
                touchOn(hearer);
            }
            if (hearer->kind == Kind::kButton && hearer->doomed) {
                hearer->retired = true;
                addButton(hearer->home, hearer->homePosition, hearer->size);
            } else if (hearer->raw && !hearer->listener) {
                hearer->retired = true;
                if (hearer->kind == Kind::kOneByOne) addOneByOne(otherPriority(0), true, false);
                if (hearer->kind == Kind::kCustom) addCustom(true, otherPriority(0));
            }
        }
    }

    // Each widget stands where its parent lists it, and runs when it is in
    // the scene.
    void checkTree() {
        for (auto& hearer : _hearers) {
            Widget* widget = hearer->widget;
            if (!widget) continue;
            Node* parent = widget->getParent();
            if (parent && !parent->getChildren().contains(widget)) {
                fail(hearer->name + " points at a parent that let it go");
            } else if (widget->isRunning() != inScene(widget)) {
                fail(hearer->name + (widget->isRunning() ? " runs off the scene" : " is in the scene but not running"));
            }
            if (_failed) return;
        }
    }

    void settle() {
        // Long frames: a bounce, a glide or a page's slide is over in 1.6 s.
        for (int i = 0; i < 8; ++i) stepFrame(0.2);
    }

    void checkAtRest() {
        for (ScrollView* view : {static_cast<ScrollView*>(scroll), static_cast<ScrollView*>(list)}) {
            Layout* inner = view->getInnerContainer();
            const float top = inner->getTopBoundary();
            const float bottom = inner->getBottomBoundary();
            const float height = view->getContentSize().height;
            if (top < height - 0.01f || bottom > 0.01f || view->isAutoScrolling() || view->isBouncing()) {
                fail(std::string(view == list ? "list" : "scroll") + " view did not come to rest: container " +
                     std::to_string(bottom) + ".." + std::to_string(top) + " in a view " + std::to_string(height) +
                     " high");
            }
        }
        Widget* current = page->getPage(page->getCurrentPageIndex());
        if (page->isAutoScrolling() || !current || std::fabs(current->getPositionX()) > 0.01f) {
            fail("page view did not come to rest on a page: current page at x = " +
                 std::to_string(current ? current->getPositionX() : 0.0f));
        }
    }

    float contentOffset(Widget* view) {
        if (view == page) return page->getPage(0)->getPositionX();
        return static_cast<ScrollView*>(view)->getInnerContainer()->getPositionY();
    }

    // A drag on a part of the view no child covers moves its content by the
    // finger's travel.
    void probeDrag(Widget* view, const Vec2& local, const Vec2& travel) {
        if (_failed) return;
        const Vec2 start = view->convertToWorldSpace(local);
        const float before = contentOffset(view);
        trace("probe " + std::string(view->getDescription()));
        Finger finger;
        finger.platformId = _nextPlatformId++;
        finger.point = start;
        finger.slot = 0;
        _slotUsed[0] = true;
        ++_slotGeneration[0];
        _slotFinger[0] = finger.platformId;
        _fingers.push_back(finger);
        send(kBegan, {finger}, false);
        _fingers.back().point = start + travel;
        send(kMoved, {_fingers.back()}, false);
        const float moved = contentOffset(view) - before;
        const float expected = travel.x != 0 ? travel.x : travel.y;
        fingersUp({0}, false);
        if (std::fabs(moved - expected) > 0.01f) {
            fail(std::string(view->getDescription()) + " moved " + std::to_string(moved) + " pt under a " +
                 std::to_string(expected) + " pt drag of its own");
        }
    }

    // ---------------------------------------------------------------------
    // Reporting

    void fail(const std::string& what) {
        if (_failed) return;
        _failed = true;
        _failure = "seed " + std::to_string(_seed) + ", step " + std::to_string(_step) + " (nesting " +
                   std::to_string(_dispatches.size()) + "): " + what;
        trace("FAIL " + _failure);
    }

    void trace(const std::string& what) {
        if (!_trace) return;
        std::fprintf(stderr, "[%u:%d]%*s %s\n", _seed, _step, static_cast<int>(2 * _dispatches.size()), "", what.c_str());
    }

    EventDispatcher* dispatcher = nullptr;
    ScrollView* scroll = nullptr;
    Layout* dropping = nullptr;
    ListView* list = nullptr;
    PageView* page = nullptr;
    Node* sceneGraphNode = nullptr;

private:
    std::vector<std::unique_ptr<Hearer>> _hearers;
    std::vector<Finger> _fingers;
    std::vector<Dispatch> _dispatches;
    bool _slotUsed[kSlots] = {};
    uint32_t _slotGeneration[kSlots] = {};
    intptr_t _slotFinger[kSlots] = {};
    intptr_t _nextPlatformId = 1;
    std::mt19937 _rng;
    uint32_t _seed = 0;
    int _step = 0;
    bool _quiet = false;
    std::vector<Node*> _customNodes;
    // The touches whose began is being answered, innermost last.
    std::vector<uint64_t> _beganTouches;
    bool _droppingKept = false;
    // Inside a removal the run makes: callbacks it causes change nothing.
    int _removing = 0;
    bool _trace = false;
    bool _failed = false;
    std::string _failure;
    std::string _skipped;
};

TEST_P(TouchStressTest, ClaimsEndOncePhasesAreHeardOnceAndNothingStaysPressed) {
    // A replay runs the seed asked for, of this list or any other, once.
    const int only = envInt("TOUCH_STRESS_SEED", -1);
    if (only >= 0 && GetParam() != 1u) GTEST_SKIP() << "replaying seed " << only;
    run(only >= 0 ? static_cast<uint32_t>(only) : GetParam(), envInt("TOUCH_STRESS_STEPS", kStepsPerSeed));
}

INSTANTIATE_TEST_SUITE_P(Seeds, TouchStressTest, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace ui
}  // namespace tessel
