#pragma once

#include <GLES2/gl2.h>

#include <functional>

namespace tessel {

class GLProgram;
struct Uniform;

// The value a program state keeps for one user uniform of its program, and
// how to upload it: by the uniform's GL type through the program's cached
// setters, or by a callback that does the upload itself.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* program);

    // Uploads the value. A value never set is uploaded as zeros; an array
    // without a callback gets only its first element; types other than int,
    // float, vec2..vec4, mat4 and the two sampler kinds are not uploaded.
    void apply();

    void setCallback(const Callback& callback);
    void setInt(GLint value);
    void setFloat(GLfloat value);
    void setVec2(GLfloat x, GLfloat y);
    void setVec3(GLfloat x, GLfloat y, GLfloat z);
    void setVec4(GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setMat4(const GLfloat* matrix);
    void setTexture(GLuint textureName, GLuint textureUnit);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    // Whichever kind was set last; they share their bytes.
    union Value {
        GLint intValue;
        GLfloat floatValue;
        GLfloat v2Value[2];
        GLfloat v3Value[3];
        GLfloat v4Value[4];
        GLfloat matrixValue[16];
        struct {
            GLuint textureName;
            GLuint textureUnit;
        } texture;
    };

    void clearCallback();

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;
    bool _useCallback = false;
    Value _value = {};
    Callback _callback;
};

}  // namespace tessel
