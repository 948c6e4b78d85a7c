/*
 * Compiles, links and inspects an OpenGL ES 2.0 program and feeds it uniforms. initWithSources
 * puts a precision line and the shared uniform declarations before each source. link binds the
 * fixed attribute names, records the active attributes and the user uniforms, and deletes the
 * shaders. lookUpBuiltinUniforms then resolves the TS_ locations into _builtinUniforms and the
 * _uses flags, and those flags decide which built-in values setBuiltinUniforms computes for each
 * draw. Every setter goes through _uniformValueCache, keyed by location, so a value equal to the
 * last one sent costs no GL call; in the shown code only initWithSources clears that cache.
 */
#include "tessel/renderer/gl_program.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/gl_state_cache.h"

namespace tessel {

namespace {

constexpr const char* kVertexPrecision = "precision highp float;\n precision highp int;\n";
constexpr const char* kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";
// Placed between the precision line and the user source, so every shader can use these names
// without declaring them.
constexpr const char* kUniformHeader =
    "uniform mat4 TS_PMatrix;\n"
    "uniform mat4 TS_MVMatrix;\n"
    "uniform mat4 TS_MVPMatrix;\n"
    "uniform mat3 TS_NormalMatrix;\n"
    "uniform vec4 TS_Time;\n"
    "uniform vec4 TS_SinTime;\n"
    "uniform vec4 TS_CosTime;\n"
    "uniform vec4 TS_Random01;\n"
    "uniform sampler2D TS_Texture0;\n"
    "uniform sampler2D TS_Texture1;\n"
    "uniform sampler2D TS_Texture2;\n"
    "uniform sampler2D TS_Texture3;\n"
    "//CC INCLUDES END\n\n";

// 2^-31: maps rand() into [0, 1).
constexpr float kRandomScale = 4.656613e-10f;

// The reported length counts the terminator; the extra zeroed byte keeps the text terminated even
// if the driver writes less.
std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.data();
}

std::string programInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return text.data();
}

// Room for the longest active name the program reports, plus the terminator.
std::vector<GLchar> nameBuffer(GLuint program, GLenum maxLengthQuery) {
    GLint maxLength = 0;
    glGetProgramiv(program, maxLengthQuery, &maxLength);
    // A program with no active names reports 0, and the buffer still gets two bytes.
    return std::vector<GLchar>(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
}

}  // namespace

