// Node geometry: setters that only raise dirty flags, the lazily rebuilt
// node-to-parent matrix and its derivatives, point conversions and the
// per-frame visit.
#include <cassert>
#include <cmath>

#include "tessel/core/director.h"
#include "tessel/math/mat4_product.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/node.h"
#include "tessel/scene/node_prefetch.h"

namespace tessel {

namespace {
// Single precision on purpose: transforms must match across builds.
constexpr float kDegToRad = 0.017453292f;
// Converts the quaternion's Euler angles back to degrees in updateRotation3D, as kDegToRad
// converts the other way.
constexpr float kRadToDeg = 57.29578f;
// Children are prefetched this far ahead of the one being visited.
constexpr std::size_t kPrefetchChildrenAhead = 8;
// What a subclass typically reads and writes per frame past the node's end
// (a sprite's flags, texture and command).
constexpr std::size_t kSubclassFrameBytes = 192;

// What isSeenByVisitingCamera answers, inline for the visit.
inline bool isSeenBy(const Camera* camera, unsigned short cameraMask) {
    // With no visiting camera everything counts as seen; otherwise the node is seen when its mask
    // shares a bit with the camera's flag. For example, flag 2 with mask 3 gives 2 and is seen,
    // while mask 1 gives 0 and is skipped.
    return !camera || (camera->getCameraFlag() & cameraMask) != 0;
}
}  // namespace

// Scale

void Node::setScaleX(float scaleX) {
    // An unchanged value returns before marking, so setting the same scale every frame costs no
    // rebuild. The matrix itself waits for getNodeToParentTransform.
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
}

// Unlike the x and y scales, the z scale is one of computePlain2D's terms.
void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
    // Keeps the cached _plain2D equal to computePlain2D(), which getNodeToParentTransform and
    // updateTransformFlags assert. The x and y setters skip this because those scales do not
    // decide plainness.
    updatePlain2D();
}

// Returns early only when all three scales already match.
void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    updatePlain2D();
}

// Leaves z untouched, and with it _plain2D, so there is no updatePlain2D here.
void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// Position

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

// Either pointer may be null to skip that coordinate.
void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

// Goes through the two-value setPosition with the other coordinate unchanged.
void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    _positionZ = positionZ;
    markTransformDirty();
}

// Each part goes through its own setter, so an unchanged part returns early on its own.
void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

// Only the fraction is stored here. updateTransformFlags turns it into _position on the next
// visit: (0.5, 0.25) in a 200 x 100 parent gives (100, 25).
void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

// Skew, anchor, size, visibility

void Node::setSkewX(float skewX) {
    // Skew is one of the plainness terms, hence updatePlain2D.
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
    updatePlain2D();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
    updatePlain2D();
}

// The anchor in points follows from the content size: 100 x 40 with anchor (0.5, 0.5) gives (50,
// 20).
void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (_anchorPoint.equals(anchorPoint)) return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints =
        Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

// _contentSizeDirty becomes FLAGS_CONTENT_SIZE_DIRTY on the next visit, which makes children that
// use normalized positions recompute them.
void Node::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) return;
    _contentSize = contentSize;
    _anchorPointInPoints =
        Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // A hidden node's model-view went stale while it was skipped.
    if (_visible) markTransformDirty();
}

// When set, rebuildTransform adds the anchor in points to the position, so the position places the
// node's origin rather than its anchor.
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// Rotation

void Node::setRotation(float rotation) {
    // Both z parts get the same angle, so there is no rotational skew and the quaternion carries
    // the z rotation.
    if (_rotationZ_X == rotation) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    updateRotationQuat();
    updatePlain2D();
}

// Setting only one z part can make the parts differ. Then updateRotationQuat drops z and
// translateRotateAnchor applies the skew instead.
void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    _rotationZ_X = rotationX;
    markTransformDirty();
    updateRotationQuat();
    updatePlain2D();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
    updateRotationQuat();
    updatePlain2D();
}

// The early return compares only _rotationZ_X for z.
void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    updateRotationQuat();
    updatePlain2D();
}

// The quaternion is stored as given, and the Euler fields are derived from it so the angle
// setters' equality checks compare against the current rotation.
void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
    updatePlain2D();
}

