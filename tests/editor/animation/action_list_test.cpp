// Editor action lists: the timed action each key frame builds, and how a
// track plays its key frames on its widget.
#include <gtest/gtest.h>

#include <new>

#include <rapidjson/document.h>

#include "support/headless_director.h"
#include "tessel/content/action_ease.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_move.h"
#include "tessel/content/action_property_rotate.h"
#include "tessel/core/action_manager.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/editor/animation/actions/action_manager_ex.h"
#include "tessel/editor/animation/actions/action_node.h"
#include "tessel/editor/animation/actions/action_object.h"
#include "tessel/ui/widget.h"

namespace studio {
namespace {

using tessel::Vec2;

using ActionListTest = tessel::test::HeadlessDirectorTest;

// Each easing code is checked two ways: whether getAction wraps the move in an ActionEase, and
// where a move from 0 to 100 stands at half time. For code 11 at t = 0.5, 1 - (0.5 - 1)^4 = 1 -
// 0.0625 = 0.9375, so x is 93.75; quadratic in gives 0.25, so 25.
TEST_F(ActionListTest, EasingCodesWrapTheFrameActionInTheirCurve) {
    const struct {
        int code;
        std::vector<float> parameters;
        float expectedX;  // a move from 0 to 100 at half time
    } cases[] = {
        {0, {}, 50.0f},
        {11, {}, 93.75f},                   // 1 - (t - 1)^4
        {4, {}, 25.0f},                     // quadratic in
        {31, {}, 50.0f},                    // unknown codes stay linear
        {-2, {}, 50.0f},
        {-1, {0.0f, 0.0f, 1.0f, 1.0f}, 50.0f},  // Bezier over parameters 0..3: 3t^2(1-t) + t^3 = 0.5
        {-1, {0.0f, 1.0f, 1.0f}, 50.0f},        // too few values: unwrapped, nothing read past them
    };
    for (const auto& c : cases) {
        ActionMoveFrame* frame = ActionMoveFrame::create();
        frame->setPosition(Vec2(100, 0));
        frame->setEasingType(c.code);
        frame->setEasingParameters(c.parameters);
        // getAction takes the duration in seconds, while update takes normalised time from 0 to 1,
        // so 0.5 is the halfway point of these 2 seconds.
        tessel::ActionInterval* action = frame->getAction(2.0f);
        ASSERT_NE(action, nullptr) << c.code;
        EXPECT_FLOAT_EQ(action->getDuration(), 2.0f) << c.code;
        const bool wrapped = dynamic_cast<tessel::ActionEase*>(action) != nullptr;
        // Among the cases, codes 0, 31 and -2 and the Bezier code given three values instead of
        // four leave the action unwrapped.
        EXPECT_EQ(wrapped, c.code != 0 && c.code != 31 && c.code != -2 && c.parameters.size() != 3) << c.code;
        tessel::Node* node = tessel::Node::create();
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_NEAR(node->getPosition().x, c.expectedX, 1e-3) << c.code;
    }
}

TEST_F(ActionListTest, FadeAndRotationFramesBuildTheirValues) {
    ActionFadeFrame* fade = ActionFadeFrame::create();
    // The stored opacity reads back as 128, and at the end of the fade the node's opacity is that
    // value.
    fade->setOpacity(128);
    EXPECT_EQ(fade->getOpacity(), 128.0f);
    tessel::Node* node = tessel::Node::create();
    tessel::ActionInterval* fadeAction = fade->getAction(1.0f);
    fadeAction->startWithTarget(node);
    fadeAction->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 128);

    ActionRotationFrame* source = ActionRotationFrame::create();
    source->setRotation(30);
    ActionRotationFrame* rotation = ActionRotationFrame::create();
    rotation->setRotation(90);
    // With a source frame the rotation is relative: RotateBy the difference 90 - 30 = 60, so a
    // node at 10 degrees ends at 70. Without a source it is an absolute RotateTo, as the last
    // check shows.
    tessel::ActionInterval* by = rotation->getAction(1.0f, source);
    ASSERT_NE(dynamic_cast<tessel::RotateBy*>(by), nullptr);
    node->setRotation(10);
    by->startWithTarget(node);
    by->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 70.0f);
    EXPECT_NE(dynamic_cast<tessel::RotateTo*>(rotation->getAction(1.0f, nullptr)), nullptr);
}

// Each test gets a root widget with one child tagged 7, the tag the JSON tracks look for.
class ActionNodeTest : public ActionListTest {
protected:
    void SetUp() override {
        ActionListTest::SetUp();
        root = tessel::ui::Widget::create();
        target = tessel::ui::Widget::create();
        target->setActionTag(7);
        root->addChild(target);
    }

    // A track read from JSON, bound under `root`.
    ActionNode* track(const char* json, float unitTime = 0.1f) {
        rapidjson::Document document;
        document.Parse(json);
        ActionNode* node = ActionNode::create();
        node->initFromJson(document, root);
        node->setUnitTime(unitTime);
        return node;
    }

