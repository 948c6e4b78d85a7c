#include "tessel/particle3d/runtime/renderers/model_renderer.h"

#include <new>

#include "tessel/3d/mesh.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/core/director.h"
#include "tessel/math/aabb.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

// A particle size over the model's extent; a model flat along the axis keeps scale 1 there.
float scaleFor(float size, float extent) { return extent != 0.0f ? size / extent : 1.0f; }

// Truncated like the other colour paths; clamped first because a colour
// outside 0..1 would make the conversion undefined.
uint8_t toByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

PSParticle3DModelRender* PSParticle3DModelRender::create(const std::string& modelFile, const std::string& textureFile) {
    auto* render = new (std::nothrow) PSParticle3DModelRender();
    if (!render) return nullptr;
    render->_modelFile = modelFile;
    render->_texFile = textureFile;
    render->_handlesSystemRotation = true;
    render->_load = std::make_shared<LoadState>();
    render->autorelease();
    return render;
}

PSParticle3DModelRender::~PSParticle3DModelRender() {
    for (Sprite3D* sprite : _sprites) sprite->release();
}

bool PSParticle3DModelRender::makeSprites(uint32_t quota) {
    Texture2D* texture =
        _texFile.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(_texFile);
    for (uint32_t i = 0; i < quota; ++i) {
        Sprite3D* sprite = Sprite3D::create(_modelFile);
        // A file the first sprite cannot be made from fails for the others too.
        if (!sprite && _sprites.empty()) return false;
        if (!sprite) continue;
        if (texture) {
            for (Mesh* mesh : sprite->getMeshes()) mesh->setTexture(texture);
        }
        sprite->retain();
        _sprites.push_back(sprite);
    }
    if (_sprites.empty()) return false;
    const AABB& box = _sprites.front()->getAABB();
    _modelSize = box.max - box.min;
    return true;
}

void PSParticle3DModelRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PSParticleSystem3D*>(system);
    if (!_visible || !technique) return;
    if (_sprites.empty() && (_load->failed || !makeSprites(technique->getParticleQuota()))) {
        // A model that cannot be loaded stays invisible, also when a start or
        // a new life of an emitted copy makes the renderer visible again.
        _load->failed = true;
        _visible = false;
        return;
    }
    Quaternion systemRotation;
    transform.decompose(nullptr, &systemRotation, nullptr);
    std::size_t index = 0;
    for (Particle3D* base : technique->getParticlePool().getActiveDataList()) {
        if (index >= _sprites.size()) break;
        auto* particle = static_cast<PSParticle3D*>(base);
        Quaternion rotation;
        Quaternion::multiply(systemRotation, particle->orientation, &rotation);
        Mat4 matrix;
        Mat4::createRotation(rotation, &matrix);
        matrix.scale(scaleFor(particle->width, _modelSize.x), scaleFor(particle->height, _modelSize.y),
                     scaleFor(particle->depth, _modelSize.z));
        matrix.m[12] = particle->position.x;
        matrix.m[13] = particle->position.y;
        matrix.m[14] = particle->position.z;
        Sprite3D* sprite = _sprites[index++];
        sprite->setColor(ColorRGB(toByte(particle->color.x), toByte(particle->color.y), toByte(particle->color.z)));
        sprite->setOpacity(toByte(particle->color.w));
        sprite->draw(renderer, matrix, 0);
    }
}

PSRender* PSParticle3DModelRender::clone() {
    PSParticle3DModelRender* copy = create(_modelFile, _texFile);
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    copy->_load = _load;
    return copy;
}

}  // namespace tessel
