#pragma once

#include "tessel/renderer/custom_command.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace ui {

// The shape a stencil-clipping layout writes into the stencil buffer: one
// filled rectangle of its content size, drawn in opaque green (which the
// stencil test keeps off the colour buffer).
class StencilShape : public Node {
public:
    static StencilShape* create();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

private:
    StencilShape() = default;
    void onDraw();

    CustomCommand _command;
    Mat4 _drawTransform;
};

}  // namespace ui
}  // namespace tessel