    tessel::ui::Widget* root = nullptr;
    tessel::ui::Widget* target = nullptr;
};

// Frames 5, 10 and 20 at 0.1 s each span (20 - 5) * 0.1 = 1.5 s. Position has three key frames and
// opacity two, yet both kinds start together. At 0.5 s position has reached frame 10 (x 50) and
// opacity its 0, and the last position interval takes the remaining 1.0 s.
TEST_F(ActionNodeTest, KindsPlayInParallelFromTheStartOverTheirIntervals) {
    ActionNode* node = track(R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 5, "positionx": 0, "positiony": 0, "opacity": 255},
        {"frameid": 10, "positionx": 50, "positiony": 0, "opacity": 0},
        {"frameid": 20, "positionx": 50, "positiony": 100}]})");
    EXPECT_EQ(node->getTargetNode(), target);
    EXPECT_EQ(node->getFirstFrameIndex(), 5);
    EXPECT_EQ(node->getLastFrameIndex(), 20);
    ASSERT_NE(node->getActionSpawn(), nullptr);
    EXPECT_FLOAT_EQ(node->getActionSpawn()->getDuration(), 1.5f);

    node->playAction();
    ASSERT_NE(node->getAction(), nullptr);
    tessel::ActionManager* manager = director()->getActionManager();
    // The target's actions are resumed so the manager steps them.
    manager->resumeTarget(target);
    manager->update(0.0f);  // the first tick starts the clock
    manager->update(0.5f);
    // 0.5 s: the first intervals of both kinds are done at once, not one
    // after the other.
    EXPECT_NEAR(target->getPosition().x, 50, 1e-3);
    EXPECT_EQ(target->getOpacity(), 0);
    EXPECT_FALSE(node->isActionDone());
    manager->update(1.0f);
    EXPECT_NEAR(target->getPosition().y, 100, 1e-3);
    EXPECT_TRUE(node->isActionDone());
}

// One key frame per kind leaves no interval to animate, so no spawn is built, playing sets no
// action, and the track already counts as done.
TEST_F(ActionNodeTest, OneFramePerKindBuildsNothingToPlay) {
    ActionNode* node = track(R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 3, "positionx": 1, "scalex": 2, "rotation": 4, "opacity": 5, "colorr": 6}]})");
    // The single JSON frame carries a value of each kind, so each kind's list holds it once.
    for (int kind = 0; kind < ActionNode::kFrameKindCount; ++kind) {
        EXPECT_EQ(node->getFrames(static_cast<ActionNode::FrameKind>(kind)).size(), 1u) << kind;
    }
    EXPECT_EQ(node->getActionSpawn(), nullptr);
    node->playAction();
    EXPECT_EQ(node->getAction(), nullptr);
    EXPECT_TRUE(node->isActionDone());

    // Without its widget a track keeps its frames and builds nothing.
    ActionNode* lost = track(R"({"ActionTag": 99, "actionframelist": [{"frameid": 0, "opacity": 1},
        {"frameid": 4, "opacity": 2}]})");
    // Tag 99 matches no widget under root.
    EXPECT_EQ(lost->getTargetNode(), nullptr);
    EXPECT_EQ(lost->getActionSpawn(), nullptr);
    EXPECT_EQ(lost->getFrames(ActionNode::kFade).size(), 2u);
}

// Key frames at indices 10, 20 and 30 fall at 1.0, 2.0 and 3.0 s. updateToTime places the widget
// for the given time and returns whether that time lies in an interval. At 1.5 s, halfway from
// (0,0) to (100,0), x is 50. Before the first key frame it still applies that frame's state but
// returns false.
TEST_F(ActionNodeTest, UpdateToTimePutsTheWidgetWhereTheAnimationIs) {
    ActionNode* node = track(R"({"ActionTag": 7, "actionframelist": [
        {"frameid": 10, "positionx": 0, "positiony": 0},
        {"frameid": 20, "positionx": 100, "positiony": 0},
        {"frameid": 30, "positionx": 100, "positiony": 40}]})");
    const struct {
        float time;
        bool found;
        Vec2 position;
    } cases[] = {
        {2.0f, true, Vec2(100, 0)},    // exactly the second key frame: its final state
        {2.5f, true, Vec2(100, 20)},   // half way to the third
        {0.5f, false, Vec2(0, 0)},     // before the first: its state, and no interval
        {1.5f, true, Vec2(50, 0)},
    };
    // The cases run in order on one widget, so the 0.5 s case after the 2.5 s case shows the
    // widget is moved back, not left at (100, 20).
    for (const auto& c : cases) {
        EXPECT_EQ(node->updateToTime(c.time), c.found) << c.time;
        EXPECT_NEAR(target->getPosition().x, c.position.x, 1e-3) << c.time;
        EXPECT_NEAR(target->getPosition().y, c.position.y, 1e-3) << c.time;
    }
    target->setPosition(Vec2(-1, -1));
    // Past the last key frame the position set just before is left as it was.
    EXPECT_FALSE(node->updateToTime(9.0f));  // after the last: nothing decided, nothing moved
    EXPECT_EQ(target->getPosition(), Vec2(-1, -1));
}

