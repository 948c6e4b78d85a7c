/*
 * Keeps one uniform's value and uploads it on apply. Each typed setter writes into the shared
 * union and drops any callback, while setCallback makes apply call the callback instead, so the
 * setter called last decides what apply does. apply dispatches on the uniform's GL type to the
 * GLProgram setters. For samplers it also binds the texture on its unit through GLStateCache.
 */
#include "tessel/renderer/uniform_value.h"

#include <cstring>

#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

UniformValue::UniformValue(Uniform* uniform, GLProgram* program)
    : _uniform(uniform), _program(program) {
    // Zeroes every byte of the union, including the whole matrix, so a value that is never set
    // uploads as zeros.
    std::memset(&_value, 0, sizeof(_value));
}

void UniformValue::apply() {
    if (!_uniform || !_program) return;
    if (_useCallback) {
        // An empty callback uploads nothing.
        if (_callback) _callback(_program, _uniform);
        return;
    }
    const GLint location = _uniform->location;
    // The union is read by the uniform's type, not by the setter used last, so the setter must
    // match that type.
    switch (_uniform->type) {
        case GL_INT:
            _program->setUniform1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _program->setUniform1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _program->setUniform2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _program->setUniform3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniform4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                   _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _program->setUniformMatrix4fv(location, _value.matrixValue, 1);
            break;
        case GL_SAMPLER_2D:
            // The uniform receives the unit number, and the texture is then bound on that same
            // unit.
            _program->setUniform1i(location, static_cast<GLint>(_value.texture.textureUnit));
            GLStateCache::bindTexture2DOnUnit(_value.texture.textureUnit, _value.texture.textureName);
            break;
        case GL_SAMPLER_CUBE:
            _program->setUniform1i(location, static_cast<GLint>(_value.texture.textureUnit));
            GLStateCache::bindTextureOnUnit(_value.texture.textureUnit, _value.texture.textureName,
                                            GL_TEXTURE_CUBE_MAP);
            break;
        default:
            break;
    }
}

void UniformValue::clearCallback() {
    // Resetting the std::function also releases whatever the callback captured.
    _callback = nullptr;
    _useCallback = false;
}

void UniformValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
}

void UniformValue::setInt(GLint value) {
    clearCallback();
    _value.intValue = value;
}

void UniformValue::setFloat(GLfloat value) {
    clearCallback();
    _value.floatValue = value;
}

void UniformValue::setVec2(GLfloat x, GLfloat y) {
    clearCallback();
    _value.v2Value[0] = x;
    _value.v2Value[1] = y;
}

void UniformValue::setVec3(GLfloat x, GLfloat y, GLfloat z) {
    clearCallback();
    _value.v3Value[0] = x;
    _value.v3Value[1] = y;
    _value.v3Value[2] = z;
}

void UniformValue::setVec4(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    clearCallback();
    _value.v4Value[0] = x;
    _value.v4Value[1] = y;
    _value.v4Value[2] = z;
    _value.v4Value[3] = w;
}

void UniformValue::setMat4(const GLfloat* matrix) {
    clearCallback();
    // Copies 16 floats, so matrix must point to at least that many.
    std::memcpy(_value.matrixValue, matrix, sizeof(_value.matrixValue));
}

void UniformValue::setTexture(GLuint textureName, GLuint textureUnit) {
    clearCallback();
    _value.texture.textureName = textureName;
    _value.texture.textureUnit = textureUnit;
}

}  // namespace tessel
