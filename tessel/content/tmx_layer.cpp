/*
 * Builds a sprite-batch layer of map tiles from tileset, layer and map records.
 * initWithTilesetInfo takes the cell gids, creates an atlas sized for roughly a third of the
 * cells, and builds an index array. setupTiles, called after it, walks the cells and appends one
 * quad per drawable tile. appendTile reuses a single retained sprite to shape each quad, and
 * records the tile's cell in the index array at the quad's atlas position. removeChild reads that
 * entry back to clear the cell. Queries such as getTileGIDAt and getPositionAt work from the cells
 * and map geometry alone.
 */
#include "tessel/content/tmx_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "tessel/content/tmx_map_info.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/sprite.h"
#include "tmx_numbers.h"

namespace tessel {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TMXLayer::~TMXLayer() {
    safeRelease(_tileSet);
    safeRelease(_reusedTile);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // A missing tileset is allowed: the layer then keeps its cells but draws nothing.
    if (!layerInfo || !mapInfo) return false;
    Texture2D* texture = nullptr;
    if (tilesetInfo) {
        texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->getSourceImage());
        if (!texture) log("TMXLayer: no texture '%s' for layer '%s'", tilesetInfo->getSourceImage().c_str(),
                          layerInfo->getName().c_str());
    }
    const bool tileSizeUsable = tilesetInfo && tilesetInfo->getTileSize().width > 0 &&
                                tilesetInfo->getTileSize().height > 0;
    if (tilesetInfo && !tileSizeUsable) {
        log("TMXLayer: tileset '%s' has no usable tile size", tilesetInfo->getName().c_str());
    }
    // Tiles are appended only when there is both a texture and a positive tile size.
    _drawable = texture && tileSizeUsable;
    if (!texture) {
        // Without a texture the layer still answers for its cells.
        texture = new (std::nothrow) Texture2D();
        if (!texture) return false;
        texture->autorelease();
    }

    // The cells: the record's, or all empty when its data could not be read.
    const int64_t cells = layerInfo->cellCount();
    _tiles = layerInfo->takeTiles();
    // When the cells could not be read, the layer falls back to all-empty cells of the expected
    // count.
    if (_tiles.empty() && cells > 0) _tiles.assign(static_cast<size_t>(cells), 0u);

    // The atlas starts at 35% of the cells plus one; for example, 100 cells give 36. setupTiles
    // grows it if more are drawn.
    const auto capacity = static_cast<std::ptrdiff_t>(static_cast<float>(_tiles.size()) * 0.35f + 1);
    if (!initFromTexture(texture, capacity)) return false;

    _layerName = layerInfo->getName();
    _layerSize = layerInfo->getLayerSize();
    _opacity = layerInfo->getOpacity();
    _properties = layerInfo->getProperties();
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    // A non-positive or NaN scale falls back to 1, because positions and sizes below are divided
    // by it.
    if (!(_contentScaleFactor > 0)) _contentScaleFactor = 1.0f;
    setRetained(_tileSet, tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = calculateLayerOffset(layerInfo->getOffset());
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));

    _atlasIndexArray.reset(rawArrayNew(static_cast<int64_t>(_tiles.size())));
    if (!_atlasIndexArray) return false;

    // The content size is in points; for example, 10×8 tiles of 32 pixels at scale 2 give 160×128.
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  tmx::saturateToInt(_mapTileSize.width), tmx::saturateToInt(_mapTileSize.height));
    return text;
}

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    switch (_layerOrientation) {
        // Offsets are multiplied by the tile size, with y negated because map rows run downward.
        // In the isometric case, tw=32, th=16 and offset (1,2) give (-16,-24).
        case TMXMapInfo::kOrthogonal: return Vec2(offset.x * tw, -offset.y * th);
        case TMXMapInfo::kIsometric:
            return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
        case TMXMapInfo::kStaggered: {
            // On staggered maps, odd rows shift half a tile to the right.
            const float d = std::abs(tmx::saturateToInt(offset.y)) % 2 == 1 ? tw / 2 : 0;
            return Vec2(offset.x * tw + d, -offset.y * th / 2);
        }
        default: return Vec2();
    }
}

