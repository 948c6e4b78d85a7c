/*
 * Tests how a node's position, anchor, scale, rotation, rotation skew, skew and additional
 * transform become matrices, bounding boxes and converted points. composedNodeToParent is a
 * full-product reference, including rotation skew and skew, that the node's own matrix must match
 * byte for byte. Other tests follow the visit: draw order by z, hidden subtrees, caching of the
 * model-view under the transform flags, normalized positions resolved against the parent's size,
 * and the no-argument visit that reads the director's model-view stack. ProbeNode records "draw:"
 * entries in the fixture's events list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scene_fixture.h"
#include "tessel/core/director.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;
using NodeTransformTest = SceneTest;

// Each field is compared within 1e-4.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-4f);
    EXPECT_NEAR(r.origin.y, y, 1e-4f);
    EXPECT_NEAR(r.size.width, w, 1e-4f);
    EXPECT_NEAR(r.size.height, h, 1e-4f);
}

// The default tolerance of 1e-3 absorbs the float error of trigonometric results.
void expectPoint(const Vec2& p, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

TEST_F(NodeTransformTest, BoundingBoxFollowsAnchorPositionScaleAndIgnoreAnchor) {
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(Size(100, 50));
    node->setPosition(200, 100);
    // The center anchor of a 100×50 node is (50, 25) points, so the box starts at 200 - 50 = 150
    // and 100 - 25 = 75.
    expectRect(node->getBoundingBox(), 150, 75, 100, 50);

    node->setScale(2.0f);
    // Scale 2 doubles both the size and the anchor offset: the box starts at 200 - 100 = 100 and
    // 100 - 50 = 50, and is 200×100.
    expectRect(node->getBoundingBox(), 100, 50, 200, 100);
    node->setScale(1.0f);

    // The lower-left corner sits at the position.
    node->setIgnoreAnchorPointForPosition(true);
    expectRect(node->getBoundingBox(), 200, 100, 100, 50);
    // Both getters give the same origin for this unrotated node.
    EXPECT_EQ(node->getBoundingRect().origin.x, node->getBoundingBox().origin.x);
}

TEST_F(NodeTransformTest, SettersOnlyMarkAndMatricesRebuildLazily) {
    Node* node = Node::create();
    node->setScale(2.0f);
    node->setScaleZ(1.0f);
    // The uniform setter sets X and Y alike.
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 2.0f);
    EXPECT_EQ(node->getScale(), 2.0f);

    node->setPosition(10, 20);
    const Mat4& m = node->getNodeToParentTransform();
    // Column-major layout: m[0] is the x scale, m[10] the z scale, and m[12], m[13], m[14] the
    // translation.
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
    EXPECT_FLOAT_EQ(m.m[12], 10.0f);
    EXPECT_FLOAT_EQ(m.m[13], 20.0f);

    node->setPositionX(30);
    // A change to the x position alone is enough to rebuild the matrix.
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 30.0f);
    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 3.0f);
    EXPECT_FLOAT_EQ(node->getPositionZ(), 3.0f);

    // A matrix set from outside is kept until something changes.
    Mat4 fixed;
    fixed.m[12] = 99.0f;
    node->setNodeToParentTransform(fixed);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 99.0f);
}

TEST_F(NodeTransformTest, RotationIsClockwiseAndRotationSkewUsesTheMatrix) {
    Node* node = Node::create();
    node->setRotation(30.0f);
    // A plain rotation is stored as equal rotation skews on both axes.
    EXPECT_EQ(node->getRotationSkewX(), 30.0f);
    EXPECT_EQ(node->getRotationSkewY(), 30.0f);
    Quaternion q = node->getRotationQuat();
    // -30 degrees about z.
    EXPECT_NEAR(q.z, -std::sin(15.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(15.0f * 3.14159265f / 180.0f), 1e-6f);
    // The point (10, 0) goes to (8.66, -5), which is clockwise.
    expectPoint(node->convertToWorldSpace(Vec2(10, 0)), 10 * std::cos(0.5235988f),
                -10 * std::sin(0.5235988f));

    Node* skewed = Node::create();
    skewed->setRotationSkewX(30.0f);
    // The quaternion stays unturned; rotation skew only reshapes the matrix.
    EXPECT_EQ(skewed->getRotationQuat().z, 0.0f);
    // Only the y axis turns (clockwise); the x axis stays.
    expectPoint(skewed->convertToWorldSpace(Vec2(10, 0)), 10, 0);
    // With the x axis fixed, (0, 10) goes to (10 sin 30°, 10 cos 30°) = (5, 8.66).
    expectPoint(skewed->convertToWorldSpace(Vec2(0, 10)), 10 * std::sin(0.5235988f),
                10 * std::cos(0.5235988f));

    // Angles derived back from a quaternion.
    Node* fromQuat = Node::create();
    // The quaternion holds -30 degrees about z, yet getRotation reports +30, the clockwise angle
    // that was set.
    fromQuat->setRotationQuat(q);
    EXPECT_NEAR(fromQuat->getRotation(), 30.0f, 1e-3f);
    EXPECT_NEAR(fromQuat->getRotation3D().x, 0.0f, 1e-5f);
}

// The node-to-parent matrix as the full product translation * rotation *
// anchor, scaled, skewed and extended, from the node's getters.
Mat4 composedNodeToParent(const Node& node) {
    // π/180.
    const float degToRad = 0.017453292f;
    const Vec2& point = node.getAnchorPointInPoints();
    float x = node.getPosition().x;
    float y = node.getPosition().y;
    if (node.isIgnoreAnchorPointForPosition()) {
        x += point.x;
        y += point.y;
    }
    // With a skew, the anchor is applied after the skew instead of in the translation.
    const bool skewed = node.getSkewX() != 0.0f || node.getSkewY() != 0.0f;
    const Vec2 anchor(point.x * node.getScaleX(), point.y * node.getScaleY());
    const bool anchorIsZero = point.x == 0.0f && point.y == 0.0f;
    // The anchor is subtracted only when there is no skew and the anchor is not zero; a zero
    // anchor keeps the position's exact bits.
    if (!skewed && !anchorIsZero) {
        x -= anchor.x;
        y -= anchor.y;
    }
    Mat4 translation;
    Mat4::createTranslation(x + anchor.x, y + anchor.y, node.getPositionZ(), &translation);
    Mat4 rotation;
    Mat4::createRotation(node.getRotationQuat(), &rotation);
    // Equal rotation skews are already in the quaternion; the extra 2×2 step is applied only when
    // they differ.
    if (node.getRotationSkewX() != node.getRotationSkewY()) {
        const float radX = node.getRotationSkewX() * degToRad;
        const float radY = node.getRotationSkewY() * degToRad;
        // sx and sy use the negated angle, which makes the turn clockwise.
        const float cx = std::cos(radX), sx = std::sin(-radX);
        const float cy = std::cos(radY), sy = std::sin(-radY);
        float* m = rotation.m;
        // The old values are copied first, because each new element reads elements that are also
        // being overwritten.
        const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        // Row 0 becomes cy·row0 - sx·row1 and row 1 becomes sy·row0 + cx·row1. For a rotation skew
        // X of 30 on the identity, m[4] = 0.5 and m[5] = 0.866 while column 0 stays (1, 0), which
        // matches the (5, 8.66) point above.
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }
    Mat4 anchorBack;
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &anchorBack);
    // Multiplied right to left, as in the plain reference: anchor shift, then rotation, then
    // translation.
    Mat4 result = translation * rotation * anchorBack;
    float* m = result.m;
    const float scales[3] = {node.getScaleX(), node.getScaleY(), node.getScaleZ()};
    for (int axis = 0; axis < 3; ++axis) {
        if (scales[axis] == 1.0f) continue;
        for (int row = 0; row < 3; ++row) m[axis * 4 + row] *= scales[axis];
    }
    if (skewed) {
        Mat4 skew;
        // A shear matrix: element 1 takes tan(skewY) and element 4 takes tan(skewX).
        skew.m[1] = std::tan(node.getSkewY() * degToRad);
        skew.m[4] = std::tan(node.getSkewX() * degToRad);
        // Skewed on the right, so the skew applies to points before rotation and scale; m still
        // points into result, so it now reads the skewed values.
        result = result * skew;
        if (!anchorIsZero) {
            // Shifts by the final linear part applied to the anchor point. For a 10×10 node with
            // skew X 45 and a center anchor, m[12] = 0 - (5 + 5) = -10 and m[13] = -5, which moves
            // the anchor (5, 5) to the origin.
            m[12] += -(m[0] * point.x + m[4] * point.y);
            m[13] += -(m[1] * point.x + m[5] * point.y);
        }
    }
    return result;
}

// Unrotated nodes take a shorter way to their matrix: it must give the bits
// of the full product, signed zeros included (a -0 position, a rotation set
// back to 0, which leaves -0 in the quaternion, negative and zero scales),
// and nodes that rotate must still take the full product.
TEST_F(NodeTransformTest, UnrotatedMatrixHasTheBitsOfTheFullProduct) {
    // 5 × 3 × 3 × 3 × 4 × 2 × 2 × 4 = 8640 cases, all freed by the single clearPool at the end.
    const Vec2 positions[] = {Vec2(0, 0), Vec2(-0.0f, -0.0f), Vec2(123.5f, -7.25f), Vec2(1e7f, 3.1f),
                              Vec2(INFINITY, 0)};
    const float depths[] = {0.0f, -0.0f, 2.5f};
    const Vec2 anchors[] = {Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(1, -0.25f)};
    const Size sizes[] = {Size(0, 0), Size(16, 16), Size(10.3f, 3)};
    const Vec3 scales[] = {Vec3(1, 1, 1), Vec3(2, -3, 1), Vec3(-1, 1, 0.5f), Vec3(0, 1, 1)};
    const Vec2 skews[] = {Vec2(0, 0), Vec2(20, -10)};
    enum Turn { NEVER, BACK_TO_ZERO, SKEW_BACK, TURNED };
    int compared = 0;
    for (const Vec2& position : positions) {
        for (float depth : depths) {
            for (const Vec2& anchorPoint : anchors) {
                for (const Size& size : sizes) {
                    for (const Vec3& scale : scales) {
                        for (const Vec2& skew : skews) {
                            for (int ignore = 0; ignore < 2; ++ignore) {
                                for (Turn turn : {NEVER, BACK_TO_ZERO, SKEW_BACK, TURNED}) {
                                    Node* node = Node::create();
                                    node->setContentSize(size);
                                    node->setAnchorPoint(anchorPoint);
                                    // By way of 1: setters ignore a -0 that equals the +0 held.
                                    node->setPosition(1, 1);
                                    node->setPosition(position);
                                    node->setPositionZ(1);
                                    node->setPositionZ(depth);
                                    node->setScaleX(scale.x);
                                    node->setScaleY(scale.y);
                                    // A z scale of 0.5 and an x scale of 0 are among the cases the
                                    // shorter way must still match.
                                    node->setScaleZ(scale.z);
                                    // The skews are set directly; their (20, -10) case sends the
                                    // reference through the shear branch.
                                    node->setSkewX(skew.x);
                                    node->setSkewY(skew.y);
                                    node->setIgnoreAnchorPointForPosition(ignore != 0);
                                    if (turn == BACK_TO_ZERO) {
                                        node->setRotation(90);
                                        node->setRotation(0);
                                    } else if (turn == SKEW_BACK) {
                                        node->setRotationSkewX(30);
                                        node->setRotationSkewX(0);
                                    } else if (turn == TURNED) {
                                        // A real turn, which must still take the full product.
                                        node->setRotation(-45);
                                    }
                                    const Mat4 expected = composedNodeToParent(*node);
                                    const Mat4& actual = node->getNodeToParentTransform();
                                    ASSERT_EQ(std::memcmp(actual.m, expected.m, sizeof(expected.m)), 0)
                                        << "case " << compared;
                                    ++compared;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    clearPool();
}

TEST_F(NodeTransformTest, SkewShearsAroundTheAnchor) {
    Node* node = Node::create();
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setSkewX(45.0f);
    // x' = x + tan(45) * y, about the anchor (5, 5) placed at the origin.
    expectPoint(node->convertToWorldSpace(Vec2(5, 5)), 0, 0);
    // (5, 10) lies 5 above the anchor, so tan 45° moves it 5 to the right.
    expectPoint(node->convertToWorldSpace(Vec2(5, 10)), 5, 5);
}

TEST_F(NodeTransformTest, ConversionsBetweenSpacesAreInverses) {
    Node* parent = Node::create();
    // The parent scales by 2 and sits at (100, 50), so the world point passes through two
    // transforms.
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    Node* child = Node::create();
    child->setPosition(10, 10);
    child->setRotation(90.0f);
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setContentSize(Size(4, 2));
    parent->addChild(child);

    Vec2 world = child->convertToWorldSpace(Vec2(3, 1));
    // Going to world space and back must return the original local point.
    expectPoint(child->convertToNodeSpace(world), 3, 1);
    // Matrix and affine paths agree.
    AffineTransform affine = child->getNodeToWorldAffineTransform();
    Mat4 m = child->getNodeToWorldTransform();
    // The affine a, c, tx and ty sit at matrix elements 0, 4, 12 and 13.
    EXPECT_NEAR(affine.a, m.m[0], 1e-5f);
    EXPECT_NEAR(affine.c, m.m[4], 1e-5f);
    EXPECT_NEAR(affine.tx, m.m[12], 1e-4f);
    EXPECT_NEAR(affine.ty, m.m[13], 1e-4f);
    AffineTransform inverse = child->getWorldToNodeAffineTransform();
    Vec2 back = PointApplyAffineTransform(world, inverse);
    expectPoint(back, 3, 1);
    Vec2 local = PointApplyAffineTransform(Vec2(3, 1), child->getParentToNodeAffineTransform());
    // Parent-to-node followed by node-to-parent must also be the identity on points.
    Vec2 there = PointApplyAffineTransform(local, child->getNodeToParentAffineTransform());
    expectPoint(there, 3, 1);
    // The anchor-relative form adds the anchor in points.
    expectPoint(child->convertAnchorRelativeToWorldSpace(Vec2(1, 0)),
                child->convertToWorldSpace(Vec2(3, 1)).x, child->convertToWorldSpace(Vec2(3, 1)).y);
}

TEST_F(NodeTransformTest, VisitDrawsNegativeChildrenThenNodeThenTheRest) {
    ProbeNode* parent = ProbeNode::create("parent");
    parent->addChild(ProbeNode::create("z1"), 1);
    parent->addChild(ProbeNode::create("z0"), 0);
    parent->addChild(ProbeNode::create("zm1"), -1);
    ProbeNode* hidden = ProbeNode::create("hidden");
    hidden->addChild(ProbeNode::create("under-hidden"));
    hidden->setVisible(false);
    parent->addChild(hidden, 2);

    parent->visit(director->getRenderer(), Mat4(), 0);
    // Neither the hidden node nor its child appears: an invisible node is skipped along with its
    // subtree.
    EXPECT_THAT(events, ElementsAre("draw:zm1", "draw:parent", "draw:z0", "draw:z1"));
}

TEST_F(NodeTransformTest, ModelViewIsRecomputedOnlyWhenSomethingChanged) {
    ProbeNode* parent = ProbeNode::create("parent");
    ProbeNode* child = ProbeNode::create("child");
    parent->addChild(child);
    child->setPosition(5, 0);
    Mat4 root;
    root.m[12] = 100.0f;

    parent->visit(director->getRenderer(), root, 0);
    // The root's translation of 100 plus the child's 5.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 105.0f);
    EXPECT_EQ(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY, Node::FLAGS_TRANSFORM_DIRTY);

    // Clean: the flags carry nothing and the cached model-view stays, even
    // under a different parent transform.
    root.m[12] = 200.0f;
    parent->visit(director->getRenderer(), root, 0);
    // Nothing changed, so no dirty bit reaches the child and its cached 105 stays, even though the
    // root now translates by 200.
    EXPECT_EQ(child->lastFlags & Node::FLAGS_DIRTY_MASK, 0u);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 105.0f);

    // Hiding and showing again forces the recomputation.
    child->setVisible(false);
    // Off and back on with no visit in between, yet the next visit still recomputes.
    child->setVisible(true);
    parent->visit(director->getRenderer(), root, 0);
    EXPECT_EQ(child->lastFlags & Node::FLAGS_TRANSFORM_DIRTY, Node::FLAGS_TRANSFORM_DIRTY);

    // A parent's change reaches the children through the flags.
    parent->setPosition(1, 0);
    parent->visit(director->getRenderer(), root, 0);
    // 200 from the new root, 1 from the parent and 5 from the child: 206.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 206.0f);
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentSizeAtTheVisit) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // Still 0, because the normalized value has not been turned into a position yet.
    EXPECT_EQ(child->getPosition().x, 0.0f);  // derived at the next visit

    parent->visit(director->getRenderer(), Mat4(), 0);
    // Half of 200×100 is (100, 50).
    expectPoint(child->getPosition(), 100, 50);

    parent->setContentSize(Size(400, 300));
    parent->visit(director->getRenderer(), Mat4(), 0);
    expectPoint(child->getPosition(), 200, 150);
    // Under an identity parent, the model-view translation equals the derived position x of 200.
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 200.0f);

    // A plain position ends the normalized placement.
    child->setPosition(7, 7);
    parent->setContentSize(Size(10, 10));
    parent->visit(director->getRenderer(), Mat4(), 0);
    expectPoint(child->getPosition(), 7, 7);
}

TEST_F(NodeTransformTest, AdditionalTransformAppliesLast) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    Mat4 shift;
    shift.m[13] = 5.0f;
    node->setAdditionalTransform(&shift);
    // The shift of 5 in y lands on top of the position (10, 0).
    expectPoint(node->convertToWorldSpace(Vec2(0, 0)), 10, 5);
    node->setAdditionalTransform(nullptr);
    // Clearing with nullptr removes the shift.
    expectPoint(node->convertToWorldSpace(Vec2(0, 0)), 10, 0);
}

TEST_F(NodeTransformTest, NoArgumentVisitUsesTheDirectorsModelView) {
    ProbeNode* node = ProbeNode::create("n");
    node->setPosition(3, 4);
    Mat4 top = director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    node->visit();
    EXPECT_THAT(events, ElementsAre("draw:n"));
    // The top of the model-view stack serves as the parent, so x is that translation plus 3.
    EXPECT_FLOAT_EQ(node->getModelViewTransform().m[12], top.m[12] + 3.0f);
    // The visit leaves the stack as it found it.
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), top);
}

}  // namespace
}  // namespace test
}  // namespace tessel
