#pragma once

#include <functional>

#include "tessel/renderer/render_command.h"

namespace tessel {

// Runs a draw function at its place in the frame's order. Issuing nodes bind
// one of their member functions with the transform and flags of the visit.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    using RenderCommand::init;
    // Sets only the global order; the 3D flag and depth stay.
    void init(float globalOrder) { _globalOrder = globalOrder; }

    // Calls the draw function, when one is set.
    void execute() const {
        if (func) func();
    }

    std::function<void()> func;
};

}  // namespace tessel
