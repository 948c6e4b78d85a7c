#include "tessel/scene/scene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessel/core/director.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/camera.h"

namespace tessel {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2(0.5f, 0.5f);
    _anchorPointInPoints =
        Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);

    // Held by the scene as well as by its child list, so that code removing
    // it from the tree cannot leave the scene with a dangling pointer.
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        _defaultCamera->retain();
        addChild(_defaultCamera);
    }

    if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
        _projectionListener = dispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
        safeRetain(_projectionListener);
        // Held so that the listener can be removed even from a scene that
        // outlives the director.
        _projectionDispatcher = dispatcher;
        _projectionDispatcher->retain();
    }
}

Scene::~Scene() {
    if (_projectionDispatcher) {
        _projectionDispatcher->removeEventListener(_projectionListener);
        safeReleaseNull(_projectionDispatcher);
    }
    safeReleaseNull(_projectionListener);
    // Children outlive this part of the object; let registered cameras
    // forget the scene before its list goes.
    for (Camera* camera : _cameras) camera->_scene = nullptr;
    _cameras.clear();
    safeReleaseNull(_defaultCamera);
}

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<Scene | tag = %d>", _tag);
    return buffer;
}

void Scene::removeAllChildren() {
    Camera* camera = _defaultCamera;
    safeRetain(camera);
    Node::removeAllChildren();
    if (camera) {
        addChild(camera);
        camera->release();
    }
}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera) _defaultCamera->initDefault();
}

void Scene::render(Renderer* renderer) {
    Mat4 transform = getNodeToParentTransform();
    if (_cameraOrderDirty) {
        // Stable: cameras of equal depth keep the order they registered in.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getDepth() < b->getDepth(); });
        _cameraOrderDirty = false;
    }

    for (std::size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        if (!camera->isVisible()) continue;
        Camera::s_visitingCamera = camera;
        _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
        _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION,
                              camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        if (renderer) renderer->render();
        _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    }
    Camera::s_visitingCamera = nullptr;
}

}  // namespace tessel