const char* GLProgram::builtinUniformName(BuiltinUniform slot) {
    static constexpr const char* kNames[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR, UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX,
        UNIFORM_NAME_MVP_MATRIX,    UNIFORM_NAME_NORMAL_MATRIX, UNIFORM_NAME_TIME,
        UNIFORM_NAME_SIN_TIME,      UNIFORM_NAME_COS_TIME,  UNIFORM_NAME_RANDOM01,
        UNIFORM_NAME_SAMPLER0,      UNIFORM_NAME_SAMPLER1,  UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    // A slot out of range gives null instead of reading past the table.
    return slot >= 0 && slot < UNIFORM_MAX ? kNames[slot] : nullptr;
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() {
    deleteShaders();
    if (_program) GLStateCache::deleteProgram(_program);
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource) {
    // Each call creates a new GL program; the shader names are zeroed so that a null source leaves
    // no shader of that kind attached.
    _program = glCreateProgram();
    _vertexShader = 0;
    _fragmentShader = 0;
    // On failure the shader name stays in its member, and deleteShaders or the destructor frees
    // it.
    if (vertexSource && !compileShader(&_vertexShader, GL_VERTEX_SHADER, vertexSource)) {
        return false;
    }
    if (fragmentSource && !compileShader(&_fragmentShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        return false;
    }
    if (_vertexShader) glAttachShader(_program, _vertexShader);
    if (_fragmentShader) glAttachShader(_program, _fragmentShader);
    // A new program can reuse locations of the old one, so values remembered for the earlier
    // program are forgotten.
    _uniformValueCache.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (!source) return false;
    *shader = glCreateShader(type);
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kUniformHeader,
        source,
    };
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    log("GLProgram: the %s shader does not compile:\n%s",
        type == GL_VERTEX_SHADER ? "vertex" : "fragment", shaderInfoLog(*shader).c_str());
    return false;
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
    glBindAttribLocation(_program, index, name.c_str());
}

bool GLProgram::link() {
    for (int index = 0; index < kBoundVertexAttribCount; ++index) {
        // Bindings only take effect at the next link, so they must come before glLinkProgram.
        glBindAttribLocation(_program, index, vertexAttribName(index));
    }
    // The outline program spells its texture coordinate with a lower-case c;
    // left unbound, the linker could put it anywhere, away from the index
    // the draw node feeds.
    glBindAttribLocation(_program, VERTEX_ATTRIB_TEX_COORD, "a_texcoord");
    glLinkProgram(_program);
    GLint status = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (linked) {
        readVertexAttribs();
        readUniforms();
    } else {
        log("GLProgram: program %u does not link:\n%s", _program, programInfoLog(_program).c_str());
        // A failed link keeps no attributes or uniforms from an earlier successful link.
        _vertexAttribs.clear();
        _userUniforms.clear();
    }
    // Runs on both paths; an attached shader is only flagged by glDeleteShader and is freed
    // together with the program.
    deleteShaders();
    return linked;
}

void GLProgram::deleteShaders() {
    if (_vertexShader) glDeleteShader(_vertexShader);
    if (_fragmentShader) glDeleteShader(_fragmentShader);
    _vertexShader = 0;
    _fragmentShader = 0;
}

void GLProgram::readVertexAttribs() {
    _vertexAttribs.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count <= 0) return;
    std::vector<GLchar> name = nameBuffer(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        VertexAttribute attribute;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                          &attribute.size, &attribute.type, name.data());
        // The returned length excludes the terminator, so the name is cut to exactly that length.
        attribute.name.assign(name.data(), static_cast<size_t>(length > 0 ? length : 0));
        // For the engine's own names this is the index that link bound.
        attribute.index = glGetAttribLocation(_program, attribute.name.c_str());
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::readUniforms() {
    _userUniforms.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count < 1) return;
    std::vector<GLchar> name = nameBuffer(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        Uniform uniform;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &uniform.size, &uniform.type, name.data());
        uniform.name.assign(name.data(), static_cast<size_t>(length > 0 ? length : 0));
        // The engine's own uniforms are set by setBuiltinUniforms.
        if (uniform.name.compare(0, 3, "TS_") == 0) continue;
        // Arrays are reported with an element suffix ("u_matrixPalette[0]").
        if (uniform.name.size() > 3) {
            // For example, "u_palette[0]" becomes "u_palette", a name under which
            // glGetUniformLocation finds element 0.
            const size_t bracket = uniform.name.rfind('[');
            if (bracket != std::string::npos) uniform.name.erase(bracket);
        }
        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::lookUpBuiltinUniforms() {
    for (int slot = 0; slot < UNIFORM_MAX; ++slot) {
        _builtinUniforms[slot] =
            glGetUniformLocation(_program, builtinUniformName(static_cast<BuiltinUniform>(slot)));
    }
    // A -1 from glGetUniformLocation means the linked program has no active uniform of that name,
    // so its value is never computed or sent.
    _uses.projection = _builtinUniforms[UNIFORM_P_MATRIX] != -1;
    _uses.modelView = _builtinUniforms[UNIFORM_MV_MATRIX] != -1;
    _uses.modelViewProjection = _builtinUniforms[UNIFORM_MVP_MATRIX] != -1;
    _uses.normalMatrix = _builtinUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // One flag covers all three time uniforms, because they are all derived from the same t.
    _uses.time = _builtinUniforms[UNIFORM_TIME] != -1 || _builtinUniforms[UNIFORM_SIN_TIME] != -1 ||
                 _builtinUniforms[UNIFORM_COS_TIME] != -1;
    _uses.random = _builtinUniforms[UNIFORM_RANDOM01] != -1;

    use();
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtinUniforms[UNIFORM_SAMPLER0 + unit];
        // TS_Texture0 reads unit 0, TS_Texture1 unit 1, and so on, so textures must be bound to
        // the matching GL_TEXTURE0+n.
        if (location != -1) setUniform1i(location, unit);
    }
}

void GLProgram::use() { GLStateCache::useProgram(_program); }

Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttribute* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

GLint GLProgram::lookupUniformLocation(const char* name) const {
    return glGetUniformLocation(_program, name);
}

bool GLProgram::updateUniformCache(GLint location, const void* data, size_t size) {
    // A location of -1 never enters the cache and never leads to a GL call.
    if (location < 0) return false;
    auto it = _uniformValueCache.find(location);
    if (it == _uniformValueCache.end()) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The first value for a location is always sent.
        _uniformValueCache.emplace(location, std::vector<uint8_t>(bytes, bytes + size));
        return true;
    }
    std::vector<uint8_t>& stored = it->second;
    // A shorter stored block cannot hold the new one: it has changed.
    if (stored.size() >= size && std::memcmp(stored.data(), data, size) == 0) return false;
    // A longer stored block keeps its tail; later calls compare only their own size against its
    // first bytes.
    if (stored.size() < size) stored.resize(size);
    std::memcpy(stored.data(), data, size);
    return true;
}