void TMXLayer::setupTiles() {
    // Nearest filtering is always set, and properties are parsed even for a layer that will not
    // draw.
    if (_tileSet) _tileSet->setImageSize(_textureAtlas->getTexture()->getContentSizeInPixels());
    _textureAtlas->getTexture()->setNearestFiltering();
    parseInternalProperties();
    if (!_drawable) return;
    const int64_t width = tmx::saturateToInt(_layerSize.width);
    // A zero or negative width would make the modulo below invalid, so no tiles are placed.
    if (width <= 0) return;
    // One atlas growth for the whole layer instead of one per third more
    // quads: each growth reallocates and re-uploads the whole atlas.
    const std::ptrdiff_t drawn = std::count_if(_tiles.begin(), _tiles.end(), [this](uint32_t gid) {
        // Only gids at or above the tileset's first gid, with their flip bits cleared, become
        // quads; this matches appendTile.
        return gid != 0 && (gid & kTMXFlippedMask) >= _tileSet->getFirstGid();
    });
    if (drawn > _textureAtlas->getCapacity()) _textureAtlas->resizeCapacity(drawn);
    // Row by row from the top-left cell; the cell array bounds the walk.
    for (size_t i = 0; i < _tiles.size(); ++i) {
        if (_tiles[i] == 0) continue;
        // Cells are laid out row by row. With width 10, cell 23 is tile (3,2).
        const auto x = static_cast<float>(static_cast<int64_t>(i) % width);
        const auto y = static_cast<float>(static_cast<int64_t>(i) / width);
        appendTile(_tiles[i], Vec2(x, y));
    }
}

void TMXLayer::parseInternalProperties() {
    const Value vertexZ = getProperty("ts_vertexz");
    if (vertexZ.isNull()) return;
    // "automatic" switches to the alpha-test shader with the threshold taken from ts_alpha_func.
    // Any other value is read as a fixed integer z.
    if (vertexZ.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        GLProgramState* state = GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (!state) return;
        setGLProgramState(state);
        const float alphaValue = getProperty("ts_alpha_func").asFloat();
        GLProgram* program = state->getGLProgram();
        program->use();
        program->setUniform1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), alphaValue);
    } else {
        _vertexZvalue = vertexZ.asInt();
    }
}

int TMXLayer::getVertexZAt(const Vec2& pos) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    const double w = _layerSize.width;
    const double h = _layerSize.height;
    switch (_layerOrientation) {
        case TMXMapInfo::kOrthogonal:
        // The z depends only on the row. For example, h=20 and y=5 give -15, so lower rows get a
        // larger z.
        case TMXMapInfo::kStaggered: return tmx::saturateToInt(-(h - pos.y));
        case TMXMapInfo::kIsometric: {
            const double sum = tmx::saturateToInt(w + h);
            // For isometric maps, z grows with x+y. For example, a 10×10 map at (3,4) gives
            // -(20-7) = -13.
            return tmx::saturateToInt(-(sum - (static_cast<double>(pos.x) + pos.y)));
        }
        default: return 0;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float w = _layerSize.width;
    const float h = _layerSize.height;
    Vec2 result;
    switch (_layerOrientation) {
        // Row 0 is at the top. For example, 32-pixel tiles, h=10 and pos (2,0) give (64,288) in
        // pixels, before dividing by the scale.
        case TMXMapInfo::kOrthogonal: result = Vec2(pos.x * tw, (h - pos.y - 1) * th); break;
        case TMXMapInfo::kIsometric:
            result = Vec2(tw / 2 * (w + pos.x - pos.y - 1), th / 2 * ((h * 2 - pos.x - pos.y) - 2));
            break;
        case TMXMapInfo::kHexagonal: {
            // On hexagonal maps, columns sit three quarters of a tile apart and odd columns drop
            // half a tile.
            const float e = tmx::saturateToInt(pos.x) % 2 == 1 ? -th / 2 : 0;
            result = Vec2(pos.x * tw * 3 / 4, (h - pos.y - 1) * th + e);
            break;
        }
        case TMXMapInfo::kStaggered: {
            const float d = tmx::saturateToInt(pos.y) % 2 == 1 ? tw / 2 : 0;
            result = Vec2(pos.x * tw + d, (h - pos.y - 1) * th / 2);
            break;
        }
        default: break;
    }
    return Vec2(result.x / _contentScaleFactor, result.y / _contentScaleFactor);
}