// The object's unittime passes to every track. Track one spans frames 5 to 15, 10 * 0.2 = 2.0 s;
// track two spans 2 to 8, 6 * 0.2 = 1.2 s; the total is the longer one, 2.0.
TEST_F(ActionNodeTest, ObjectsTakeTheirUnitTimeAndTotalTime) {
    rapidjson::Document document;
    document.Parse(R"({"name": "show", "loop": true, "unittime": 0.2, "actionnodelist": [
        {"ActionTag": 7, "actionframelist": [{"frameid": 5, "opacity": 0}, {"frameid": 15, "opacity": 255}]},
        {"ActionTag": 7, "actionframelist": [{"frameid": 2, "rotation": 0}, {"frameid": 8, "rotation": 90}]}]})");
    ActionObject* object = ActionObject::create();
    object->initFromJson(document, root);
    EXPECT_EQ(object->getName(), "show");
    EXPECT_TRUE(object->getLoop());
    EXPECT_FLOAT_EQ(object->getUnitTime(), 0.2f);
    EXPECT_FLOAT_EQ(object->getTotalTime(), 2.0f);  // the longest track: 10 frames
    ASSERT_EQ(object->getActionNodes().size(), 2u);
    EXPECT_FLOAT_EQ(object->getActionNodes().at(1)->getUnitTime(), 0.2f);
    EXPECT_FLOAT_EQ(object->getActionNodes().at(0)->getActionSpawn()->getDuration(), 2.0f);

    document.Parse(R"({"actionnodelist": []})");
    // With no name, unittime or loop in the JSON, the object keeps zero and empty values.
    ActionObject* bare = ActionObject::create();
    bare->initFromJson(document, root);
    EXPECT_EQ(bare->getUnitTime(), 0.0f);  // absent in JSON: 0, not 0.1
    EXPECT_EQ(bare->getName(), "");
}

// A widget that says when it goes.
class WatchedWidget : public tessel::ui::Widget {
public:
    // Built like other widgets: allocated, initialised and autoreleased. The flag pointer is
    // stored after autorelease, which holds because the pool releases only when cleared.
    static WatchedWidget* create(bool* dead) {
        auto* widget = new (std::nothrow) WatchedWidget();
        widget->init();
        widget->autorelease();
        widget->_dead = dead;
        return widget;
    }
    // Sets the caller's flag on destruction, so the flag must outlive the widget.
    ~WatchedWidget() override { *_dead = true; }

private:
    bool* _dead = nullptr;
};

// Checks that a track loaded for a dialog neither keeps its widget alive nor points at it once
// freed. After the dialog is removed and freed, the stored list still exists, but its track has no
// target and every call on it does nothing.
TEST_F(ActionListTest, StoredListsOfAClosedDialogKeepNoWidgetAndDoNothing) {
    bool buttonDead = false;
    tessel::Node* screen = tessel::Node::create();
    // Retained so that clearing the pool later frees the removed dialog and button but not the
    // screen.
    screen->retain();
    tessel::ui::Widget* dialog = tessel::ui::Widget::create();
    screen->addChild(dialog);
    WatchedWidget* button = WatchedWidget::create(&buttonDead);
    button->setActionTag(7);
    dialog->addChild(button);
    rapidjson::Document animation;
    animation.Parse(R"({"actionlist": [{"name": "show", "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 7, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 0},
                                             {"frameid": 10, "positionx": 100, "positiony": 0}]}]}]})");
    ActionManagerEx::getInstance()->loadActionsFromJson("ui/dialog.json", animation, dialog);
    // The list is stored under the file name without its directory.
    const tessel::Vector<ActionObject*>* lists = ActionManagerEx::getInstance()->getActionList("dialog.json");
    ASSERT_NE(lists, nullptr);
    ActionNode* track = lists->at(0)->getActionNodes().at(0);

    // While the dialog lives, its track plays on the button.
    EXPECT_EQ(track->getTargetNode(), button);
    track->playAction();
    tessel::ActionManager* manager = director()->getActionManager();
    manager->resumeTarget(button);
    manager->update(0.0f);
    manager->update(0.5f);
    EXPECT_NEAR(button->getPosition().x, 50, 1e-3);

    // Closed with its animation under way: the stored lists keep no widget.
    dialog->removeFromParent();
    // Clearing the pool drops the last references to the removed dialog and its button, destroying
    // both.
    tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(buttonDead);

    // Playing, stopping and stepping the closed dialog's list do nothing.
    track->playAction();
    manager->update(0.1f);
    track->stopAction();
    track->updateToTime(0.5f);
    EXPECT_EQ(track->getTargetNode(), nullptr);
    // With no target, rebuildAction has nothing to build.
    EXPECT_EQ(track->rebuildAction(), nullptr);
    EXPECT_EQ(lists->at(0)->getActionNodes().at(0), track);  // the list itself stays
    // Balances the retain above.
    screen->release();
}

}  // namespace
}  // namespace studio
