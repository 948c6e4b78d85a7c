/*
 * Creates cameras and keeps their matrices. The view is the inverse of the node-to-world
 * transform, cached and recomputed when that transform changes, while the view-projection and
 * frustum are rebuilt lazily afterwards. A camera joins its scene's camera list on entering the
 * tree and leaves it on exit or destruction. The scene's camera order is marked dirty when a
 * camera is added or its depth changes. lookAt turns a target into rotation angles set on the
 * node, so the view follows on the next getViewMatrix.
 */
#include "tessel/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "tessel/core/director.h"
#include "tessel/math/aabb.h"
#include "tessel/scene/scene.h"

namespace tessel {

namespace {
// 180 divided by pi; turns the radians from the angle conversion in lookAt into the degrees
// setRotation3D takes.
constexpr float kRadToDeg = 57.29578f;
}  // namespace

Camera* Camera::s_visitingCamera = nullptr;

Camera::Camera() = default;

Camera::~Camera() {
    // A camera still registered (its scene is going away with it) must not
    // leave a dangling pointer in the scene's list.
    setScene(nullptr);
}

Camera* Camera::create() {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->initDefault();
    camera->autorelease();
    // _depth starts at -1, so this always changes it; with no scene yet, no order is marked dirty.
    // Cameras from createPerspective skip this and keep depth -1.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                  float farPlane) {
    auto* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    camera->_fieldOfView = fieldOfView;
    camera->_aspectRatio = aspectRatio;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    // Only the projection is set here; position and rotation stay at the node's defaults until the
    // caller moves or aims the camera.
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
    camera->_viewProjectionDirty = true;
    camera->_frustumDirty = true;
    camera->autorelease();
    return camera;
}

bool Camera::initDefault() {
    const Size& size = _director->getWinSize();
    switch (_director->getProjection()) {
        case Director::Projection::_3D: {
            float zeye = _director->getZEye();
            _fieldOfView = 60.0f;
            _aspectRatio = size.width / size.height;
            _nearPlane = 10.0f;
            // The far plane reaches past the z = 0 plane by half the window height: with zeye 500
            // and a 640-high window it is 500 + 320 = 820.
            _farPlane = zeye + size.height * 0.5f;
            Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
            _viewProjectionDirty = true;
            _frustumDirty = true;
            // The eye sits over the window centre at zeye and looks straight down the z axis at
            // the centre of the z = 0 plane.
            setPosition3D(Vec3(size.width * 0.5f, size.height * 0.5f, zeye));
            lookAt(Vec3(size.width * 0.5f, size.height * 0.5f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
            break;
        }
        case Director::Projection::_2D:
            _zoom = Vec2(size.width, size.height);
            _nearPlane = -1024.0f;
            _farPlane = 1024.0f;
            // The orthographic box maps window points 0..width and 0..height straight to the
            // screen, with depth from -1024 to 1024.
            Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f,
                                              &_projection);
            _viewProjectionDirty = true;
            _frustumDirty = true;
            setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
            setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
            break;
        // Any other projection leaves matrices and transform untouched, yet init still reports
        // true.
        default:
            break;
    }
    return true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upAxis = up;
    upAxis.normalize();
    // zAxis points from the target back to the eye, so the camera looks down its own negative z. x
    // is up cross z, and y is recomputed as z cross x so the axes stay orthogonal even when up is
    // not perpendicular to the view direction.
    Vec3 zAxis = getPosition3D() - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    // The axes go in as the columns of the rotation part: m[0..2], m[4..6] and m[8..10] in
    // column-major order.
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;

    Quaternion q;
    rotation.getRotation(&q);
    float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    float a = std::atan2(2.0f * (qw * qx + qy * qz), 1.0f - 2.0f * (qx * qx + qy * qy));
    // Rounding can push the asin argument just past ±1, where asin gives NaN; clamping keeps the
    // middle angle at ±90 degrees instead.
    float sinB = std::min(1.0f, std::max(-1.0f, 2.0f * (qw * qy - qx * qz)));
    float b = std::asin(sinB);
    float c = -std::atan2(2.0f * (qw * qz + qx * qy), 1.0f - 2.0f * (qz * qz + qy * qy));
    // The angles are stored on the node, so the rotation reaches the view only through
    // getNodeToWorldTransform on the next getViewMatrix.
    setRotation3D(Vec3(a * kRadToDeg, b * kRadToDeg, c * kRadToDeg));
}

const Mat4& Camera::getViewMatrix() const {
    Mat4 viewInv = getNodeToWorldTransform();
    // Byte comparison on purpose: any change at all refreshes the view.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof viewInv.m) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called first so that a moved camera marks the product dirty before the flag is read.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        // Projection times view: a world point is first taken into view space, then projected.
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

bool Camera::isVisibleInFrustum(const AABB& aabb) const {
    if (_frustumDirty) {
        // The planes come from the view-projection matrix, so they lie in world space and the box
        // must too.
        _frustum.initFrustum(getViewProjectionMatrix());
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(aabb);
}

float Camera::getDepthInView(const Mat4& transform) const {
    Mat4 view = getNodeToWorldTransform().getInversed();
    const float* v = view.m;
    const float* t = transform.m;
    // Row 2 of the view matrix dotted with the transform's translation gives the origin's
    // view-space z. It is negated because the camera looks down -z, so a point in front is
    // positive. Example: for an unrotated camera at z = 10 the view's z translation is -10, and an
    // origin at z = 0 gives -(0 - 10) = 10.
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

void Camera::setDepth(int depth) {
    // An equal depth returns early, so the scene is not made to re-sort for nothing.
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->setCameraOrderDirty();
}

void Camera::onEnter() {
    if (!_scene) {
        // A camera already registered, for instance through setScene before entering, keeps that
        // scene.
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Unregistered before Node::onExit, so the scene stops listing the camera as it leaves the
    // tree.
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        // Removes this camera from the old scene's list, if it is there.
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) cameras.erase(it);
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        // Guards against a duplicate entry; the order is marked dirty only when the camera is
        // actually added.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

}  // namespace tessel
