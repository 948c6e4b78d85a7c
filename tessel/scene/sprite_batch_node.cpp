/*
 * Keeps a texture atlas in step with a tree of sprites so that they can all be drawn by one batch
 * command. Sprites that come in through addChild are appended with their subtrees by appendSprite,
 * which gives each one a slot in _descendants and a quad in the atlas at the same index.
 * removeSpriteQuads undoes this and shifts the later indices down. Before drawing, visit calls
 * sortAllChildren, which, when the reorder flag is set, walks the tree and swaps quads and
 * descendants so that atlas order matches drawing order. draw then updates each child and submits
 * the whole atlas as one command.
 */
#include "tessel/scene/sprite_batch_node.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"

namespace tessel {

namespace {

// Children whose quads are updated are fetched this far ahead.
constexpr size_t kPrefetchChildrenAhead = 8;

// Textures without premultiplied alpha get the straight-alpha blend, while a null texture or a
// premultiplied one gets the premultiplied blend.
BlendFunc blendFor(const Texture2D* texture) {
    return texture && !texture->hasPremultipliedAlpha() ? BlendFunc::STRAIGHT_ALPHA : BlendFunc::PREMULTIPLIED_ALPHA;
}

}  // namespace

// Returns an autoreleased node, or null when allocation or initialisation fails, in which case the
// half-built node is deleted directly.
SpriteBatchNode* SpriteBatchNode::createFromTexture(Texture2D* texture, std::ptrdiff_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode && batchNode->initFromTexture(texture, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch node must not keep pointing at it.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    safeRelease(_textureAtlas);
}

bool SpriteBatchNode::init() {
    // The empty texture is autoreleased and passed on with capacity 0, which initFromTexture turns
    // into the default.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    texture->autorelease();
    return initFromTexture(texture, 0);
}

bool SpriteBatchNode::initFromTexture(Texture2D* texture, std::ptrdiff_t capacity) {
    // A zero or negative capacity falls back to DEFAULT_CAPACITY (29).
    if (capacity <= 0) capacity = DEFAULT_CAPACITY;
    _blendFunc = blendFor(texture);
    auto* atlas = new (std::nothrow) TextureAtlas();
    // A failed atlas init returns false and leaves any previous atlas in place.
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return false;
    }
    // The old atlas is released only once the new one is ready, so a failed re-init keeps the old
    // state.
    safeRelease(_textureAtlas);
    _textureAtlas = atlas;
    // Recomputes the blend from the atlas's own texture and also sets opacity-modify-RGB, which
    // blendFor alone does not do.
    updateBlendFunc();
    // Reserving both vectors avoids reallocation while the first capacity sprites are added.
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));
    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

std::string SpriteBatchNode::getDescription() const {
    char text[64];
    // 64 bytes fits the fixed text plus any int tag.
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas->getTexture(); }

void SpriteBatchNode::setTexture(Texture2D* texture) {
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    const Texture2D* texture = _textureAtlas->getTexture();
    _blendFunc = blendFor(texture);
    // Colour is scaled by opacity only for premultiplied textures, and a null texture leaves it
    // off.
    setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    // Grows by about a third, and the +4 makes the result round up: capacity 29 gives (116 + 4) /
    // 3 = 40, and capacity 0 gives 1, so growth never stays at zero.
    const std::ptrdiff_t capacity = (_textureAtlas->getCapacity() * 4 + 4) / 3;
    if (_textureAtlas->resizeCapacity(capacity)) return true;
    log("SpriteBatchNode: the atlas cannot grow to %d quads", static_cast<int>(capacity));
    return false;
}

// Sprites joining and leaving

void SpriteBatchNode::appendSprite(Sprite* sprite) {
    // Marks ordering dirty so that the next sortAllChildren moves the new quad to its z-order
    // place instead of leaving it at the end.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // If growth fails, the sprite still points at this batch node but has no descendant entry and
    // no quad.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) return;
    // Sprites added without a quad count as descendants but hold no slot, so
    // the new index can lie beyond the atlas: grow until it fits.
    const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(_descendants.size());
    // For example, three descendants with capacity 2 grow the atlas from 2 to 4 before the insert.
    while (index >= _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) return;
    }

    _descendants.push_back(sprite);
    sprite->setAtlasIndex(index);
    // The descendant slot and the atlas index are equal, which takeAtlasIndex and
    // removeSpriteQuads depend on.
    _textureAtlas->insertQuad(sprite->getQuad(), index);

    // Children are appended depth first after their parent, and sortAllChildren later moves
    // negative-z children ahead of it.
    for (Node* child : std::as_const(*sprite).getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendSprite(childSprite);
    }
}

void SpriteBatchNode::removeSpriteQuads(Sprite* sprite) {
    const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(sprite->getAtlasIndex());
    // An index outside the quads removes no quad, but the descendant entry below is still dropped.
    if (index >= 0 && index < _textureAtlas->getTotalQuads()) _textureAtlas->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);

    auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        // Each later descendant moves down one slot, so its atlas index is decremented to match:
        // removing slot 2 of 5 turns indices 3 and 4 into 2 and 3.
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }

    // Children are removed after their parent, and each one searches _descendants again.
    for (Node* child : std::as_const(*sprite).getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteQuads(childSprite);
    }
}