int64_t TMXLayer::cellIndex(const Vec2& pos) const {
    const double index = std::trunc(static_cast<double>(pos.x) + static_cast<double>(pos.y) * _layerSize.width);
    // Coordinates outside the layer, or NaN, give -1. The size check also covers a cell array
    // shorter than the layer.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < _layerSize.width && pos.y < _layerSize.height)) return -1;
    if (!(index >= 0) || index >= static_cast<double>(_tiles.size())) return -1;
    return static_cast<int64_t>(index);
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) const {
    const int64_t index = cellIndex(tileCoordinate);
    // A cell that is out of range reads as empty, and its flags read as 0.
    const uint32_t gid = index < 0 ? 0u : _tiles[static_cast<size_t>(index)];
    if (flags) *flags = gid & kTMXFlippedAll;
    return gid & kTMXFlippedMask;
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    const auto found = _properties.find(propertyName);
    return found == _properties.end() ? Value() : found->second;
}

void TMXLayer::appendTile(uint32_t gid, const Vec2& pos) {
    if (gid == 0 || (gid & kTMXFlippedMask) < _tileSet->getFirstGid()) return;
    Rect rect = _tileSet->getRectForGID(gid);
    rect = Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    // z is the tile's cell index; the index array records it for the new quad.
    const int64_t z = tmx::saturateToInt(pos.x + pos.y * _layerSize.width);
    Sprite* tile = reuseTileSprite(rect);
    if (!tile) return;
    prepareTileSprite(tile, pos, gid);
    // The quad goes at the end of the atlas, at the index array's current count.
    const int64_t indexForZ = _atlasIndexArray->count;
    const std::ptrdiff_t quadsBefore = _textureAtlas->getTotalQuads();
    insertSpriteQuad(tile, static_cast<std::ptrdiff_t>(indexForZ));
    // Keep the index array in step with the atlas: no entry for a quad the
    // atlas could not take.
    if (_textureAtlas->getTotalQuads() == quadsBefore) return;
    if (!rawArrayInsertAt(_atlasIndexArray.get(), static_cast<std::intptr_t>(z), indexForZ)) {
        // If the index entry cannot be added, the quad is removed as well, so the two stay the
        // same length.
        _textureAtlas->removeQuadAtIndex(static_cast<std::ptrdiff_t>(indexForZ));
    }
}

Sprite* TMXLayer::reuseTileSprite(const Rect& rect) {
    if (!_reusedTile) {
        _reusedTile = Sprite::createFromTexture(_textureAtlas->getTexture(), rect, false);
        if (!_reusedTile) return nullptr;
        _reusedTile->setBatchNode(this);
        // The one sprite is retained for the layer's lifetime and released in the destructor.
        _reusedTile->retain();
    } else {
        // Off the batch first, so that setting the rectangle writes no quad.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::prepareTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    // Every property is reset on each call because the same sprite shapes every tile.
    sprite->setPosition(getPositionAt(pos));
    sprite->setPositionZ(static_cast<float>(getVertexZAt(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (gid & kTMXTileDiagonalFlag) {
        // A diagonal flip is a quarter turn about the tile's centre, mirrored
        // as the other two flags say.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Vec2 position = sprite->getPosition();
        // The shift uses height and width swapped, because the turned tile's anchor moves to its
        // centre.
        sprite->setPosition(Vec2(position.x + sprite->getContentSize().height / 2,
                                 position.y + sprite->getContentSize().width / 2));
        const uint32_t flags = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flags == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flags == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flags == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kTMXTileHorizontalFlag) sprite->setFlippedX(true);
        if (gid & kTMXTileVerticalFlag) sprite->setFlippedY(true);
    }
}

// Adding children is ignored; the layer holds only its own tile quads.
void TMXLayer::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite || sprite->getParent() != this) return;
    const int64_t atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex >= 0 && atlasIndex < _atlasIndexArray->count) {
        // The index entry at the sprite's atlas position names its cell. That cell is cleared, so
        // gid queries report it as empty afterwards.
        const std::intptr_t cell = _atlasIndexArray->items[atlasIndex];
        if (cell >= 0 && static_cast<size_t>(cell) < _tiles.size()) _tiles[static_cast<size_t>(cell)] = 0;
        rawArrayRemoveAt(_atlasIndexArray.get(), atlasIndex);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

}  // namespace tessel
