/*
 * Builds sprite displays for armature bones and keeps their geometry in armature space.
 * setSkinData turns the skin's offset within its bone into a matrix, updateArmatureTransform
 * multiplies the bone's node-to-armature matrix by it, and updateTransform writes the quad's
 * corners with that product. draw submits the quad with the current model-view instead of the
 * node's own transform, and getNodeToWorldTransform adds the armature's world matrix on top. The
 * prefetch methods ask for the fields a step or a draw reads.
 */
#include "tessel/editor/animation/armatures/skin.h"

#include <new>

#include "tessel/core/director.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/cache_prefetch.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace studio {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

// Shared by the three factories: a failed allocation or a failed init gives null and frees the
// object; success hands it to the autorelease pool.
template <class Init>
Skin* createSkin(Init init) {
    Skin* skin = new (std::nothrow) Skin();
    if (skin && init(skin)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

}  // namespace

Skin* Skin::create() {
    return createSkin([](Skin* s) { return s->init(); });
}

Skin* Skin::createWithSpriteFrameName(const std::string& frameName) {
    return createSkin([&](Skin* s) { return s->initFromFrameName(frameName); });
}

Skin* Skin::create(const std::string& fileName) {
    return createSkin([&](Skin* s) { return s->initFromFile(fileName); });
}

bool Skin::initFromFrameName(const std::string& frameName) {
    // The display name is stored even when the sprite init fails; the factory then deletes the
    // skin anyway.
    const bool ok = tessel::Sprite::initFromFrameName(frameName);
    _displayName = frameName;
    return ok;
}

bool Skin::initFromFile(const std::string& fileName) {
    const bool ok = tessel::Sprite::initFromFile(fileName);
    _displayName = fileName;
    return ok;
}

void Skin::setSkinData(const BaseData& data) {
    _skinData.copy(&data);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    // Skews are kept in radians and converted to degrees; Y is negated, so skewY 0.5 gives a
    // rotation skew Y of about -28.65 degrees.
    setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
    setRotationSkewY(_skinData.skewY * -kRadiansToDegrees);
    setPosition(_skinData.x, _skinData.y);
    // The node-to-parent matrix from these values is kept as the skin's offset within the bone;
    // later bone moves only redo the product below.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::updateArmatureTransform() {
    // Without a bone, _transform keeps whatever it held before.
    if (!_bone) return;
    _transform = tessel::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform);
    _transformDirty = false;
}

void Skin::updateTransform() {
    tessel::SpriteQuad& quad = _quad;
    // A hidden skin collapses all four corners to the origin, so its quad still exists but covers
    // no area.
    if (!_visible) {
        quad.br.position = quad.tl.position = quad.tr.position = quad.bl.position = tessel::Vec3(0, 0, 0);
    } else {
        const tessel::Mat4& m = _transform;
        // Only the 2D part of the matrix is read: each corner (x, y) becomes (tx + x*a + y*c, ty +
        // x*b + y*d) at the sprite's own z.
        const float a = m.m[0], b = m.m[1], c = m.m[4], d = m.m[5], tx = m.m[12], ty = m.m[13];
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        quad.bl.position = tessel::Vec3(tx + x1 * a + y1 * c, ty + x1 * b + y1 * d, z);
        quad.br.position = tessel::Vec3(tx + x2 * a + y1 * c, ty + x2 * b + y1 * d, z);
        quad.tl.position = tessel::Vec3(tx + x1 * a + y2 * c, ty + x1 * b + y2 * d, z);
        quad.tr.position = tessel::Vec3(tx + x2 * a + y2 * c, ty + x2 * b + y2 * d, z);
    }
    if (_textureAtlas) _textureAtlas->updateQuad(quad, _textureAtlas->getTotalQuads());
}

void Skin::draw(tessel::Renderer* renderer, const tessel::Mat4& /*transform*/, uint32_t flags) {
    // The armature's visit loaded its own model-view; the quad is in
    // armature space.
    const tessel::Mat4& modelView =
        tessel::Director::getInstance()->getMatrix(tessel::Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    // A skin with no texture submits texture name 0.
    _quadCommand.init(_globalZOrder, _texture ? _texture->getGLName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      modelView, flags);
    renderer->addCommand(&_quadCommand);
}

tessel::Mat4 Skin::getNodeToWorldTransform() const {
    // Without an armature, the armature-space matrix is returned unchanged as the world matrix.
    if (!_armature) return _transform;
    return tessel::TransformConcat(_armature->getNodeToWorldTransform(), _transform);
}

void Skin::prefetchForStep() const {
    touchByte(this);
    touchByte(&_bone);
    touchBytes(&_skinTransform, 0, sizeof(_skinTransform));
    touchBytes(&_transform, 0, sizeof(_transform));
}

// Covers the first 128 bytes of the object and the fields updateTransform and draw go on to read:
// matrix, blend function, texture, quad, command, atlas, offset and rect.
void Skin::prefetchForDraw() const {
    prefetchBytes(this, 0, 128);
    prefetchBytes(&_transform, 0, sizeof(_transform));
    __builtin_prefetch(&_blendFunc);
    __builtin_prefetch(&_texture);
    prefetchBytes(&_quad, 0, sizeof(_quad));
    prefetchBytes(&_quadCommand, 0, sizeof(_quadCommand));
    __builtin_prefetch(&_textureAtlas);
    __builtin_prefetch(&_offsetPosition);
    prefetchBytes(&_rect, 0, sizeof(_rect));
}

void Skin::setBone(Bone* bone) {
    _bone = bone;
    // A null bone, or a bone without an armature, leaves _armature as it was.
    if (Armature* armature = _bone ? _bone->getArmature() : nullptr) _armature = armature;
}

}  // namespace studio
