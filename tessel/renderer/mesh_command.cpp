/*
 * Records one indexed draw and plays it back either alone through execute, or inside a renderer
 * batch of beginBatch, one drawInBatch per member, and endBatch. Around each draw it reads the
 * current cull-face, depth-test and depth-mask state and switches only what differs from the
 * command's own settings. Afterwards it switches back exactly those settings. Where vertex array
 * objects are shareable, the batch path builds one lazily and keeps it until the command is
 * destroyed; otherwise each beginBatch binds the buffers and attributes itself.
 */
#include "tessel/renderer/mesh_command.h"

#include <xxhash.h>

#include <array>

#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/render_environment.h"
#include "tessel/renderer/renderer.h"

namespace tessel {

namespace {

// Writes the value's bytes lowest first and advances out past them, so the key is laid out the
// same on any host byte order; a uint32_t 0x01020304 becomes 04 03 02 01.
template <typename T>
void putLittleEndian(uint8_t*& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) *out++ = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

void setCapability(GLenum capability, bool enable) {
    if (enable) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

}  // namespace

MeshCommand::MeshCommand() { _type = Type::MESH_COMMAND; }

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalOrder, GLuint textureId, GLProgramState* programState,
                       const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, std::ptrdiff_t indexCount, const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _globalOrder = globalOrder;
    _textureID = textureId;
    _glProgramState = programState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelView;
    _is3D = true;
}

void MeshCommand::setDepthWriteEnabled(bool enable) {
    // The forced flag is remembered so that a later setTransparent keeps this choice.
    _forceDepthWrite = enable;
    _depthWriteEnabled = enable;
}

void MeshCommand::setTransparent(bool value) {
    _isTransparent = value;
    _skipBatching = value;
    // Transparent and unforced gives false, transparent after setDepthWriteEnabled(true) gives
    // true, and opaque always gives true.
    _depthWriteEnabled = !_isTransparent || _forceDepthWrite;
}

void MeshCommand::computeMaterialId(GLuint textureId, GLProgramState* programState, GLuint vertexBuffer,
                                GLuint indexBuffer, const BlendFunc& blendType) {
    // Twenty-eight bytes: texture 4, program-state address 8 (widened to 64 bits so the key has
    // one size on 32- and 64-bit builds), vertex and index buffer 4 each, blend source and
    // destination 4 each.
    std::array<uint8_t, 28> key{};
    uint8_t* out = key.data();
    putLittleEndian<uint32_t>(out, textureId);
    putLittleEndian<uint64_t>(out, reinterpret_cast<uintptr_t>(programState));
    putLittleEndian<uint32_t>(out, vertexBuffer);
    putLittleEndian<uint32_t>(out, indexBuffer);
    putLittleEndian<uint32_t>(out, blendType.src);
    putLittleEndian<uint32_t>(out, blendType.dst);
    _materialId = XXH32(key.data(), key.size(), 0);
}

void MeshCommand::applyRenderState() {
    // The GL state is read first, so that restoreRenderState can undo only what this call changes.
    _renderStateCullFaceEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    _renderStateDepthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_renderStateDepthWrite);
    GLint cullFace = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    _renderStateCullFace = static_cast<GLenum>(cullFace);

    // Each setting is sent to GL only when it differs from what was found.
    if (_cullFaceEnabled != _renderStateCullFaceEnabled) setCapability(GL_CULL_FACE, _cullFaceEnabled);
    if (_cullFace != _renderStateCullFace) glCullFace(_cullFace);
    if (_depthTestEnabled != _renderStateDepthTest) setCapability(GL_DEPTH_TEST, _depthTestEnabled);
    if (_depthWriteEnabled != (_renderStateDepthWrite == GL_TRUE)) glDepthMask(_depthWriteEnabled);
}

void MeshCommand::restoreRenderState() {
    // Compares against the values saved by applyRenderState, so a setting that was switched is
    // switched back and one that matched is left alone; no setter may run between the two calls.
    if (_cullFaceEnabled != _renderStateCullFaceEnabled) setCapability(GL_CULL_FACE, _renderStateCullFaceEnabled);
    if (_cullFace != _renderStateCullFace) glCullFace(_renderStateCullFace);
    if (_depthTestEnabled != _renderStateDepthTest) setCapability(GL_DEPTH_TEST, _renderStateDepthTest);
    if (_depthWriteEnabled != (_renderStateDepthWrite == GL_TRUE)) glDepthMask(_renderStateDepthWrite);
}

void MeshCommand::setPerDrawUniforms() {
    _glProgramState->setUniformVec4("u_color", _displayColor);
    // The palette is set only when both a size and a pointer are given. The lambda captures the
    // pointer, so the joints' array must stay valid until the program state applies its uniforms.
    if (_matrixPaletteSize != 0 && _matrixPalette) {
        const Vec4* palette = _matrixPalette;
        const int size = _matrixPaletteSize;
        // Straight to GL: the palette changes every frame, so the program's
        // value cache would only cost a comparison of the whole array.
        _glProgramState->setUniformCallback("u_matrixPalette", [palette, size](GLProgram*, Uniform* uniform) {
            // The count is in vec4 rows, three per joint, so a 20-joint palette has size 60.
            glUniform4fv(uniform->location, size, reinterpret_cast<const GLfloat*>(palette));
        });
    }
}

void MeshCommand::execute() {
    // Without a program state nothing is drawn and the GL state is left untouched.
    if (!_glProgramState) return;
    applyRenderState();
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    setPerDrawUniforms();
    _glProgramState->apply(_mv);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The indices come from the bound element buffer, so the last argument is an offset of 0, not
    // a pointer.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    Renderer* renderer = RenderEnvironment::directorRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<long>(_indexCount));
    restoreRenderState();
    // Both buffers are unbound so that later draws from client memory, such as the immediate debug
    // lines, don't have their pointers read as offsets into these buffers.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::buildVAO() {
    releaseVAO();
    glGenVertexArraysOES(1, &_vao);
    GLStateCache::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Enables each attribute whose bit is set in the program state's flags (bit i for attribute
    // index i), so that the VAO records it.
    for (GLuint index = 0; index < 32; ++index) {
        if (flags & (1u << index)) glEnableVertexAttribArray(index);
    }
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO is unbound before the element buffer is, because unbinding GL_ELEMENT_ARRAY_BUFFER
    // while the VAO is bound would erase the index buffer it recorded.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao == 0) return;
    glDeleteVertexArraysOES(1, &_vao);
    _vao = 0;
    // The cached binding is reset as well, since the deleted name may have been the one bound.
    GLStateCache::bindVAO(0);
}

void MeshCommand::beginBatch() {
    if (!_glProgramState) return;
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO();
    // Built on the first batch that starts with this command, then reused by later batches.
    if (useVAO && _vao == 0) buildVAO();
    if (useVAO) {
        GLStateCache::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::drawInBatch() {
    if (!_glProgramState) return;
    applyRenderState();
    setPerDrawUniforms();
    // Each member applies only its program, model-view and uniforms. Texture, blend function and
    // vertex layout come from beginBatch, which is why members must share a material id.
    _glProgramState->applyProgram(_mv);
    _glProgramState->applyUniforms();
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    Renderer* renderer = RenderEnvironment::directorRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<long>(_indexCount));
}

void MeshCommand::endBatch() {
    restoreRenderState();
    // A nonzero VAO means beginBatch bound it; otherwise the buffers it bound directly are unbound
    // here.
    if (_vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

}  // namespace tessel
