/*
 * Checks the interval actions that drive a node's rotation, position, scale, opacity and colour.
 * Each check sets a node to a known State, starts an action on it and compares the node
 * afterwards. Table cases call update directly with a chosen progress t, while other tests use the
 * support's run and frame helpers so the manager steps several actions, sequences and reverses. A
 * recording node subclass logs which rotation setters an action calls. The last tests check which
 * actions have reverses and that a linked fade reverse still works after the fade it came from is
 * released.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "action_test_support.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/content/action_property_move.h"
#include "tessel/content/action_property_rotate.h"
#include "tessel/content/action_property_scale.h"
#include "tessel/content/action_property_tint.h"

namespace tessel {
namespace test {
namespace {

// The node properties the actions drive, with a node's defaults.
struct State {
    // Position keeps the Vec3 default, and the other fields match a fresh node's rotation, scale,
    // opacity and colour.
    Vec3 position;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    // Held as int so applyTo narrows it to uint8_t and expectations compare whole numbers.
    int opacity = 255;
    ColorRGB color{255, 255, 255};

    // Each builder sets one property and returns *this, so cases chain them, as in State().at(1,
    // 2, 3).turned(10).
    State& at(float x, float y, float z) {
        position = Vec3(x, y, z);
        return *this;
    }
    State& turned(float x, float y) {
        rotationX = x;
        rotationY = y;
        return *this;
    }
    // Sets both rotation parts to the same angle, the equal-parts case the setter test expects to
    // go through setRotation alone.
    State& turned(float angle) { return turned(angle, angle); }
    State& scaled(float x, float y, float z) {
        scale = Vec3(x, y, z);
        return *this;
    }
    State& faded(int value) {
        opacity = value;
        return *this;
    }
    State& tinted(uint8_t r, uint8_t g, uint8_t b) {
        color = ColorRGB(r, g, b);
        return *this;
    }

    // Writes every field through the node's setters, so a case's start fully overwrites whatever
    // makeNode produced.
    void applyTo(Node* node) const {
        node->setPosition3D(position);
        node->setRotationSkewX(rotationX);
        node->setRotationSkewY(rotationY);
        node->setScaleX(scale.x);
        node->setScaleY(scale.y);
        node->setScaleZ(scale.z);
        node->setOpacity(static_cast<uint8_t>(opacity));
        node->setColor(color);
    }
    // Reads the same properties back, the inverse of applyTo, so a node can be compared with a
    // State through expectState.
    static State of(const Node* node) {
        State s;
        s.position = node->getPosition3D();
        s.rotationX = node->getRotationSkewX();
        s.rotationY = node->getRotationSkewY();
        s.scale = Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ());
        s.opacity = node->getOpacity();
        s.color = node->getColor();
        return s;
    }
};

// Floats are compared within a tolerance because interpolation leaves rounding error, with 1e-4
// for position and rotation and a tighter 1e-5 for scale; opacity and colour are integers and must
// match exactly.
void expectState(const State& actual, const State& expected) {
    EXPECT_NEAR(actual.position.x, expected.position.x, 1e-4f);
    EXPECT_NEAR(actual.position.y, expected.position.y, 1e-4f);
    EXPECT_NEAR(actual.position.z, expected.position.z, 1e-4f);
    EXPECT_NEAR(actual.rotationX, expected.rotationX, 1e-4f);
    EXPECT_NEAR(actual.rotationY, expected.rotationY, 1e-4f);
    EXPECT_NEAR(actual.scale.x, expected.scale.x, 1e-5f);
    EXPECT_NEAR(actual.scale.y, expected.scale.y, 1e-5f);
    EXPECT_NEAR(actual.scale.z, expected.scale.z, 1e-5f);
    EXPECT_EQ(actual.opacity, expected.opacity);
    EXPECT_EQ(actual.color, expected.color);
}

// One table row: the node's start State, a factory for a fresh action, the progress t passed to
// update, and the State expected afterwards.
struct PropertyCase {
    const char* name;
    State start;
    std::function<ActionInterval*()> make;
    float t;
    State expected;
};

// Expected values follow start + (end - start) * t. For rotate-to, 350 toward 90 takes the shorter
// +100 turn and ends at 450 instead of being normalised. Fade-to 128 from 255 at t = 0.5 gives
// 191.5, truncated to 191. Fade-to 200 at t = 1.5 gives 300, and the case expects 44, that is 300
// - 256; at t = -0.6 it gives -120 and expects 136. Tint-to at 0.5 gives 127.5 and 177.5,
// truncated to 127 and 177.
const PropertyCase kPropertyCases[] = {
    {"rotate-to from 350 to 90 turns +100 to 450", State().turned(350), [] { return RotateTo::create(1, 90); }, 1,
     State().turned(450)},
    {"rotate-to from -190 to 0 turns -170 to -360", State().turned(-190), [] { return RotateTo::create(1, 0); }, 1,
     State().turned(-360)},
    {"rotate-to by exactly 180 keeps its direction", State(), [] { return RotateTo::create(1, 180); }, 1,
     State().turned(180)},
    {"rotate-to 270 from 0 goes back 90", State(), [] { return RotateTo::create(1, 270); }, 0.5f,
     State().turned(-45)},
    {"rotate-to reduces a start of 720 to 0", State().turned(720), [] { return RotateTo::create(1, 90); }, 1,
     State().turned(90)},
    {"rotate-to with different x and y parts turns each its shorter way", State().turned(10, 300),
     [] { return RotateTo::create(1, 90); }, 1, State().turned(90, 450)},
    {"rotate-by", State().turned(10), [] { return RotateBy::create(1, 30); }, 0.5f, State().turned(25)},
    {"rotate-by x and y", State(), [] { return RotateBy::create(1, 10, 20); }, 1, State().turned(10, 20)},
    {"move-by", State().at(1, 2, 3), [] { return MoveBy::create(1, Vec3(10, 20, 0)); }, 0.5f,
     State().at(6, 12, 3)},
    {"move-to a 2D point moves z to 0", State().at(0, 0, 5), [] { return MoveTo::create(1, Vec2(10, 10)); }, 1,
     State().at(10, 10, 0)},
    {"move-to a 3D point", State(), [] { return MoveTo::create(1, Vec3(10, 10, 10)); }, 0.25f,
     State().at(2.5f, 2.5f, 2.5f)},
    {"clone of move-to keeps the end, not the start", State().at(4, 0, 0),
     [] { return MoveTo::create(1, Vec2(10, 0))->clone(); }, 0.5f, State().at(7, 0, 0)},
    {"scale-to x and y ends z at 1", State().scaled(1, 1, 4), [] { return ScaleTo::create(1, 2, 3); }, 1,
     State().scaled(2, 3, 1)},
    {"scale-to one scale", State(), [] { return ScaleTo::create(1, 2); }, 0.5f, State().scaled(1.5f, 1.5f, 1.5f)},
    {"fade-to truncates", State(), [] { return FadeTo::create(1, 128); }, 0.5f, State().faded(191)},
    {"fade-in", State().faded(40), [] { return FadeIn::create(1); }, 1, State().faded(255)},
    {"fade-out", State().faded(200), [] { return FadeOut::create(1); }, 0.5f, State().faded(100)},
    {"fade overshooting 255 wraps", State().faded(0), [] { return FadeTo::create(1, 200); }, 1.5f,
     State().faded(44)},
    {"fade below 0 wraps", State().faded(0), [] { return FadeTo::create(1, 200); }, -0.6f, State().faded(136)},
    {"tint-to", State(), [] { return TintTo::create(1, 255, 0, 100); }, 0.5f, State().tinted(255, 127, 177)},
    {"clone of tint-to", State().tinted(10, 20, 30), [] { return TintTo::create(1, 0, 0, 0)->clone(); }, 1,
     State().tinted(0, 0, 0)},
};

class PropertyActionTest : public ActionTest {};

TEST_F(PropertyActionTest, InterpolatesFromTheStartValue) {
    // Each row gets a new node so no state carries over between cases, and SCOPED_TRACE names the
    // failing row.
    for (const PropertyCase& c : kPropertyCases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        c.start.applyTo(node);
        // The same t is used before and after startWithTarget, so the expected State, worked out
        // from the case's start, also checks that the action takes its start from the node as it
        // was set just before.
        ActionInterval* action = c.make();
        action->update(c.t);  // without a target: nothing happens
        action->startWithTarget(node);
        action->update(c.t);
        expectState(State::of(node), c.expected);
    }
}

// Records which rotation setters the actions call.
class RotationRecorder : public Node {
public:
    // Built like the engine's factory functions: nothrow new, then init, then autorelease, which
    // leaves the returned node owned by the pool.
    static RotationRecorder* create() {
        auto* node = new (std::nothrow) RotationRecorder();
        node->init();
        node->autorelease();
        return node;
    }
    // Each override logs its name before forwarding to Node, so the node still ends in the state
    // the action asked for.
    void setRotation(float r) override {
        calls.push_back("rotation");
        Node::setRotation(r);
    }
    void setRotationSkewX(float r) override {
        calls.push_back("skewX");
        Node::setRotationSkewX(r);
    }
    void setRotationSkewY(float r) override {
        calls.push_back("skewY");
        Node::setRotationSkewY(r);
    }
    void setRotation3D(const Vec3& r) override {
        calls.push_back("rotation3D");
        Node::setRotation3D(r);
    }
    // Setter names in call order, cleared by the test after the node's own setup.
    std::vector<std::string> calls;
};

struct SetterCase {
    const char* name;
    float startX, startY;
    std::function<ActionInterval*()> make;
    // The exact setter sequence expected from one update at t = 0.5.
    std::vector<std::string> calls;
};

// Equal start parts with an equal change go through setRotation once. Any difference in the start
// or the change splits into skewX then skewY. A Vec3 rotate-by, including its clone, uses
// setRotation3D alone.
const SetterCase kSetterCases[] = {
    {"equal parts, equal change", 10, 10, [] { return RotateTo::create(1, 90); }, {"rotation"}},
    {"different parts", 10, 20, [] { return RotateTo::create(1, 90); }, {"skewX", "skewY"}},
    {"equal parts, different change", 0, 0, [] { return RotateBy::create(1, 10, 20); }, {"skewX", "skewY"}},
    {"3D rotate-by", 0, 0, [] { return RotateBy::create(1, Vec3(10, 20, 30)); }, {"rotation3D"}},
    {"clone of a 3D rotate-by stays 3D", 0, 0, [] { return RotateBy::create(1, Vec3(10, 20, 30))->clone(); },
     {"rotation3D"}},
};

TEST_F(PropertyActionTest, RotationUsesOneSetterWhenBothPartsAgree) {
    for (const SetterCase& c : kSetterCases) {
        SCOPED_TRACE(c.name);
        RotationRecorder* node = RotationRecorder::create();
        // Setting the start angles itself logs skewX and skewY, so the log is cleared before the
        // action runs.
        node->setRotationSkewX(c.startX);
        node->setRotationSkewY(c.startY);
        node->calls.clear();
        ActionInterval* action = c.make();
        action->startWithTarget(node);
        action->update(0.5f);
        EXPECT_EQ(node->calls, c.calls);
    }
}

TEST_F(PropertyActionTest, RotateBy3DDrivesAllThreeAxes) {
    Node* node = makeNode();
    node->setRotation3D(Vec3(1, 2, 3));
    RotateBy* action = RotateBy::create(1, Vec3(10, 20, 30));
    action->startWithTarget(node);
    action->update(0.5f);
    const Vec3 r = node->getRotation3D();
    // Half of (10, 20, 30) added to the start (1, 2, 3) gives (6, 12, 18).
    EXPECT_FLOAT_EQ(r.x, 6);
    EXPECT_FLOAT_EQ(r.y, 12);
    EXPECT_FLOAT_EQ(r.z, 18);
}

TEST_F(PropertyActionTest, MovesRunningTogetherAddUp) {
    Node* node = makeNode();
    // Two move-tos on different axes and a move-by on z all run at once. The expected end (100,
    // 50, 7) shows each adds its own change rather than the last one overwriting the others.
    run(MoveTo::create(1, Vec2(100, 0)), node);
    run(MoveTo::create(1, Vec2(0, 50)), node);
    run(MoveBy::create(1, Vec3(0, 0, 7)), node);
    frames(4, 0.5f);
    expectState(State::of(node), State().at(100, 50, 7));
    // Once all three have finished, the manager is expected to find no untagged action left on the
    // node.
    EXPECT_EQ(manager()->getActionByTag(Action::INVALID_TAG, node), nullptr);
}

TEST_F(PropertyActionTest, PositionSetDuringAMoveShiftsTheRestOfThePath) {
    Node* node = makeNode();
    run(MoveBy::create(1, Vec3(100, 0, 0)), node);
    frame(0.1f);
    frame(0.5f);
    // Halfway through the 100-unit move-by, the node sits at x = 50.
    expectState(State::of(node), State().at(50, 0, 0));
    // Moving the node by hand adds 30 to y. The next half then adds 50 more to x from the new
    // spot, ending at (100, 30) rather than back on the old line.
    node->setPosition3D(Vec3(50, 30, 0));
    frame(0.5f);
    expectState(State::of(node), State().at(100, 30, 0));
}

TEST_F(PropertyActionTest, FadeAndItsReverseReturnToTheStartOpacity) {
    Node* node = makeNode();
    // The fade-in goes from 40 up to 255, and its reverse then runs back to 40, the value the
    // fade-in started from.
    node->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(1);
    run(Sequence::create(fadeIn, fadeIn->reverse(), nullptr), node);
    frame(0.1f);
    frame(1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    frame(0.5f);
    EXPECT_EQ(node->getOpacity(), 147);  // 255 - 215 / 2, truncated
    frame(0.5f);
    EXPECT_EQ(node->getOpacity(), 40);
}

struct ReverseCase {
    const char* name;
    std::function<ActionInterval*()> make;
    bool hasReverse;
};

const ReverseCase kReverseCases[] = {
    {"rotate-to", [] { return RotateTo::create(1, 90); }, false},
    {"move-to", [] { return MoveTo::create(1, Vec2(1, 1)); }, false},
    {"scale-to", [] { return ScaleTo::create(1, 2); }, false},
    {"fade-to", [] { return FadeTo::create(1, 9); }, false},
    {"tint-to", [] { return TintTo::create(1, 1, 2, 3); }, false},
    {"rotate-by", [] { return RotateBy::create(1, 30, 40); }, true},
    {"3D rotate-by", [] { return RotateBy::create(1, Vec3(5, 6, 7)); }, true},
    {"move-by", [] { return MoveBy::create(1, Vec3(3, 4, 5)); }, true},
};

// A reverse run after its action brings the node back where it started.
TEST_F(PropertyActionTest, ReversesUndoOrAreNull) {
    for (const ReverseCase& c : kReverseCases) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        ActionInterval* reversed = action->reverse();
        // Only the by-actions in the table have a reverse; the to-actions return null and the row
        // stops there.
        ASSERT_EQ(reversed != nullptr, c.hasReverse);
        if (!reversed) continue;
        Node* node = makeNode();
        // A non-default start position and rotation, so a reverse that merely returned to defaults
        // would fail.
        State().at(1, 2, 3).turned(10).applyTo(node);
        const State before = State::of(node);
        const Vec3 rotation3DBefore = node->getRotation3D();
        run(Sequence::create(action, reversed, nullptr), node);
        frames(4, 1.0f);
        expectState(State::of(node), before);
        // Rotation3D is compared too, because the 3D rotate-by row drives it instead of the skew
        // angles held in State.
        const Vec3 rotation3D = node->getRotation3D();
        EXPECT_NEAR(rotation3D.x, rotation3DBefore.x, 1e-4f);
        EXPECT_NEAR(rotation3D.y, rotation3DBefore.y, 1e-4f);
        EXPECT_NEAR(rotation3D.z, rotation3DBefore.z, 1e-4f);
    }
}

TEST_F(PropertyActionTest, FadeInAndOutReverseIntoEachOther) {
    // typeid on the dereferenced result gives its dynamic type, so each reverse must really be the
    // opposite class; the reverse must also keep the original's duration.
    EXPECT_EQ(std::type_index(typeid(*FadeIn::create(1)->reverse())), std::type_index(typeid(FadeOut)));
    EXPECT_EQ(std::type_index(typeid(*FadeOut::create(1)->reverse())), std::type_index(typeid(FadeIn)));
    EXPECT_FLOAT_EQ(FadeOut::create(2)->reverse()->getDuration(), 2);
}

// A linked reverse run on its own: it ends where its fade began when that
// fade has run, and at the plain end value when it has not; it stays valid
// after the fade it came from has been dropped everywhere else.
TEST_F(PropertyActionTest, LinkedFadeRunsWithoutTheFadeItCameFrom) {
    // The fade-in's reverse is linked to it, while neverLinkedRun reverses a fade-out that never
    // runs.
    FadeIn* fadeIn = FadeIn::create(1);
    FadeTo* fadeOut = fadeIn->reverse();
    FadeTo* neverLinkedRun = FadeOut::create(1)->reverse();
    // Both reverses are retained so they survive clearPool, and they are released at the end.
    fadeOut->retain();
    neverLinkedRun->retain();

    Node* a = makeNode();
    a->setOpacity(40);
    run(fadeIn, a);
    clearPool();  // only the manager and the link hold the fade-in now
    frames(3, 1.0f);
    EXPECT_EQ(a->getOpacity(), 255);

    Node* b = makeNode();
    run(fadeOut, b);
    frames(3, 1.0f);
    // Node b starts at the default opacity, yet the linked reverse ends at 40, where the fade-in
    // began on node a.
    EXPECT_EQ(b->getOpacity(), 40);

    Node* c = makeNode();
    c->setOpacity(10);
    run(neverLinkedRun, c);
    frames(3, 1.0f);
    // With no run fade to take a start from, the reverse of a fade-out ends at the plain end value
    // 255.
    EXPECT_EQ(c->getOpacity(), 255);

    fadeOut->release();
    neverLinkedRun->release();
}

}  // namespace
}  // namespace test
}  // namespace tessel
