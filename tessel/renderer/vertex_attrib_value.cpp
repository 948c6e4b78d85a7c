/*
 * Applies one attribute's stored binding, which is either the glVertexAttribPointer arguments or a
 * callback that points the attribute itself. Each setter enables the value and selects its mode.
 * apply skips a disabled value, a missing attribute and a negative location such as the default
 * -1.
 */
#include "tessel/renderer/vertex_attrib_value.h"

namespace tessel {

void VertexAttribValue::apply() {
    if (!_enabled || !_attribute || _attribute->index < 0) return;
    if (_useCallback) {
        // In callback mode an empty callback does nothing, and the stored pointer description is
        // not used.
        if (_callback) _callback(_attribute);
        return;
    }
    glVertexAttribPointer(static_cast<GLuint>(_attribute->index), _pointer.size, _pointer.type,
                          _pointer.normalized, _pointer.stride, _pointer.pointer);
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _pointer = VertexAttribPointerInfo{size, type, normalized, stride, pointer};
    _callback = nullptr;
    _useCallback = false;
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

}  // namespace tessel
