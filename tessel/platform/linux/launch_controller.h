#pragma once

namespace tessel {

class GLViewImpl;

// The program's own side of a launch, beside the engine's application
// object: what starts before the engine's view is made (outside services)
// and what joins the view once it exists (views drawn over the game, such as
// a banner). Application::run(argc, argv, controller) calls it in that order.
class LaunchController {
public:
    virtual ~LaunchController() = default;

    // First of all, before the GL context attributes are set.
    virtual void applicationWillCreateView() {}
    // The view exists and the director does not have it yet.
    virtual void applicationDidCreateView(GLViewImpl* view) { (void)view; }
};

}  // namespace tessel