void Node::updateRotationQuat() {
    // A rotational skew (different z parts) is applied to the matrix
    // directly, so the quaternion then carries no z rotation.
    float halfRadX = _rotationX * 0.5f * kDegToRad;
    float halfRadY = _rotationY * 0.5f * kDegToRad;
    // The z angle enters negated, matching the sin(-rad) terms in translateRotateAnchor. For
    // example, a 90 degree rotation alone gives halfRadZ of -45 degrees, so z = -0.7071 and w =
    // 0.7071.
    float halfRadZ = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * 0.5f * kDegToRad : 0.0f;
    float sx = std::sin(halfRadX), cx = std::cos(halfRadX);
    float sy = std::sin(halfRadY), cy = std::cos(halfRadY);
    float sz = std::sin(halfRadZ), cz = std::cos(halfRadZ);
    // Composes the three half-angle rotations into a single quaternion.
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D() {
    float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    // Reverses updateRotationQuat: x and y come from atan2 and asin.
    _rotationX = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    _rotationY = std::asin(2.0f * (y * w - x * z)) * kRadToDeg;
    // Both z parts get the same value, so setting a quaternion leaves no rotational skew.
    _rotationZ_X = _rotationZ_Y =
        -std::atan(2.0f * (x * y + z * w) / (1.0f - 2.0f * (y * y + z * z))) * kRadToDeg;
}

// Matrices

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    // Passing null only turns the extra matrix off; the last stored one stays but is unused.
    if (additionalTransform) {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
    updatePlain2D();
}

// A matrix set by hand is kept as it is: the cleared dirty flag stops getNodeToParentTransform
// from rebuilding it until a setter marks it again. _transformUpdated makes the next visit raise
// FLAGS_TRANSFORM_DIRTY.
void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
}

// Builds T(x, y, z) * R * T(-anchor), so the rotation pivots on the given anchor point.
Mat4 Node::translateRotateAnchor(float x, float y, float z, const Vec2& anchor) const {
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Mat4 rotation;
    Mat4::createRotation(_rotationQuat, &rotation);

    if (_rotationZ_X != _rotationZ_Y) {
        // Rotational skew: the x and y axes turn by different angles.
        float radX = _rotationZ_X * kDegToRad;
        float radY = _rotationZ_Y * kDegToRad;
        float cx = std::cos(radX), sx = std::sin(-radX);
        float cy = std::cos(radY), sy = std::sin(-radY);
        float* m = rotation.m;
        // The old entries are copied first because each new entry reads two of them.
        float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5], m8 = m[8], m9 = m[9];
        m[0] = cy * m0 - sx * m1;
        m[4] = cy * m4 - sx * m5;
        m[8] = cy * m8 - sx * m9;
        m[1] = sy * m0 + cx * m1;
        m[5] = sy * m4 + cx * m5;
        m[9] = sy * m8 + cx * m9;
    }

    Mat4 anchorBack;
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &anchorBack);
    // Read right to left: move the anchor to the origin, rotate, then translate.
    return translation * rotation * anchorBack;
}

// True only when the z parts are equal and the quaternion is exactly the identity.
bool Node::isUnrotated() const {
    return _rotationZ_X == _rotationZ_Y && _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f &&
           _rotationQuat.z == 0.0f && _rotationQuat.w == 1.0f;
}

// The x and y scales can take any value; a plain node is only scaled and translated.
bool Node::computePlain2D() const {
    return isUnrotated() && _skewX == 0.0f && _skewY == 0.0f && !_useAdditionalTransform && _scaleZ == 1.0f;
}

const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        // Checks that every setter that touches a plainness term kept _plain2D current.
        assert(_plain2D == computePlain2D());
        // The plain write refuses non-finite terms, and those then take the full rebuild.
        if (!_plain2D || !writePlainTransform()) rebuildTransform();
        _transformDirty = false;
    }
    return _transform;
}

inline bool Node::plainTransformTerms(PlainTerms* terms) const {
    // The steps of rebuildTransform for a node without rotation, skew or
    // additional transform, down to their results: with finite scales,
    // 1 * s is s and 0 * s a zero with the sign of s.
    const float sx = _scaleX;
    const float sy = _scaleY;
    const float apx = _anchorPointInPoints.x;
    const float apy = _anchorPointInPoints.y;
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += apx;
        y += apy;
    }
    const float ax = apx * sx;
    const float ay = apy * sy;
    // The zero-anchor test matches rebuildTransform's condition for a node without skew.
    if (!(apx == 0.0f && apy == 0.0f)) {
        x -= ax;
        y -= ay;
    }
    // A non-finite scale makes ax or ay non-finite (0 * inf is NaN), so this
    // also keeps the scales finite.
    if (!std::isfinite(x + ax + y + ay + z)) return false;
    terms->scaleX = sx;
    terms->scaleY = sy;
    // These sums replay rebuildTransform's float steps so both paths give the same bits. For
    // example, position (100, 50), anchor in points (50, 20) and scale 2 give ax = 100 and x = 0,
    // so translateX is 0 and translateY is 10. The anchor (50, 20) then maps to (100, 50).
    terms->translateX = -ax + (0.0f + (x + ax));
    terms->translateY = -ay + (0.0f + (y + ay));
    terms->translateZ = 0.0f + z;
    return true;
}

