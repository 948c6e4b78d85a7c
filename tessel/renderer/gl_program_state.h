#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tessel/core/ref.h"
#include "tessel/math/vec4.h"
#include "tessel/renderer/uniform_value.h"
#include "tessel/renderer/vertex_attrib_value.h"

namespace tessel {

class GLProgram;
class Mat4;

// A program with the values a draw needs: one value per user uniform and one
// pointer description per vertex attribute. Nodes hold a program state rather
// than a bare program; render commands apply it just before drawing. States
// from the cache (getShared, getForProgramKey) are shared by every node that
// asks for the same program, values included.
class GLProgramState : public Ref {
public:
    // A new state of its own for the program, autoreleased.
    static GLProgramState* create(GLProgram* program);
    // The cache's shared state for the program.
    static GLProgramState* getShared(GLProgram* program);
    // The shared state of the built-in program registered under the key, or null.
    static GLProgramState* getForProgramKey(const std::string& key);

    GLProgramState() = default;
    ~GLProgramState() override;

    // Retains the program and adds a disabled value per attribute and a zero
    // value per user uniform.
    bool init(GLProgram* program);

    // Everything a draw needs: applyProgram, then the attributes (enables and
    // pointers), then the user uniforms.
    void apply(const Mat4& modelView);
    // Makes the program current and sets its built-in uniforms.
    void applyProgram(const Mat4& modelView);
    // With a mask of 0, nothing (not even disabling arrays). Otherwise, when
    // asked, enables exactly the attribute arrays of the mask, then points
    // every enabled attribute.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // Null when the program has no such user uniform or attribute.
    UniformValue* getUniformValue(const std::string& name);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    // Nothing when the program has no such attribute.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    // Nothing when the program has no such user uniform.
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);
    void setUniformVec4(const std::string& name, const Vec4& value);

    // Bit 1 << location for every enabled attribute.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    GLProgram* getGLProgram() const { return _program; }

private:
    // Points the values at the program's current uniform and attribute
    // records and recomputes the attribute mask; only while dirty.
    void resolveRecords();
    UniformValue* findUniformValue(const std::string& name);

    bool _dirty = true;
    std::unordered_map<std::string, GLint> _uniformLocationsByName;
    std::unordered_map<GLint, UniformValue> _uniformValues;
    std::unordered_map<std::string, VertexAttribValue> _attributeValues;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _program = nullptr;
};

}  // namespace tessel
