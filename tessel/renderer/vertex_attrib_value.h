#pragma once

#include <GLES2/gl2.h>

#include <functional>

#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

// Where one attribute's data lies: the arguments of glVertexAttribPointer.
struct VertexAttribPointerInfo {
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    const GLvoid* pointer = nullptr;  // an address, or an offset into the bound buffer
};

// What a program state keeps for one attribute of its program: a pointer
// description, or a callback that points the attribute itself. Disabled (and
// never applied) until one of them is set.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttribute*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttribute* attribute) : _attribute(attribute) {}

    // Points the attribute when enabled; nothing when disabled.
    void apply();

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                    const GLvoid* pointer);
    void setCallback(const Callback& callback);

    VertexAttribute* getAttribute() const { return _attribute; }
    void setAttribute(VertexAttribute* attribute) { _attribute = attribute; }
    bool isEnabled() const { return _enabled; }
    bool usesCallback() const { return _useCallback; }
    const VertexAttribPointerInfo& getPointerInfo() const { return _pointer; }

private:
    VertexAttribute* _attribute = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    VertexAttribPointerInfo _pointer;
    Callback _callback;
};

}  // namespace tessel