void GLProgram::setUniform1i(GLint location, GLint i1) {
    if (updateUniformCache(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniform1f(GLint location, GLfloat f1) {
    if (updateUniformCache(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniform2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat values[] = {f1, f2};
    if (updateUniformCache(location, values, sizeof(values))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat values[] = {f1, f2, f3};
    if (updateUniformCache(location, values, sizeof(values))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[] = {f1, f2, f3, f4};
    if (updateUniformCache(location, values, sizeof(values))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniform1fv(GLint location, const GLfloat* floats, unsigned int count) {
    if (updateUniformCache(location, floats, sizeof(GLfloat) * count)) {
        glUniform1fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniform3fv(GLint location, const GLfloat* floats, unsigned int count) {
    // The size counts every element: a count of 2 here compares and stores 24 bytes.
    if (updateUniformCache(location, floats, sizeof(GLfloat) * 3 * count)) {
        glUniform3fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniform4fv(GLint location, const GLfloat* floats, unsigned int count) {
    if (updateUniformCache(location, floats, sizeof(GLfloat) * 4 * count)) {
        glUniform4fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformMatrix3fv(GLint location, const GLfloat* matrices, unsigned int count) {
    if (updateUniformCache(location, matrices, sizeof(GLfloat) * 9 * count)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setUniformMatrix4fv(GLint location, const GLfloat* matrices, unsigned int count) {
    if (updateUniformCache(location, matrices, sizeof(GLfloat) * 16 * count)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setBuiltinUniforms() {
    // Uses the top of the director's model-view stack at the time of the call.
    setBuiltinUniforms(Director::getInstance()->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setBuiltinUniforms(const Mat4& modelView) {
    // The director is asked each time rather than remembered: a program may
    // outlive the director that was current when it was made.
    const Director* director = Director::getInstance();
    // The time counts frames drawn times the frame interval, not elapsed clock time: 120 frames at
    // 1/60 s give t = 2.
    const double time = static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval();
    applyBuiltinUniforms(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), modelView,
                         static_cast<float>(time));
}

void GLProgram::applyBuiltinUniforms(const Mat4& projection, const Mat4& modelView, float t) {
    if (_uses.projection) {
        setUniformMatrix4fv(_builtinUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_uses.modelView) {
        setUniformMatrix4fv(_builtinUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_uses.modelViewProjection) {
        // Projection times model-view, so a vertex is moved by the model-view first.
        const Mat4 modelViewProjection = projection * modelView;
        setUniformMatrix4fv(_builtinUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_uses.normalMatrix) {
        // The inverse transpose of the model-view without its translation;
        // a singular model-view is used as it is.
        Mat4 normal = modelView;
        // Clearing the translation column leaves only rotation and scale in the matrix that is
        // inverted.
        normal.m[12] = normal.m[13] = normal.m[14] = 0.0f;
        normal.inverse();
        normal.transpose();
        // The column-major upper-left 3x3, the layout glUniformMatrix3fv expects when it is not
        // asked to transpose.
        const GLfloat upperLeft[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                      normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformMatrix3fv(_builtinUniforms[UNIFORM_NORMAL_MATRIX], upperLeft, 1);
    }
    if (_uses.time) {
        // With t = 2: TS_Time = (0.2, 2, 4, 8), TS_SinTime = (0.25, 0.5, 1, sin 2), and TS_CosTime
        // is the same with cos 2 at the end.
        setUniform4f(_builtinUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniform4f(_builtinUniforms[UNIFORM_SIN_TIME], t * 0.125f, t * 0.25f, t * 0.5f, std::sin(t));
        setUniform4f(_builtinUniforms[UNIFORM_COS_TIME], t * 0.125f, t * 0.25f, t * 0.5f, std::cos(t));
    }
    if (_uses.random) {
        // rand() is process-wide state, so each draw with such a program moves the sequence that
        // every other caller of rand() sees.
        const float x = static_cast<float>(std::rand()) * kRandomScale;
        const float y = static_cast<float>(std::rand()) * kRandomScale;
        const float z = static_cast<float>(std::rand()) * kRandomScale;
        const float w = static_cast<float>(std::rand()) * kRandomScale;
        setUniform4f(_builtinUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

std::string GLProgram::description() const {
    char text[160];
    // The object address and the three GL names; snprintf cuts any longer text to 159 characters
    // plus the terminator.
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program),
                  static_cast<int>(_vertexShader), static_cast<int>(_fragmentShader));
    return text;
}

}  // namespace tessel
