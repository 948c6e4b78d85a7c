#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

class Mat4;

// An active user uniform of a linked program (one whose name does not start
// with "TS_"); arrays are listed under their name without the index suffix.
struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// A linked OpenGL ES 2.0 program made from a vertex and a fragment source.
// Every shader is compiled after the same prelude: precision lines and the
// declarations of the engine's uniforms (TS_PMatrix, TS_MVMatrix, ...), which
// setBuiltinUniforms fills from the director before drawing. Uniform setters
// remember the bytes last sent to each location and skip the GL call when
// nothing changed.
//
// Making one: construct, then initWithSources, (bindAttribLocation,) link and
// lookUpBuiltinUniforms.
class GLProgram : public Ref {
public:
    // Slots of the engine's own uniforms.
    enum BuiltinUniform {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    static constexpr const char* UNIFORM_NAME_AMBIENT_COLOR = "TS_AmbientColor";
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "TS_PMatrix";
    static constexpr const char* UNIFORM_NAME_MV_MATRIX = "TS_MVMatrix";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "TS_MVPMatrix";
    static constexpr const char* UNIFORM_NAME_NORMAL_MATRIX = "TS_NormalMatrix";
    static constexpr const char* UNIFORM_NAME_TIME = "TS_Time";
    static constexpr const char* UNIFORM_NAME_SIN_TIME = "TS_SinTime";
    static constexpr const char* UNIFORM_NAME_COS_TIME = "TS_CosTime";
    static constexpr const char* UNIFORM_NAME_RANDOM01 = "TS_Random01";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "TS_Texture0";
    static constexpr const char* UNIFORM_NAME_SAMPLER1 = "TS_Texture1";
    static constexpr const char* UNIFORM_NAME_SAMPLER2 = "TS_Texture2";
    static constexpr const char* UNIFORM_NAME_SAMPLER3 = "TS_Texture3";
    // Declared by the alpha-test sources themselves, not by the prelude.
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "TS_alpha_value";

    // The name of a built-in uniform slot.
    static const char* builtinUniformName(BuiltinUniform slot);

    GLProgram();
    ~GLProgram() override;

    // Creates the GL program, compiles each given source (null: no shader of
    // that kind) and attaches the shaders. False as soon as a shader does not
    // compile; its info log is logged. What was created stays until the
    // destructor.
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    // Binds an extra attribute name; between initWithSources and link.
    void bindAttribLocation(const std::string& name, GLuint index);
    // Binds the fixed attribute names, links, records the active attributes
    // and user uniforms and deletes the shaders. False, with the info log
    // logged and nothing recorded, when the program does not link.
    bool link();
    // Finds the built-in uniforms, makes the program current and points the
    // samplers TS_Texture0..3 at texture units 0..3.
    void lookUpBuiltinUniforms();

    // Makes the program current, through the GL state cache.
    void use();

    // Null when the program has no such user uniform or attribute.
    Uniform* getUniform(const std::string& name);
    VertexAttribute* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttribute>& getVertexAttribs() const {
        return _vertexAttribs;
    }

    // glGetUniformLocation, -1 when there is none.
    GLint getUniformLocation(const std::string& name) const;
    GLint lookupUniformLocation(const char* name) const;
    // Where the built-in uniform of a slot is, -1 when the program does not use it.
    GLint getBuiltinUniformLocation(BuiltinUniform slot) const { return _builtinUniforms[slot]; }

    // Cached setters: the GL call is made only when the bytes differ from the
    // ones last sent to the location. A location of -1 is ignored.
    void setUniform1i(GLint location, GLint i1);
    void setUniform1f(GLint location, GLfloat f1);
    void setUniform2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniform1fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniform3fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniform4fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniformMatrix3fv(GLint location, const GLfloat* matrices, unsigned int count);
    void setUniformMatrix4fv(GLint location, const GLfloat* matrices, unsigned int count);

    // Sets the built-in uniforms the program uses: the director's current
    // projection, the given model-view (or the director's current one) and
    // the products derived from them, the time (the director's frame count
    // times its animation interval) and four random numbers.
    void setBuiltinUniforms(const Mat4& modelView);
    void setBuiltinUniforms();

    std::string description() const;

    GLuint getProgram() const { return _program; }

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void readVertexAttribs();
    void readUniforms();
    void deleteShaders();
    // Remembers the bytes for the location; true when they differ from the
    // ones last sent there (the GL call is then due).
    bool updateUniformCache(GLint location, const void* data, size_t size);
    void applyBuiltinUniforms(const Mat4& projection, const Mat4& modelView, float time);

    GLuint _program = 0;
    GLuint _vertexShader = 0;
    GLuint _fragmentShader = 0;
    GLint _builtinUniforms[UNIFORM_MAX] = {};

    struct UsesFlags {
        bool projection = false;
        bool modelView = false;
        bool modelViewProjection = false;
        bool normalMatrix = false;
        bool time = false;
        bool random = false;
    };
    UsesFlags _uses;

    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttribute> _vertexAttribs;
    std::unordered_map<GLint, std::vector<uint8_t>> _uniformValueCache;
};

}  // namespace tessel
