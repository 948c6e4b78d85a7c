#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/content/tmx_records.h"
#include "tessel/core/raw_array.h"
#include "tessel/core/value.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {

class Sprite;
class TMXMapInfo;

// One tile layer of a map: a sprite batch node whose atlas holds one quad
// per non-empty cell, cut from a single tileset texture. The cells are not
// child nodes; one reused sprite makes every quad.
class TMXLayer : public SpriteBatchNode {
public:
    // Null when the initialisation fails. The tileset may be null (a layer
    // whose cells are all empty): the layer then draws nothing.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer() = default;
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Fills the atlas from the GIDs; called once, when the map is built.
    void setupTiles();

    // The cell's global id (flip flags cleared; 0 = empty), and its flags
    // through `flags` when given. y = 0 is the top row. Cells outside the
    // layer read as empty.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    // The cell's bottom-left corner in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    // A copy of the layer property, or a null value.
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    const uint32_t* getTiles() const { return _tiles.empty() ? nullptr : _tiles.data(); }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    int getVertexZValue() const { return _vertexZvalue; }
    bool isUsingAutomaticVertexZ() const { return _useAutomaticVertexZ; }

    std::string getDescription() const override;

    using SpriteBatchNode::addChild;
    // The layer takes no children this way.
    void addChild(Node* child, int localZOrder, int tag) override;
    // Empties the sprite's cell and drops its quad.
    void removeChild(Node* child, bool cleanup = true) override;

private:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void parseInternalProperties();
    int getVertexZAt(const Vec2& tileCoordinate) const;
    void appendTile(uint32_t gid, const Vec2& tileCoordinate);
    Sprite* reuseTileSprite(const Rect& rect);
    void prepareTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);
    // The cell index of a coordinate, or -1 outside the layer.
    int64_t cellIndex(const Vec2& tileCoordinate) const;

    struct RawArrayFree {
        void operator()(RawArray* array) const { rawArrayFree(array); }
    };

    std::string _layerName;
    uint8_t _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::unique_ptr<RawArray, RawArrayFree> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    std::vector<uint32_t> _tiles;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
    // Whether the tileset can be cut into quads (a texture and a tile size).
    bool _drawable = false;
};

}  // namespace tessel
