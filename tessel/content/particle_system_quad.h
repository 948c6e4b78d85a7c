#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "tessel/content/particle_system.h"
#include "tessel/math/rect.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/sprite_types.h"

namespace tessel {

// A particle system drawn as one textured quad per live particle: the quads
// are rewritten every frame and handed to the renderer in one quad command
// (which splits runs larger than one draw can index). The system keeps its
// own vertex and index buffers in step as well.
class ParticleSystemQuad : public ParticleSystem {
public:
    // 150 particles, no texture.
    static ParticleSystemQuad* create();
    // Configured from a particle property list. A missing file gives an
    // empty system (no particles, no texture) and a log line naming it; a
    // file that does not read as a property list gives the same empty system
    // without one. Null, logged, when the list asks for an impossible particle
    // count, names an unknown emitter type or embeds a texture that does not
    // decode.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystemQuad() override;

    bool initWithTotalParticles(int numberOfParticles) override;
    // A null texture leaves the system without one.
    void setTexture(Texture2D* texture) override;
    // `rect` is in points, within the texture.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void initTexCoordsWithRect(const Rect& rect);
    void updateTexCoords();
    void setTotalParticles(int totalParticles) override;
    void setBatchNode(ParticleBatchNode* batchNode) override;

    void updateQuadWithParticle(ParticleData* particle, const Vec2& newPosition) override;
    void postStep() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    std::string getDescription() const override;

    const std::vector<SpriteQuad>& getQuads() const { return _quads; }
    const std::vector<GLushort>& getIndices() const { return _indices; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }

protected:
    ParticleSystemQuad() = default;

private:
    bool allocMemory();
    void initIndices();
    void setupVBOandVAO();
    void setupVBO();
    void setupBuffers();
    void releaseBuffers();

    std::vector<SpriteQuad> _quads;
    std::vector<GLushort> _indices;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    QuadCommand _quadCommand;
};

}  // namespace tessel
