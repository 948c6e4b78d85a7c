#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tessel/math/blend_func.h"
#include "tessel/renderer/batch_command.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite below it with one batch command: its texture atlas
// holds one quad per descendant sprite, in tree order (sprites with negative
// local z before their parent, the others after it), and each dirty sprite
// rewrites its own quad before the draw. Children must be sprites on the
// atlas's texture.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr std::ptrdiff_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createFromTexture(Texture2D* texture, std::ptrdiff_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // A capacity below 1 means the default.
    bool initFromTexture(Texture2D* texture, std::ptrdiff_t capacity);
    // An empty texture and the default capacity.
    bool init() override;

    std::string getDescription() const override;

    using Node::addChild;
    // Non-sprite children are refused.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    // Sorts the children and gives every descendant its atlas index in
    // drawing order.
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // Draws itself only: the children are drawn through the atlas.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // In atlas order: descendant i has atlas index i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Used by sprites: a sprite (with its children) joins or leaves the atlas.
    void appendSprite(Sprite* sprite);
    void removeSpriteQuads(Sprite* sprite);
    void setReorderDirty(bool dirty) { _reorderChildDirty = dirty; }

    // Used by nodes that manage the quads themselves (labels, tile layers).
    void insertSpriteQuad(Sprite* sprite, std::ptrdiff_t index);
    void addSpriteNoQuad(Sprite* sprite, int z, int tag);

protected:
    SpriteBatchNode() = default;

    void updateBlendFunc();
    // Grows the atlas by a third; false when it cannot.
    bool increaseAtlasCapacity();
    // Gives the sprite and its subtree their atlas indices from `index` on.
    void updateAtlasIndex(Sprite* sprite, std::ptrdiff_t& index);
    void takeAtlasIndex(Sprite* sprite, std::ptrdiff_t index);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

}  // namespace tessel
