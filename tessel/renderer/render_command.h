#pragma once

#include <cstdint>
#include <cstring>

#include "tessel/math/mat4.h"

namespace tessel {

// What a node hands the renderer during the visit instead of drawing: where
// the drawing belongs in the frame's order (global z order and, for 3D
// content, the depth in front of the visiting camera) and what to draw.
// Commands are members of the nodes that issue them; the renderer holds them
// by pointer only until the frame's render.
class RenderCommand {
public:
    enum class Type : uint8_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
    };

    // The visit flag that asks for 3D ordering.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 1u << 3;

    virtual ~RenderCommand() = default;

    // Stores the global order. With the 3D flag the command is 3D and takes
    // its depth from the visiting camera (keeping the previous depth when no
    // camera visits); otherwise it is 2D with depth 0. Inline for the 2D
    // case, which a node repeating last frame's values leaves unwritten.
    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags) {
        assignIfChanged(&_globalOrder, globalOrder);
        if (flags & FLAGS_RENDER_AS_3D) {
            init3D(modelViewTransform);
            return;
        }
        if (_is3D) _is3D = false;
        assignIfChanged(&_depth, 0.0f);
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

private:
    // The 3D part of init: the visiting camera's depth.
    void init3D(const Mat4& modelViewTransform);

protected:
    RenderCommand() = default;
    RenderCommand(const RenderCommand&) = default;
    RenderCommand& operator=(const RenderCommand&) = default;

    // Stores a value only when it differs, so that a command issued with
    // last frame's values keeps its cache line clean. Floats compare by
    // their bits: -0 and +0 stay apart, and a NaN equals its own copy.
    template <typename T>
    static void assignIfChanged(T* member, T value) {
        if (!(*member == value)) *member = value;
    }
    static void assignIfChanged(float* member, float value) {
        uint32_t held;
        uint32_t given;
        std::memcpy(&held, member, sizeof(held));
        std::memcpy(&given, &value, sizeof(given));
        if (held != given) *member = value;
    }

    // Small and packed: a subclass's first members share the command's
    // first cache line, which is what the render reads of most commands.
    Type _type = Type::UNKNOWN_COMMAND;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _globalOrder = 0.0f;
    float _depth = 0.0f;
};

}  // namespace tessel
