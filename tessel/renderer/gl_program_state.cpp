/*
 * Pairs a GL program with the per-draw values it needs: uniform values keyed by location with a
 * name-to-location map, and attribute values keyed by name. init fills these from the program's
 * own lists. While the state is dirty, resolveRecords runs at the start of every apply step and
 * getter; it points each value at the program's current record and rebuilds the enabled-attribute
 * mask. apply makes the program current, enables and points the attributes, then uploads the
 * uniforms, in that order.
 */
#include "tessel/renderer/gl_program_state.h"

#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state_cache.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

uint32_t attribFlag(const VertexAttribute* attribute) {
    // Index 2 gives 0x4. The index is masked to 0–31 so the shift stays within 32 bits, which
    // makes index 33 give bit 1.
    return 1u << (static_cast<uint32_t>(attribute->index) & 31u);
}

}  // namespace

GLProgramState* GLProgramState::create(GLProgram* program) {
    auto* state = new GLProgramState();
    if (!state->init(program)) {
        // A state that failed init was never autoreleased, so it is deleted directly.
        delete state;
        return nullptr;
    }
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getShared(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getStateForProgram(program);
}

GLProgramState* GLProgramState::getForProgramKey(const std::string& key) {
    // getInstance builds every built-in program on its first call, so this lookup can compile
    // programs.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    return program ? getShared(program) : nullptr;
}

GLProgramState::~GLProgramState() { safeRelease(_program); }

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    setRetained(_program, program);
    for (auto& entry : program->getVertexAttribs()) {
        _attributeValues.emplace(entry.first,
                                 VertexAttribValue(program->getVertexAttrib(entry.first)));
    }
    for (auto& entry : program->getUniforms()) {
        Uniform* uniform = program->getUniform(entry.first);
        // Uniforms are stored by location; the name map is the only way to find a value by name.
        _uniformValues.emplace(uniform->location, UniformValue(uniform, program));
        _uniformLocationsByName[entry.first] = uniform->location;
    }
    return true;
}

void GLProgramState::resolveRecords() {
    if (!_dirty) return;
    for (auto& entry : _uniformLocationsByName) {
        auto value = _uniformValues.find(entry.second);
        if (value != _uniformValues.end()) value->second.setUniform(_program->getUniform(entry.first));
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributeValues) {
        VertexAttribute* attribute = _program->getVertexAttrib(entry.first);
        entry.second.setAttribute(attribute);
        // The mask is rebuilt from zero, so it holds only attributes whose value is enabled and
        // whose record the program still has.
        if (entry.second.isEnabled() && attribute) _vertexAttribsFlags |= attribFlag(attribute);
    }
    _dirty = false;
}

void GLProgramState::apply(const Mat4& modelView) {
    // The program is made current first because the uniform uploads that follow act on the current
    // program.
    applyProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyProgram(const Mat4& modelView) {
    resolveRecords();
    _program->use();
    _program->setBuiltinUniforms(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    resolveRecords();
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributeValues) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    resolveRecords();
    for (auto& entry : _uniformValues) entry.second.apply();
}

UniformValue* GLProgramState::findUniformValue(const std::string& name) {
    auto location = _uniformLocationsByName.find(name);
    if (location == _uniformLocationsByName.end()) return nullptr;
    auto value = _uniformValues.find(location->second);
    // Null either when the name is unknown or when its location has no stored value.
    return value == _uniformValues.end() ? nullptr : &value->second;
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    resolveRecords();
    return findUniformValue(name);
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    resolveRecords();
    auto value = _attributeValues.find(name);
    return value == _attributeValues.end() ? nullptr : &value->second;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride,
                                            const GLvoid* pointer) {
    auto value = _attributeValues.find(name);
    // Unlike the getters, this does not resolve records first. It only adds the attribute's bit to
    // the mask and never clears one.
    if (value == _attributeValues.end()) return;
    value->second.setPointer(size, type, normalized, stride, pointer);
    if (const VertexAttribute* attribute = value->second.getAttribute()) {
        _vertexAttribsFlags |= attribFlag(attribute);
    }
}

void GLProgramState::setUniformCallback(const std::string& name,
                                        const UniformValue::Callback& callback) {
    if (UniformValue* value = findUniformValue(name)) value->setCallback(callback);
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& v) {
    if (UniformValue* value = findUniformValue(name)) value->setVec4(v.x, v.y, v.z, v.w);
}

}  // namespace tessel
