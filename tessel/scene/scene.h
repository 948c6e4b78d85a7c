#pragma once

#include <string>
#include <vector>

#include "tessel/scene/node.h"

namespace tessel {

class Camera;
class EventCustom;
class EventDispatcher;
class EventListenerCustom;
class Renderer;

// The root of a tree the director runs. It draws the tree once per camera
// registered with it (cameras register as they enter it), in ascending
// camera depth. Every scene has a default camera that follows the
// director's projection.
class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;

    std::string getDescription() const override;
    bool init() override;
    // Keeps the default camera: it is added back after the others go.
    void removeAllChildren() override;

    // For each visible camera in depth order: visit the tree with that
    // camera's view-projection and let the renderer draw what was queued.
    void render(Renderer* renderer);

    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    void onProjectionChanged(EventCustom* event);

protected:
    Scene();

private:
    friend class Camera;

    std::vector<Camera*> _cameras;  // not retained; cameras add and remove themselves
    Camera* _defaultCamera = nullptr;  // retained
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;  // retained
    EventDispatcher* _projectionDispatcher = nullptr;    // retained
};

}  // namespace tessel
