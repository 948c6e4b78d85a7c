#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

class Sprite3D;

// Draws one 3D model per particle, scaled to the particle's size and turned
// by its orientation.
class PSParticle3DModelRender : public PSRender {
public:
    static PSParticle3DModelRender* create(const std::string& modelFile, const std::string& textureFile = "");
    ~PSParticle3DModelRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PSRender* clone() override;

    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _texFile; }
    // One per particle slot, made at the first draw.
    const std::vector<Sprite3D*>& getSprites() const { return _sprites; }
    // The extent of the first sprite's box.
    const Vec3& getModelSize() const { return _modelSize; }

protected:
    PSParticle3DModelRender() = default;

private:
    // False when no sprite can be made from the model file.
    bool makeSprites(uint32_t quota);

    // Shared by a renderer and its clones: the copies of an emitted technique
    // are clones of one renderer and start visible at every life of their
    // carriers, and a file that failed once is not read again by any of them.
    struct LoadState {
        bool failed = false;
    };

    std::vector<Sprite3D*> _sprites;  // retained
    std::shared_ptr<LoadState> _load;
    std::string _modelFile;
    std::string _texFile;
    Vec3 _modelSize;
};

}  // namespace tessel