bool Node::writePlainTransform() const {
    PlainTerms terms;
    if (!plainTransformTerms(&terms)) return false;
    float* m = _transform.m;
    // Identity zeros scaled by a negative scale become -0 in rebuildTransform's column scaling,
    // and these zeros copy that sign. Column 2 stays +0 because a plain node's z scale is 1.
    const float zeroX = std::copysign(0.0f, terms.scaleX);
    const float zeroY = std::copysign(0.0f, terms.scaleY);
    m[0] = terms.scaleX;
    m[1] = zeroX;
    m[2] = zeroX;
    m[3] = 0.0f;
    m[4] = zeroY;
    m[5] = terms.scaleY;
    m[6] = zeroY;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = terms.translateX;
    m[13] = terms.translateY;
    m[14] = terms.translateZ;
    m[15] = 1.0f;
    return true;
}

bool Node::writePlainModelView(const Mat4& parentTransform) {
#if defined(__SSE__)
    PlainTerms terms;
    if (!plainTransformTerms(&terms)) return false;
    // The columns writePlainTransform would store, kept in registers: the
    // product reads them from there instead of from the node's own matrix,
    // which is left to be built when asked for.
    const float zeroX = std::copysign(0.0f, terms.scaleX);
    const float zeroY = std::copysign(0.0f, terms.scaleY);
    Mat4Columns local;
    local.c0 = _mm_setr_ps(terms.scaleX, zeroX, zeroX, 0.0f);
    local.c1 = _mm_setr_ps(zeroY, terms.scaleY, zeroY, 0.0f);
    local.c2 = _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f);
    local.c3 = _mm_setr_ps(terms.translateX, terms.translateY, terms.translateZ, 1.0f);
    // Only the model-view is written. _transform stays stale with its dirty flag still set.
    multiplyColumns(parentTransform, local, &_modelViewTransform);
    return true;
#else
    (void)parentTransform;
    // Without SSE this always refuses, and updateTransformFlags takes the multiply path.
    return false;
#endif
}

inline bool Node::keepsNodeToParentOfNode() const {
#if defined(__GNUC__) && !defined(__clang__)
    // The function the node's class calls for its node-to-parent matrix,
    // against Node's own: a class that computes the matrix its own way must
    // be asked for it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using NodeToParent = const Mat4& (*)(const Node*);
    const auto own = reinterpret_cast<NodeToParent>(&Node::getNodeToParentTransform);
    // Compares the address that the virtual call resolves to for this object with Node's own, so
    // an overriding subclass gets false.
    return reinterpret_cast<NodeToParent>(this->*(&Node::getNodeToParentTransform)) == own;
#pragma GCC diagnostic pop
#else
    return false;
#endif
}

void Node::rebuildTransform() const {
    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    // With skew, the anchor is subtracted later, after the skew product, using the final linear
    // part.
    bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    bool anchorIsZero = _anchorPointInPoints.x == 0.0f && _anchorPointInPoints.y == 0.0f;
    if (!needsSkew && !anchorIsZero) {
        x -= anchor.x;
        y -= anchor.y;
    }

    Mat4 result;
    // Non-finite terms take the general product, so NaN and infinity spread as a full multiply
    // would spread them.
    if (isUnrotated() && std::isfinite(x + anchor.x + y + anchor.y + z)) {
        // Translation * identity rotation * anchor translation, written out:
        // the products' other terms are zeros, which change a sum only by
        // turning a -0 into +0, so the column keeps exactly those +0s.
        const float tx = 0.0f + (x + anchor.x);
        const float ty = 0.0f + (y + anchor.y);
        result.m[12] = -anchor.x + tx;
        result.m[13] = -anchor.y + ty;
        result.m[14] = 0.0f + z;
    } else {
        // Translating by the position plus the scaled anchor and then back by the anchor places
        // the rotation pivot on the anchor.
        result = translateRotateAnchor(x + anchor.x, y + anchor.y, z, anchor);
    }

    float* m = result.m;
    // Scaling the columns after the rotation gives R * S. A scale of exactly 1 is skipped so the
    // entries keep their exact values.
    if (_scaleX != 1.0f) {
        m[0] *= _scaleX;
        m[1] *= _scaleX;
        m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m[4] *= _scaleY;
        m[5] *= _scaleY;
        m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m[8] *= _scaleZ;
        m[9] *= _scaleZ;
        m[10] *= _scaleZ;
    }

    if (needsSkew) {
        Mat4 skew;
        // Tangents of the skew angles: 45 degrees gives 1, so x shifts by one unit per unit of y.
        skew.m[1] = std::tan(_skewY * kDegToRad);
        skew.m[4] = std::tan(_skewX * kDegToRad);
        result = result * skew;
        if (!anchorIsZero) {
            float apx = _anchorPointInPoints.x;
            float apy = _anchorPointInPoints.y;
            // Shifts by the anchor mapped through the skewed and scaled linear part, so the anchor
            // stays on the position.
            m[12] += -(m[0] * apx + m[4] * apy);
            m[13] += -(m[1] * apx + m[5] * apy);
        }
    }

    // Applied last, in the node's own space.
    if (_useAdditionalTransform) result = result * _additionalTransform;

    _transform = result;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineFromMat4(getNodeToParentTransform());
}