void SpriteBatchNode::insertSpriteQuad(Sprite* sprite, std::ptrdiff_t index) {
    if (!sprite || index < 0) return;
    // Grows until the index fits and at least one free slot remains for the quad being inserted.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    // Clamping keeps the quads contiguous, so the recorded atlas index can differ from the slot:
    // index 10 with 4 quads inserts at slot 4 while the sprite keeps index 10.
    _textureAtlas->insertQuad(sprite->getQuad(), std::min(index, _textureAtlas->getTotalQuads()));
    sprite->setDirty(true);
    // Writes the sprite's quad into the atlas at once rather than at the next draw.
    sprite->updateTransform();
}

void SpriteBatchNode::addSpriteNoQuad(Sprite* sprite, int z, int tag) {
    if (!sprite) return;
    // z becomes the atlas index, and the sprite goes before the first descendant whose index is
    // equal or greater, so _descendants stays sorted by index.
    sprite->setAtlasIndex(z);
    auto position = std::find_if(_descendants.begin(), _descendants.end(),
                                 [z](const Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(position, sprite);
    Node::addChild(sprite, z, tag);
    // Cleared after Node::addChild, so the next sort leaves these caller-managed indices alone
    // unless something else marks it dirty.
    _reorderChildDirty = false;
}

// Node overrides

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::addChild: only sprites can be added");
        return;
    }
    Node::addChild(child, localZOrder, tag);
    // The parent check confirms that Node::addChild accepted the child before its quads join the
    // atlas.
    if (child->getParent() == this) appendSprite(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::addChild: only sprites can be added");
        return;
    }
    Node::addChild(child, localZOrder, name);
    if (child->getParent() == this) appendSprite(sprite);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    // Quads leave the atlas before Node::removeChild, while the sprite's subtree is still
    // reachable through it.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteQuads(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Every descendant is detached before the nodes go, and both lists are then emptied together
    // so that slots and quads stay aligned.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    // An unchanged z order returns without touching the children.
    if (!child || child->getParent() != this || localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
}

// Ordering

void SpriteBatchNode::sortAllChildren() {
    // Runs only after something marks ordering dirty, and each run renumbers every descendant.
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (!_children.empty()) {
        for (Node* child : _children) child->sortAllChildren();
        // One counter runs through the whole recursive walk, so the indices go from 0 to n-1 in
        // drawing order.
        std::ptrdiff_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(sprite, index);
        }
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, std::ptrdiff_t& index) {
    bool taken = false;
    for (Node* child : std::as_const(*sprite).getChildren()) {
        if (!taken && child->getLocalZOrder() >= 0) {
            takeAtlasIndex(sprite, index++);
            taken = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(childSprite, index);
    }
    // No children, or all of them below zero.
    if (!taken) takeAtlasIndex(sprite, index++);
}

void SpriteBatchNode::takeAtlasIndex(Sprite* sprite, std::ptrdiff_t index) {
    const std::ptrdiff_t old = static_cast<std::ptrdiff_t>(sprite->getAtlasIndex());
    sprite->setAtlasIndex(index);
    // The atlas now holds the order: equal z orders keep it at later sorts.
    sprite->setOrderOfArrival(0);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(_descendants.size());
    // Only slots that both the atlas and the descendants hold are swapped.
    if (old == index || old < 0 || old >= count || index >= count || index >= _textureAtlas->getTotalQuads() ||
        old >= _textureAtlas->getTotalQuads()) {
        return;
    }
    // The sprite moves from slot old to slot index, and the sprite that held index moves to old
    // with its atlas index updated: taking index 1 from slot 3 swaps slots 1 and 3.
    _textureAtlas->swapQuads(old, index);
    _descendants[static_cast<std::size_t>(index)]->setAtlasIndex(old);
    std::swap(_descendants[static_cast<std::size_t>(old)], _descendants[static_cast<std::size_t>(index)]);
}

// Drawing

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node, or one the camera does not see, skips sorting and drawing alike.
    if (!_visible || !isSeenByVisitingCamera()) return;
    sortAllChildren();
    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    // This node's modelview is pushed for the draw and popped right after it.
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // An empty atlas submits no command.
    if (_textureAtlas->getTotalQuads() == 0) return;
    // Children are fetched a few ahead: a large batch waits on memory.
    const size_t count = _children.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kPrefetchChildrenAhead < count) {
            Sprite::prefetchForBatchedUpdate(_children.at(i + kPrefetchChildrenAhead));
        }
        // Each child refreshes its quad before the command is built, so the draw sees this frame's
        // positions.
        _children.at(i)->updateTransform();
    }
    // One command covers the whole atlas at this node's global z order.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

}  // namespace tessel
