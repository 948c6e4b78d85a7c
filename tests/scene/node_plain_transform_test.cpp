/*
 * Checks, byte for byte with memcmp, that the node-to-parent matrix a node builds and the
 * model-view its visit writes match a reference built from full Mat4 products. The grids include
 * signed zeros, denormals, near-maximum, infinite and NaN values. productNodeToParent is the
 * reference, and it reads every input back through the node's getters. setUp places each table
 * value after a different one, so every setter sees a change. Other tests turn a node and set it
 * back, and feed the visit a matrix given from outside or computed by a subclass. clearPool frees
 * the created nodes batch by batch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "scene_fixture.h"
#include "tessel/core/director.h"

namespace tessel {
namespace test {
namespace {

using NodePlainTransformTest = SceneTest;

// The comparisons are by bytes, so a NaN case passes only when both sides produce the same NaN
// bits; an operator== check would fail on any NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Below the smallest normal float (about 1.18e-38), so this is a denormal; the negated form gives
// a negative denormal.
constexpr float kDenormal = 1e-40f;

// The node-to-parent matrix of a node without skew or rotational skew, the
// long way: translation * rotation * anchor as full products, then scaled.
Mat4 productNodeToParent(const Node& node) {
    const Vec2& point = node.getAnchorPointInPoints();
    float x = node.getPosition().x;
    float y = node.getPosition().y;
    // With the anchor ignored, the position names the lower-left corner, so the anchor in points
    // is added: a position of (10, 0) with an anchor of (8, 8) points gives x = 18, y = 8.
    if (node.isIgnoreAnchorPointForPosition()) {
        x += point.x;
        y += point.y;
    }
    // The anchor offset is scaled because the scale is applied to the whole product afterwards:
    // anchor (8, 8) points at scale (2, -3) becomes (16, -24).
    const Vec2 anchor(point.x * node.getScaleX(), point.y * node.getScaleY());
    // For a zero anchor, x - a + a is not done at all, so the position keeps its exact bits; with
    // a -0 anchor component, -0 + 0 would otherwise turn a -0 position into +0.
    if (!(point.x == 0.0f && point.y == 0.0f)) {
        x -= anchor.x;
        y -= anchor.y;
    }
    Mat4 translation;
    // Adding the anchor back here cancels the subtraction above in exact arithmetic, but not
    // always in float rounding, which is why the reference reproduces both steps.
    Mat4::createTranslation(x + anchor.x, y + anchor.y, node.getPositionZ(), &translation);
    Mat4 rotation;
    Mat4::createRotation(node.getRotationQuat(), &rotation);
    Mat4 anchorBack;
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &anchorBack);
    // Read right to left: a point is first shifted by minus the anchor, then rotated, then
    // translated.
    Mat4 result = translation * rotation * anchorBack;
    // Each scale multiplies the first three elements of one column: scaleX goes into m[0..2],
    // scaleY into m[4..6] and scaleZ into m[8..10]. For example, scale (2, -3, 1) doubles m[0..2],
    // multiplies m[4..6] by -3 and leaves column 2 alone.
    const float scales[3] = {node.getScaleX(), node.getScaleY(), node.getScaleZ()};
    for (int axis = 0; axis < 3; ++axis) {
        // A scale of exactly 1 leaves its column untouched instead of multiplying by 1.
        if (scales[axis] == 1.0f) continue;
        for (int row = 0; row < 3; ++row) result.m[axis * 4 + row] *= scales[axis];
    }
    return result;
}

// Values are set by way of another value: setters ignore one equal to what
// is held, which would keep a +0 where the table asks for -0.
void setUp(Node* node, const Vec2& position, float depth, const Vec2& anchor, const Size& size, const Vec2& scale,
           bool ignoreAnchor) {
    // Content size and anchor go first, so the anchor in points is derived from the final size.
    node->setContentSize(size);
    node->setAnchorPoint(anchor);
    node->setPosition(7, 7);
    node->setPosition(position);
    node->setPositionZ(7);
    node->setPositionZ(depth);
    // X and Y are set separately so they can differ; the z scale is left as the history branch set
    // it.
    node->setScaleX(7);
    node->setScaleX(scale.x);
    node->setScaleY(7);
    node->setScaleY(scale.y);
    node->setIgnoreAnchorPointForPosition(ignoreAnchor);
}

// Nodes without rotation, skew or an additional transform write their matrix
// directly: bit for bit what the full products give, signed zeros, tiny,
// huge and non-finite values included (those take the general way).
TEST_F(NodePlainTransformTest, PlainNodesGetTheBitsOfTheFullProduct) {
    // The positions cover +0 and -0, a plain pair, denormals, values near the float maximum, an
    // infinity and a NaN.
    const Vec2 positions[] = {Vec2(0, 0),           Vec2(-0.0f, -0.0f),        Vec2(123.5f, -7.25f),
                              Vec2(kDenormal, -kDenormal), Vec2(3e38f, -3e38f), Vec2(INFINITY, 0),
                              Vec2(0, kNaN)};
    const float depths[] = {0.0f, -0.0f, 2.5f, -kDenormal, 3e38f};
    const Vec2 anchors[] = {Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(1, -0.25f)};
    const Size sizes[] = {Size(0, 0), Size(16, 16), Size(3e38f, 10.3f)};
    // The scales cover 1, negative, signed-zero, denormal, huge, infinite and NaN values, so
    // products can overflow or give NaN.
    const Vec2 scales[] = {Vec2(1, 1),        Vec2(2, -3),          Vec2(-0.0f, 0.0f), Vec2(-1, 1),
                           Vec2(kDenormal, 5), Vec2(3e38f, -3e38f), Vec2(INFINITY, 1), Vec2(1, kNaN),
                           Vec2(-INFINITY, -2)};
    // How the node came to be plain: never turned, or turned and set back.
    enum History { UNTOUCHED, ROTATED_BACK, SKEWED_BACK, ROTATION_SKEWED_BACK, SCALED_IN_Z_BACK };
    // compared indexes each case in order, so a failure message pins down the exact combination.
    int compared = 0;
    for (const Vec2& position : positions) {
        for (float depth : depths) {
            for (const Vec2& anchor : anchors) {
                for (const Size& size : sizes) {
                    for (const Vec2& scale : scales) {
                        for (int ignore = 0; ignore < 2; ++ignore) {
                            for (History history :
                                 {UNTOUCHED, ROTATED_BACK, SKEWED_BACK, ROTATION_SKEWED_BACK, SCALED_IN_Z_BACK}) {
                                // Each position and depth pair creates 3 anchors × 3 sizes × 9
                                // scales × 2 flags × 5 histories = 810 nodes, out of 7 × 5 × 810 =
                                // 28350 in all.
                                Node* node = Node::create();
                                if (history == ROTATED_BACK) {
                                    // Turning to 90 and back to 0 runs the rotation code without
                                    // leaving a rotation, so the node must still count as plain.
                                    node->setRotation(90);
                                    node->setRotation(0);
                                } else if (history == SKEWED_BACK) {
                                    // Both skews are set and cleared, each one through its own
                                    // setter.
                                    node->setSkewX(10);
                                    node->setSkewY(-20);
                                    node->setSkewX(0);
                                    node->setSkewY(0);
                                } else if (history == ROTATION_SKEWED_BACK) {
                                    node->setRotationSkewY(30);
                                    node->setRotationSkewY(0);
                                } else if (history == SCALED_IN_Z_BACK) {
                                    // Setting a z scale of 3 and then a uniform scale of 1 takes
                                    // the node through a z-scaled state before it returns to
                                    // plain.
                                    node->setScaleZ(3);
                                    node->setScale(1);
                                }
                                // Runs after the history branch, so the history cannot overwrite
                                // the table values under test.
                                setUp(node, position, depth, anchor, size, scale, ignore != 0);
                                // The reference is built from the values the node actually holds,
                                // after any clamping or conversion its setters do.
                                const Mat4 expected = productNodeToParent(*node);
                                const Mat4& actual = node->getNodeToParentTransform();
                                // memcmp tells -0 from +0 and compares NaN bit patterns, which
                                // EXPECT_FLOAT_EQ would not; ASSERT stops at the first mismatch,
                                // so one failing case does not flood the output with thousands of
                                // messages.
                                ASSERT_EQ(std::memcmp(actual.m, expected.m, sizeof(expected.m)), 0)
                                    << "case " << compared << " position " << position.x << "," << position.y
                                    << " depth " << depth << " scale " << scale.x << "," << scale.y;
                                ++compared;
                            }
                        }
                    }
                }
            }
            // Frees the 810 nodes of this position and depth pair, so the pool does not grow over
            // all 28350 cases.
            clearPool();
        }
    }
}

// A node that rotates, skews, scales in z or carries an additional
// transform takes the general way again, and returns to the short one when
// set back.
TEST_F(NodePlainTransformTest, TurningANodeLeavesAndRejoinsTheShortWay) {
    Node* node = Node::create();
    node->setContentSize(Size(16, 8));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(40, -3);
    node->setScaleX(-2);
    // Copied by value, since the reference returned by the getter would show later rebuilds.
    const Mat4 plain = node->getNodeToParentTransform();

    // An identity matrix with x translation 5; m[12] holds the x translation, as setPosition shows
    // in the other tests.
    const Mat4 shift = [] {
        Mat4 m;
        m.m[12] = 5;
        return m;
    }();
    struct Change {
        const char* name;
        std::function<void(Node*)> turn;
        std::function<void(Node*)> back;
    } const changes[] = {
        {"rotation", [](Node* n) { n->setRotation(30); }, [](Node* n) { n->setRotation(0); }},
        {"rotation skew", [](Node* n) { n->setRotationSkewX(15); }, [](Node* n) { n->setRotationSkewX(0); }},
        {"rotation 3D", [](Node* n) { n->setRotation3D(Vec3(10, 0, 0)); },
         [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); }},
        {"quaternion", [](Node* n) { n->setRotationQuat(Quaternion(0, std::sqrt(0.5f), 0, std::sqrt(0.5f))); },
         [](Node* n) { n->setRotationQuat(Quaternion(0, 0, 0, 1)); }},
        {"skew", [](Node* n) { n->setSkewY(12); }, [](Node* n) { n->setSkewY(0); }},
        {"z scale", [](Node* n) { n->setScaleZ(2); }, [](Node* n) { n->setScaleZ(1); }},
        {"additional", [&shift](Node* n) { n->setAdditionalTransform(&shift); },
         [](Node* n) { n->setAdditionalTransform(nullptr); }},
    };
    // Every change works on the same node, so each back step must restore the exact bits;
    // otherwise every later comparison fails as well.
    for (const Change& change : changes) {
        change.turn(node);
        const Mat4 turned = node->getNodeToParentTransform();
        // A difference in bytes shows that the turn actually changed the matrix, so the back check
        // is not trivially true.
        EXPECT_NE(std::memcmp(turned.m, plain.m, sizeof(plain.m)), 0) << change.name;
        change.back(node);
        const Mat4& back = node->getNodeToParentTransform();
        EXPECT_EQ(std::memcmp(back.m, plain.m, sizeof(plain.m)), 0) << change.name;
    }
    clearPool();
}

// The model-view a visit writes is the parent's times the node's, bit for
// bit as the product gives it, for parents of any kind.
TEST_F(NodePlainTransformTest, VisitWritesTheProductOfParentAndNode) {
    Mat4 rotated;
    // A rotation of 0.3 radians about z, with an x translation of 11.
    Mat4::createRotation(Vec3(0, 0, 1), 0.3f, &rotated);
    rotated.m[12] = 11;
    // An identity matrix with -0 in some off-diagonal elements and in the z translation.
    Mat4 signedZeros;
    signedZeros.m[1] = -0.0f;
    signedZeros.m[2] = -0.0f;
    signedZeros.m[8] = -0.0f;
    signedZeros.m[14] = -0.0f;
    Mat4 infinite;
    infinite.m[12] = INFINITY;
    Mat4 scaled;
    scaled.m[0] = -2;
    scaled.m[5] = kDenormal;
    scaled.m[13] = -7.5f;
    const Mat4 parents[] = {Mat4::IDENTITY, rotated, signedZeros, infinite, scaled};
    const Vec2 scales[] = {Vec2(1, 1), Vec2(-1, 2), Vec2(-0.0f, 3)};
    Renderer* renderer = director->getRenderer();
    int compared = 0;
    for (const Mat4& parent : parents) {
        for (const Vec2& scale : scales) {
            Node* node = Node::create();
            // Position x and depth are -0, reached by way of 7 in setUp.
            setUp(node, Vec2(-0.0f, 12.25f), -0.0f, Vec2(0.5f, 0.5f), Size(16, 16), scale, false);
            // The dirty flag makes the visit compute the model-view from the parent passed in.
            node->visit(renderer, parent, Node::FLAGS_TRANSFORM_DIRTY);
            // The parent is on the left, so the node's own transform is applied to points first.
            const Mat4 expected = parent * productNodeToParent(*node);
            ASSERT_EQ(std::memcmp(node->getModelViewTransform().m, expected.m, sizeof(expected.m)), 0)
                << "case " << compared;
            ++compared;
        }
    }
    clearPool();
}

// A moved plain node's visit goes from its position and scale straight to
// its model-view: bit for bit the parent times the full products, for
// parents with signed zeros, tiny, huge and non-finite elements and nodes
// whose values take the general way. The node-to-parent matrix, left unbuilt
// by the visit, is still right when asked for afterwards.
TEST_F(NodePlainTransformTest, PlainVisitGivesTheBitsOfTheParentTimesTheFullProducts) {
    std::vector<Mat4> parents;
    parents.push_back(Mat4::IDENTITY);
    Mat4 rotated;
    // A rotation of 0.7 radians about a tilted axis, with translation x 11 and y -0.
    Mat4::createRotation(Vec3(0.2f, -0.3f, 1), 0.7f, &rotated);
    rotated.m[12] = 11;
    rotated.m[13] = -0.0f;
    parents.push_back(rotated);
    Mat4 zeros;
    for (float& value : zeros.m) value = -0.0f;
    parents.push_back(zeros);
    Mat4 mixed;
    // Signed zeros mixed with 1.5, a denormal and -1e-38, which is also below the smallest normal
    // float.
    const float mixedValues[16] = {-0.0f, 0.0f,   -0.0f,     0.0f,  1.5f,     -0.0f, kDenormal, -0.0f,
                                   0.0f,  -1e-38f, -0.0f,    -0.0f, -0.0f,    0.0f,  -0.0f,     1.0f};
    std::memcpy(mixed.m, mixedValues, sizeof(mixed.m));
    parents.push_back(mixed);
    Mat4 huge;
    huge.m[0] = 3e38f;
    huge.m[5] = -3e38f;
    huge.m[12] = 3e38f;
    huge.m[14] = -0.0f;
    parents.push_back(huge);
    // Three special values in six elements each give 18 parents, 23 with the five above; there are
    // 23 × 7 × 4 × 2 × 3 × 8 × 2 = 61824 cases in all.
    for (float special : {INFINITY, -INFINITY, kNaN}) {
        for (int element : {0, 1, 4, 10, 12, 15}) {
            Mat4 parent;
            parent.m[element] = special;
            parents.push_back(parent);
        }
    }
    const Vec2 positions[] = {Vec2(0, 0), Vec2(-0.0f, -0.0f), Vec2(123.5f, -7.25f), Vec2(kDenormal, -kDenormal),
                              Vec2(3e38f, -3e38f), Vec2(-INFINITY, 0), Vec2(kNaN, 1)};
    const float depths[] = {0.0f, -0.0f, -kDenormal, 2.5f};
    const Vec2 anchors[] = {Vec2(0, 0), Vec2(0.5f, 0.5f)};
    const Size sizes[] = {Size(0, 0), Size(16, 16), Size(3e38f, 10.3f)};
    const Vec2 scales[] = {Vec2(1, 1),        Vec2(2, -3),         Vec2(-0.0f, 0.0f), Vec2(-1, -0.0f),
                           Vec2(kDenormal, 5), Vec2(3e38f, -3e38f), Vec2(INFINITY, 1), Vec2(1, kNaN)};
    Renderer* renderer = director->getRenderer();
    int compared = 0;
    for (const Mat4& parent : parents) {
        for (const Vec2& position : positions) {
            for (float depth : depths) {
                for (const Vec2& anchor : anchors) {
                    for (const Size& size : sizes) {
                        for (const Vec2& scale : scales) {
                            for (int ignore = 0; ignore < 2; ++ignore) {
                                Node* node = Node::create();
                                setUp(node, position, depth, anchor, size, scale, ignore != 0);
                                // The flags are 0, so only the node's own changes from setUp can
                                // make the visit compute its model-view.
                                node->visit(renderer, parent, 0);
                                const Mat4 local = productNodeToParent(*node);
                                Mat4 expected;
                                // Same product as parent * local, written into a separate matrix.
                                Mat4::multiply(parent, local, &expected);
                                ASSERT_EQ(std::memcmp(node->getModelViewTransform().m, expected.m,
                                                      sizeof(expected.m)),
                                          0)
                                    << "case " << compared << " position " << position.x << "," << position.y
                                    << " depth " << depth << " scale " << scale.x << "," << scale.y;
                                // Asked for only after the visit, so the matrix must be built on
                                // demand from the same values and give the reference bits.
                                ASSERT_EQ(std::memcmp(node->getNodeToParentTransform().m, local.m, sizeof(local.m)),
                                          0)
                                    << "case " << compared;
                                ++compared;
                            }
                        }
                    }
                }
            }
            // Frees the 384 nodes made for this parent and position.
            clearPool();
        }
    }
}

// A node-to-parent matrix set from outside, or computed by a class of its
// own, is the one the visit multiplies; a move afterwards rebuilds it from
// the position again.
TEST_F(NodePlainTransformTest, VisitUsesAGivenOrOverriddenNodeToParentMatrix) {
    Mat4 parent;
    parent.m[0] = 2;
    parent.m[13] = -5;
    Mat4 given;
    Mat4::createRotation(Vec3(0, 0, 1), 0.4f, &given);
    given.m[12] = 9;
    Renderer* renderer = director->getRenderer();

    Node* node = Node::create();
    node->setPosition(3, 4);
    // Set after the move, so the given matrix replaces the one derived from position (3, 4).
    node->setNodeToParentTransform(given);
    node->visit(renderer, parent, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(std::memcmp(node->getModelViewTransform().m, (parent * given).m, sizeof(Mat4)), 0);
    // A later move must win over the given matrix, even though the next visit passes no dirty
    // flags.
    node->setPosition(6, 8);
    node->visit(renderer, parent, 0);
    EXPECT_EQ(std::memcmp(node->getModelViewTransform().m, (parent * productNodeToParent(*node)).m, sizeof(Mat4)),
              0);

    class OwnMatrixNode : public Node {
    public:
        explicit OwnMatrixNode(const Mat4& matrix) : _matrix(matrix) {}
        // Always returns the fixed matrix, whatever the position.
        const Mat4& getNodeToParentTransform() const override { return _matrix; }

    private:
        Mat4 _matrix;
    };
    // Built with new, so init is called by hand and autorelease hands the node to the pool for
    // clearPool to free.
    auto* own = new OwnMatrixNode(given);
    ASSERT_TRUE(own->init());
    own->autorelease();
    // The position is ignored by the override, so the model-view is still parent * given.
    own->setPosition(1, 2);
    own->visit(renderer, parent, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(std::memcmp(own->getModelViewTransform().m, (parent * given).m, sizeof(Mat4)), 0);
    clearPool();
}

}  // namespace
}  // namespace test
}  // namespace tessel
