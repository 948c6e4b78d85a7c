#pragma once

#include "tessel/math/frustum.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/scene/node.h"

namespace tessel {

struct AABB;
class Scene;

// A view into a scene. Every camera that has entered a scene's tree
// registers with the scene, which draws its tree once per visible camera in
// ascending depth order. Nodes are drawn by the cameras whose flag shares a
// bit with their camera mask.
class Camera : public Node {
public:
    // A camera reproducing the director's projection, at depth 0.
    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                     float farPlane);

    // The camera whose pass is being drawn; null outside a scene's render.
    static const Camera* getVisitingCamera() { return s_visitingCamera; }

    ~Camera() override;

    void onEnter() override;
    void onExit() override;

    // Turns the camera to look at `target` from its position.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // Sets the camera up as the director's projection describes it (nothing
    // for a custom projection).
    bool initDefault();

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the camera's node-to-world transform, refreshed when
    // the camera moved.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;

    // Whether the box (world space) may be seen by the camera.
    bool isVisibleInFrustum(const AABB& aabb) const;
    // How far in front of the camera the transform's origin lies.
    float getDepthInView(const Mat4& transform) const;

    int getDepth() const { return _depth; }
    void setDepth(int depth);
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    float getFieldOfView() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    Scene* getCameraScene() const { return _scene; }
    // Moves the camera's registration to `scene` (null: none).
    void setScene(Scene* scene);

protected:
    Camera();

private:
    friend class Scene;

    static Camera* s_visitingCamera;

    Scene* _scene = nullptr;  // not retained
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    float _fieldOfView = 0.0f;
    Vec2 _zoom;
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int _depth = -1;
};

}  // namespace tessel
