// The per-frame update of a batched sprite's quad: the general update, and
// a direct one for the common case, a child of the batch node itself whose
// node matrix only translates and scales. The direct one writes the bits the
// general update writes, computed with the same float operations in the same
// order, without building the matrix through the general products.
#include <cmath>
#include <cstddef>
#include <typeinfo>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {

// Inline into the update below, its one caller.
[[gnu::always_inline]] inline bool Sprite::updateBatchedQuadDirectly() {
    // A parent sprite's matrix, a hidden sprite, a matrix set from outside
    // (not dirty), rotation, skew, an additional matrix or a z scale (what
    // the node's setters keep in _plain2D): the general path.
    if (!(_plain2D & _transformDirty & _visible & _parentIsBatchNode)) return false;

    // The node-to-parent matrix of an unrotated, unskewed node: the anchor
    // taken off the position, then put back by the anchor translation.
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const float anchorX = _anchorPointInPoints.x * _scaleX;
    const float anchorY = _anchorPointInPoints.y * _scaleY;
    if (!(_anchorPointInPoints.x == 0.0f && _anchorPointInPoints.y == 0.0f)) {
        x -= anchorX;
        y -= anchorY;
    }
    // Non-finite translations take the general products, whose zeros then
    // meet infinities.
    if (!std::isfinite(x + anchorX + y + anchorY + z)) return false;

    // Scaling the identity: a scale of 1 leaves the zeros as they are, and
    // 0 * 1 is that same +0, so the scales are applied unconditionally (the z
    // scale is 1).
    const float sx = _scaleX;
    const float sy = _scaleY;
    const float tx = 0.0f + (x + anchorX);
    const float ty = 0.0f + (y + anchorY);
    const float m0 = 1.0f * sx;
    const float m1 = 0.0f * sx;
    const float m4 = 0.0f * sy;
    const float m5 = 1.0f * sy;
    const float m12 = -anchorX + tx;
    const float m13 = -anchorY + ty;
    float* t = _transformToBatch.m;
    t[0] = m0;
    t[1] = m1;
    t[2] = m1;
    t[3] = 0.0f;
    t[4] = m4;
    t[5] = m5;
    t[6] = m4;
    t[7] = 0.0f;
    t[8] = 0.0f;
    t[9] = 0.0f;
    t[10] = 1.0f;
    t[11] = 0.0f;
    t[12] = m12;
    t[13] = m13;
    t[14] = 0.0f + z;
    t[15] = 1.0f;

    // The corners in the quad's order (top-left, bottom-left, top-right,
    // bottom-right), each coordinate (translation + x * a) + y * b.
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
#if defined(__SSE2__)
    const __m128 cornersX = _mm_setr_ps(x1, x1, x2, x2);
    const __m128 cornersY = _mm_setr_ps(y2, y1, y2, y1);
    const __m128 px = _mm_add_ps(_mm_add_ps(_mm_set1_ps(m12), _mm_mul_ps(cornersX, _mm_set1_ps(m0))),
                                 _mm_mul_ps(cornersY, _mm_set1_ps(m4)));
    const __m128 py = _mm_add_ps(_mm_add_ps(_mm_set1_ps(m13), _mm_mul_ps(cornersX, _mm_set1_ps(m1))),
                                 _mm_mul_ps(cornersY, _mm_set1_ps(m5)));
    const __m128 upper = _mm_unpacklo_ps(px, py);  // tl.x tl.y bl.x bl.y
    const __m128 lower = _mm_unpackhi_ps(px, py);  // tr.x tr.y br.x br.y
    _mm_storel_pi(reinterpret_cast<__m64*>(&_quad.tl.position.x), upper);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&_quad.bl.position.x), upper);
    _mm_storel_pi(reinterpret_cast<__m64*>(&_quad.tr.position.x), lower);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&_quad.br.position.x), lower);
#else
    auto corner = [&](Vec3& position, float cx, float cy) {
        position.x = m12 + cx * m0 + cy * m4;
        position.y = m13 + cx * m1 + cy * m5;
    };
    corner(_quad.tl.position, x1, y2);
    corner(_quad.bl.position, x1, y1);
    corner(_quad.tr.position, x2, y2);
    corner(_quad.br.position, x2, y1);
#endif
    _quad.tl.position.z = _quad.bl.position.z = _quad.tr.position.z = _quad.br.position.z = z;
    _shouldBeHidden = false;
    // Only a slot the atlas holds may be written.
    if (_textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getCapacity()) {
        _textureAtlas->updateQuad(_quad, _atlasIndex);
    }
    _recursiveDirty = false;
    _dirty = false;
    return true;
}

void Sprite::updateTransform() {
    // Subclasses may override the members the direct update inlines.
    if (_dirty && typeid(*this) == typeid(Sprite) && updateBatchedQuadDirectly()) {
        if (!_children.empty()) Node::updateTransform();
        return;
    }
    if (isDirty()) {
        auto* parentSprite = _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.position = _quad.tl.position = _quad.tr.position = _quad.bl.position = Vec3();
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (!_parent || _parent == _batchNode || !parentSprite) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }
            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            auto corner = [&](float x, float y) {
                return Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], _positionZ);
            };
            _quad.bl.position = corner(x1, y1);
            _quad.br.position = corner(x2, y1);
            _quad.tl.position = corner(x1, y2);
            _quad.tr.position = corner(x2, y2);
        }
        // Only a slot the atlas holds may be written.
        if (_textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getCapacity()) {
            _textureAtlas->updateQuad(_quad, _atlasIndex);
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

}  // namespace tessel
