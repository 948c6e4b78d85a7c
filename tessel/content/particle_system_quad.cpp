/*
 * Turns each live particle into one coloured, textured quad that the renderer draws from the
 * CPU-side quad array in one quad command. Setup runs in a fixed order: the base init, then
 * allocMemory, then initIndices, then setupBuffers, then the program state. The buffers take the
 * index data when they are created, so the indices must be filled first. Each step,
 * updateQuadWithParticle writes the quad at _particleIdx, postStep copies every quad into the
 * vertex buffer, and draw hands the first _particleIdx quads to the renderer. setTotalParticles
 * regrows the records, quads, indices and buffers together, and resets texture coordinates on the
 * new quads.
 */
#include "tessel/content/particle_system_quad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;

// A colour component as a vertex byte; values that drifted past 0 or 1
// during a life stay within the byte.
GLubyte colorByte(float value) {
    // The test below is written as !(scaled > 0) so that NaN also gives 0. Worked values: 0.5
    // scales to 127.5 and truncates to 127; 1.2 scales to 306 and gives 255; -0.1 gives 0.
    const float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<GLubyte>(scaled);
}
}  // namespace

// The three factories share one pattern: a nothrow allocation, an init, then an autorelease on
// success. On failure the object is deleted and null is returned; deleting null does nothing.
ParticleSystemQuad* ParticleSystemQuad::create() {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system && system->init()) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system && system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system && system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad::~ParticleSystemQuad() {
    // Buffers are released only when no batch node is set.
    if (!_batchNode) releaseBuffers();
}

void ParticleSystemQuad::releaseBuffers() {
    if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    // The VAO is deleted only when shareable VAOs are supported, because only then was one
    // generated. The cache is then rebound to 0 so it does not keep a deleted name; the name is
    // cleared in either case.
    if (_VAOname && Configuration::getInstance()->supportsShareableVAO()) {
        glDeleteVertexArraysOES(1, &_VAOname);
        GLStateCache::bindVAO(0);
    }
    _VAOname = 0;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocMemory()) return false;
    initIndices();
    setupBuffers();
    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocMemory() {
    try {
        // Each vector is built at full size and then swapped in. On bad_alloc both are emptied, so
        // neither is left sized for a different particle count.
        std::vector<SpriteQuad>(static_cast<size_t>(_totalParticles)).swap(_quads);
        std::vector<GLushort>(static_cast<size_t>(_totalParticles) * 6, 0).swap(_indices);
    } catch (const std::bad_alloc&) {
        std::vector<SpriteQuad>().swap(_quads);
        std::vector<GLushort>().swap(_indices);
        return false;
    }
    return true;
}

void ParticleSystemQuad::initIndices() {
    // 16-bit indices reach one draw's worth of quads: each run of that many
    // quads is indexed from its own first vertex.
    for (size_t i = 0; i * 6 < _indices.size(); ++i) {
        // The vertex base wraps back to 0 every kQuadsPerDraw quads. Within the first run, quad 2
        // gets base 8 and indices 8,9,10 and 11,10,9: two triangles that share the 9–10 edge.
        const auto v = static_cast<GLushort>((i % TextureAtlas::kQuadsPerDraw) * 4);
        GLushort* index = &_indices[i * 6];
        index[0] = v;
        index[1] = static_cast<GLushort>(v + 1);
        index[2] = static_cast<GLushort>(v + 2);
        index[3] = static_cast<GLushort>(v + 3);
        index[4] = static_cast<GLushort>(v + 2);
        index[5] = static_cast<GLushort>(v + 1);
    }
}

void ParticleSystemQuad::setupBuffers() {
    if (Configuration::getInstance()->supportsShareableVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
}

void ParticleSystemQuad::setupVBOandVAO() {
    // Any earlier buffers and VAO are dropped first, so calling this again on resize leaks no GL
    // names.
    releaseBuffers();
    glGenVertexArraysOES(1, &_VAOname);
    GLStateCache::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // The vertex buffer starts as a copy of the quads and is marked dynamic because postStep
    // rewrites it each step. The index buffer never changes after this and is uploaded as static.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(SpriteQuad) * _quads.size()), _quads.data(),
                 GL_DYNAMIC_DRAW);
    constexpr GLsizei stride = sizeof(SpriteVertex);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(SpriteVertex, texCoord)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * _indices.size()),
                 _indices.data(), GL_STATIC_DRAW);

    // The VAO is unbound before the element buffer. The element-array binding is part of VAO
    // state, so unbinding it while the VAO is bound would detach the indices from it.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupVBO() {
    // This is the path without a VAO: it only uploads the two buffers, and attribute pointers are
    // not recorded here.
    releaseBuffers();
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(SpriteQuad) * _quads.size()), _quads.data(),
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * _indices.size()),
                 _indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The whole texture is used, in points, as the rectangle.