const Mat4& Node::getParentToNodeTransform() const {
    // The inverse is cached under its own flag and recomputed only while _inverseDirty is raised.
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineFromMat4(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so the root's matrix ends up leftmost.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p; p = p->_parent) {
        // t is applied first, then the parent's transform.
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

// Unlike the parent-to-node inverse, this one is recomputed on every call.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform) {
    return parentTransform * getNodeToParentTransform();
}

// Points and boxes

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 v;
    // A w of 1 lets the translation apply to the point.
    getWorldToNodeTransform().transformVector(worldPoint.x, worldPoint.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 v;
    getNodeToWorldTransform().transformVector(nodePoint.x, nodePoint.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

Vec2 Node::convertAnchorRelativeToWorldSpace(const Vec2& nodePoint) const {
    // The point is measured from the anchor rather than from the node's origin.
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Rect Node::getBoundingBox() const {
    // The content rectangle goes through the node-to-parent transform, giving a box in parent
    // space.
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// The visit

bool Node::isSeenByVisitingCamera() const { return isSeenBy(Camera::getVisitingCamera(), _cameraMask); }

uint32_t Node::updateTransformFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // Recomputes the position when the parent's size changed this frame or the fraction was just
    // set.
    if (_usingNormalizedPosition && _parent &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& parentSize = _parent->getContentSize();
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    const Camera* camera = Camera::getVisitingCamera();
    // A node the camera does not see passes its parent's flags through and keeps its own flags
    // raised. Its model-view is not updated, so its changes reach a later pass that sees it.
    if (camera && !isSeenBy(camera, _cameraMask)) return parentFlags;

    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    if (flags & FLAGS_DIRTY_MASK) {
        // A moved plain node goes straight from its position and scale to
        // its model-view: its node-to-parent matrix stays unbuilt (and
        // marked so) until asked for, which spares a frame the line it lies on.
        assert(!_transformDirty || _plain2D == computePlain2D());
        // The direct path needs a stale plain matrix, Node's own getNodeToParentTransform, and a
        // successful register write.
        const bool direct =
            _transformDirty && _plain2D && keepsNodeToParentOfNode() && writePlainModelView(parentTransform);
        // Otherwise straight into the member: no matrix copied on the way.
        if (!direct) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    }

    // Cleared only when raised: a node that did not change keeps its first
    // line clean.
    if (_transformUpdated) _transformUpdated = false;
    if (_contentSizeDirty) _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips its whole subtree, children included.
    if (!_visible) return;

    uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    // Pushed so that draw and the children's visits find this node's model-view on the stack.
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    bool seen = isSeenBy(Camera::getVisitingCamera(), _cameraMask);
    if (!_children.empty()) {
        sortAllChildren();
        // Children below zero, the node, then the rest.
        const std::size_t count = _children.size();
        std::size_t i = 0;
        for (; i < count; ++i) {
            Node* child = _children.at(i);
            // After sorting, the first child whose z order is not negative ends the first loop,
            // and the second loop continues from there.
            if (child->getLocalZOrder() >= 0) break;
            // Prefetches the child eight places ahead while the current one is visited; the last
            // eight children get no prefetch.
            if (i + kPrefetchChildrenAhead < count) {
                prefetchNodeForFrame(_children.at(i + kPrefetchChildrenAhead), kSubclassFrameBytes);
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (seen) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            if (i + kPrefetchChildrenAhead < _children.size()) {
                prefetchNodeForFrame(_children.at(i + kPrefetchChildrenAhead), kSubclassFrameBytes);
            }
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (seen) {
        draw(renderer, _modelViewTransform, flags);
    }

    // Pops the matrix pushed above; every visit that passes the visibility check pushes and pops
    // exactly once.
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Node::visit() {
    // The root visit starts from the director's current model-view and forces
    // FLAGS_TRANSFORM_DIRTY, so every visible node's model-view is rebuilt.
    visit(_director->getRenderer(), _director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

// Node itself draws nothing.
void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

// Draws with the model-view from the last visit.
void Node::draw() { draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::updateTransform() {
    // The base version only passes the call down to its children.
    for (Node* child : _children) child->updateTransform();
}

}  // namespace tessel
