#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessel/math/blend_func.h"
#include "tessel/math/mat4.h"
#include "tessel/math/rect.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/renderer/sprite_types.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node showing a rectangle of a texture as one quad: from a texture, a
// rectangle of one, a sprite frame (possibly stored rotated and trimmed in
// its sheet) or an image file, flipped as asked. On its own it queues one
// quad command per frame; inside a sprite batch node it keeps its quad in
// the batch node's atlas up to date and the batch node draws.
class Sprite : public Node, public TextureProtocol {
public:
    // The atlas index of a sprite outside any atlas.
    static constexpr int64_t INDEX_NOT_INITIALIZED = -1;
    // The key of the shared 2 x 2 white texture of sprites without one.
    static constexpr const char* WHITE_TEXTURE_KEY = "/ts_2x2_white_image";

    // The white texture with a zero rectangle.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createFromTexture(Texture2D* texture);
    static Sprite* createFromTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame or an unknown name.
    static Sprite* createFromFrame(SpriteFrame* frame);
    static Sprite* createFromFrameName(const std::string& frameName);

    ~Sprite() override;

    std::string getDescription() const override;

    // Transform setters: the node's work, then the batched quad is marked
    // for recomputing (with the children's).
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setParent(Node* parent) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;

    // Children of a batched sprite must be sprites; they join the batch.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // Batched: recomputes the quad in batch space when dirty, then the
    // children's.
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;
    void updateColor() override;

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    virtual void setTextureFile(const std::string& filename);
    // Null means the shared white texture. Ignored while batched.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    // Unknown names change nothing.
    virtual void setFrameByName(const std::string& frameName);
    // Null changes nothing.
    virtual void setFrame(SpriteFrame* frame);
    virtual void showFrame(SpriteFrame* frame) { setFrame(frame); }
    virtual bool isFrameShown(SpriteFrame* frame) const;
    // A new frame describing what the sprite shows.
    virtual SpriteFrame* getFrame() const;
    virtual SpriteFrame* getShownFrame() const { return getFrame(); }
    // The frame at the index of the named animation; unknown animations
    // change nothing.
    virtual void showAnimationFrame(const std::string& animationName, int64_t frameIndex);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool initFromTexture(Texture2D* texture);
    virtual bool initFromTexture(Texture2D* texture, const Rect& rect);
    virtual bool initFromTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initFromFrame(SpriteFrame* frame);
    virtual bool initFromFrameName(const std::string& frameName);
    virtual bool initFromFile(const std::string& filename);
    virtual bool initFromFile(const std::string& filename, const Rect& rect);
    virtual void updateTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void markReorderDirtyUpwards();
    virtual void markDirtyRecursively(bool value);

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    const SpriteQuad& getQuad() const { return _quad; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    int64_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int64_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    bool isShouldBeHidden() const { return _shouldBeHidden; }
    const Mat4& getTransformToBatch() const { return _transformToBatch; }
    bool isInsideBounds() const { return _insideBounds; }

    // Asks the cache for the members a batched quad update reads and writes;
    // a batch node calls it a few children ahead of updating them (any node
    // may be passed: a prefetch reads nothing).
    static void prefetchForBatchedUpdate(const Node* node) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        // The node's first two lines hold the position, the flags, scale,
        // anchor and the children; the quad and the batch members follow
        // the node's own.
        constexpr std::size_t quad = offsetof(Sprite, _quad);
        constexpr std::size_t batch = offsetof(Sprite, _batchNode);
        constexpr std::size_t toBatchEnd = offsetof(Sprite, _transformToBatch) + sizeof(Mat4) - 1;
#pragma GCC diagnostic pop
        const char* base = reinterpret_cast<const char*>(node);
        __builtin_prefetch(base, 1);
        __builtin_prefetch(base + kCacheLineBytes);
        __builtin_prefetch(base + quad, 1);
        __builtin_prefetch(base + quad + sizeof(SpriteQuad) - 1, 1);
        __builtin_prefetch(base + batch, 1);
        __builtin_prefetch(base + toBatchEnd, 1);
    }

protected:
    Sprite() = default;

    // The quad's positions in node space, from the offset and the rectangle.
    void setLocalQuadPositions();
    // After a transform setter: the batched quad (and the children's) must be
    // recomputed. Inline up to the flag a sprite on its own keeps raised, so
    // its setters read and write the node's first line only.
    void markTransformChanged() {
        if (!_recursiveDirty) raiseTransformChangedFlags();
    }
    void raiseTransformChangedFlags();
    // The batched quad of a sprite whose parent is its batch node, when its
    // node matrix only translates and scales: the same bits as the general
    // update without building the matrix through products. False, having
    // written nothing, when the general update must run.
    bool updateBatchedQuadDirectly();

    // Per-frame members first, right after the node's model-view (the flags
    // the transform setters raise are the node's): what drawing reads, then
    // the quad on two whole lines and the command that draws it (the render
    // reads the model-view, the quad and the command's first line), then
    // what a batched sprite reads to update its quad.
    bool _insideBounds = true;
    bool _shouldBeHidden = false;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    Texture2D* _texture = nullptr;
    SpriteQuad _quad{};
    QuadCommand _quadCommand;
    SpriteBatchNode* _batchNode = nullptr;
    TextureAtlas* _textureAtlas = nullptr;
    int64_t _atlasIndex = INDEX_NOT_INITIALIZED;
    // _parent == _batchNode, kept by setParent, setBatchNode and init: the
    // batched update reads it here instead of the parent pointer on a line
    // of the node it would not read otherwise. (A parent that dies sets the
    // pointer to null without telling; the general update then gives what
    // the direct one gives, as for any sprite without a parent.)
    bool _parentIsBatchNode = true;
    Vec2 _offsetPosition;
    Rect _rect;
    Mat4 _transformToBatch;

    SpriteFrame* _spriteFrame = nullptr;
    bool _rectRotated = false;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

}  // namespace tessel