void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The base texture is replaced only when none is set or the GL name differs. A null texture
    // passed while one is set keeps the current texture, but texture coordinates are still
    // recomputed for the rectangle.
    if (!_texture || (texture && texture->getGLName() != _texture->getGLName())) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::updateTexCoords() {
    if (!_texture) return;
    const Size size = _texture->getContentSize();
    initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The rectangle is given in points and converted to pixels. It is divided by the texture's
    // pixel size, or by the unscaled rectangle size when there is no texture.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelWidth());
        high = static_cast<float>(_texture->getPixelHeight());
    }
    // An empty texture or rectangle has no coordinates to spread over.
    if (!(wide > 0)) wide = 1;
    if (!(high > 0)) high = 1;
    const float left = rect.origin.x / wide;
    // V grows downward from the rectangle's origin. For example, a 64×64-pixel texture with the
    // rect (16,0,16,32) at scale 1 gives left 0.25, right 0.5, top 0 and bottom 0.5.
    const float bottom = rect.origin.y / high + rect.size.height / high;
    const float right = left + rect.size.width / wide;
    const float top = rect.origin.y / high;
    for (SpriteQuad& quad : _quads) {
        quad.tl.texCoord = TexCoord(left, top);
        quad.bl.texCoord = TexCoord(left, bottom);
        quad.tr.texCoord = TexCoord(right, top);
        quad.br.texCoord = TexCoord(right, bottom);
    }
}

void ParticleSystemQuad::updateQuadWithParticle(ParticleData* particle, const Vec2& newPosition) {
    // An index outside the quad array writes nothing.
    if (_particleIdx < 0 || static_cast<size_t>(_particleIdx) >= _quads.size()) return;
    SpriteQuad& quad = _quads[static_cast<size_t>(_particleIdx)];
    const ColorRGBAFloat& c = particle->color;
    ColorRGBA color;
    // With premultiplied opacity, each RGB channel is scaled by alpha before it becomes a byte.
    if (_opacityModifyRGB) {
        color = ColorRGBA(colorByte(c.r * c.a), colorByte(c.g * c.a), colorByte(c.b * c.a), colorByte(c.a));
    } else {
        color = ColorRGBA(colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a));
    }
    quad.bl.color = quad.br.color = quad.tl.color = quad.tr.color = color;

    const float x = newPosition.x;
    const float y = newPosition.y;
    const float h = particle->size / 2;
    if (particle->rotation != 0) {
        // The angle is negated so that a positive rotation turns clockwise. For example, size 10
        // and rotation 90 give h=5, cos≈0 and sin=-1, so corner(-5,-5) lands at (x-5, y+5): the
        // bottom-left vertex moves to the top-left.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        auto corner = [&](float dx, float dy) { return Vec3(dx * cr - dy * sr + x, dx * sr + dy * cr + y, 0); };
        quad.bl.position = corner(-h, -h);
        quad.br.position = corner(h, -h);
        quad.tl.position = corner(-h, h);
        quad.tr.position = corner(h, h);
    } else {
        quad.bl.position = Vec3(x - h, y - h, 0);
        quad.br.position = Vec3(x + h, y - h, 0);
        quad.tl.position = Vec3(x - h, y + h, 0);
        quad.tr.position = Vec3(x + h, y + h, 0);
    }
}

void ParticleSystemQuad::postStep() {
    // The whole quad array is uploaded, not only the live count. Without a vertex buffer, or with
    // no quads, nothing is sent.
    if (!_buffersVBO[0] || _quads.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(SpriteQuad) * _quads.size()), _quads.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The count is clamped to the quad array, so a stale _particleIdx cannot point the command
    // past the quads.
    if (_particleIdx <= 0) return;
    const int count = std::min<int>(_particleIdx, static_cast<int>(_quads.size()));
    _quadCommand.init(_globalZOrder, _texture ? _texture->getGLName() : 0, getGLProgramState(), _blendFunc,
                      _quads.data(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    // A negative count or one above kMaxTotalParticles is ignored, with no reset.
    if (totalParticles < 0 || totalParticles > kMaxTotalParticles) return;
    if (totalParticles > _allocatedParticles) {
        try {
            // All three vectors are allocated before any is swapped in, so a bad_alloc leaves the
            // old particles, quads and indices untouched.
            std::vector<ParticleData> particles(static_cast<size_t>(totalParticles));
            std::vector<SpriteQuad> quads(static_cast<size_t>(totalParticles));
            std::vector<GLushort> indices(static_cast<size_t>(totalParticles) * 6, 0);
            _particles.swap(particles);
            _quads.swap(quads);
            _indices.swap(indices);
        } catch (const std::bad_alloc&) {
            return;
        }
        _allocatedParticles = _totalParticles = totalParticles;
        // The new records start empty: no particle is alive.
        _particleCount = 0;
        if (_batchNode) {
            // With a batch node, each record's atlas index is set to its position.
            for (int i = 0; i < _totalParticles; ++i) {
                _particles[static_cast<size_t>(i)].atlasIndex = static_cast<uint32_t>(i);
            }
        }
        // The new quads need fresh indices, buffers sized to them, and texture coordinates, in
        // that order: setupBuffers uploads the indices.
        initIndices();
        setupBuffers();
        updateTexCoords();
    } else {
        // Shrinking keeps the existing allocation and lowers only the limit.
        _totalParticles = totalParticles;
    }
    // The emission rate spreads the total over one lifetime. For example, 300 particles with a
    // life of 2 give 150 per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    // Drawing through a shared particle batch is not offered: the system
    // always draws its own quads.
    if (_batchNode == batchNode) return;
    ParticleSystem::setBatchNode(batchNode);
}

std::string ParticleSystemQuad::getDescription() const {
    char text[96];
    // snprintf truncates anything past the 96-byte buffer.
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
    return text;
}

}  // namespace tessel
