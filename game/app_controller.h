// The platform side of the game's launch: before the engine's view exists it
// starts the outside clients (rewarded video, sharing with its handlers,
// analytics) with the identifiers from the client settings; once the view
// exists it installs the banner over it. The engine side (AppDelegate) runs
// after both.
#pragma once

#include "tessel/platform/linux/launch_controller.h"

class AppController : public tessel::LaunchController {
public:
    // The messaging service's fixed prefix of every application id.
    static constexpr const char* kWeChatAppIdPrefix = "wx";

    void applicationWillCreateView() override;
    void applicationDidCreateView(tessel::GLViewImpl* view) override;
};
