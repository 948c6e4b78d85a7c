#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/value.h"
#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

// The top three bits of a tile GID are flip flags; the rest is the global id.
enum TMXTileFlags : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000u,
    kTMXTileVerticalFlag = 0x40000000u,
    kTMXTileDiagonalFlag = 0x20000000u,
    kTMXFlippedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
    kTMXFlippedMask = ~kTMXFlippedAll,
};

// One tile layer of a map file: its cells as GIDs in row order from the
// top-left cell. A layer whose data could not be read holds no cells.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;

    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }

    // Width x height GIDs, or none. Null when there are no cells.
    const uint32_t* getTiles() const { return _tiles.empty() ? nullptr : _tiles.data(); }
    std::vector<uint32_t>& getTileVector() { return _tiles; }
    bool hasTiles() const { return !_tiles.empty(); }
    void setTiles(std::vector<uint32_t> tiles) { _tiles = std::move(tiles); }
    // Hands the cells over (to the layer node that draws them): the record
    // keeps none afterwards and no longer owns any.
    std::vector<uint32_t> takeTiles();

    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    uint8_t getOpacity() const { return _opacity; }
    void setOpacity(uint8_t opacity) { _opacity = opacity; }
    bool isOwnTiles() const { return _ownTiles; }
    void setOwnTiles(bool own) { _ownTiles = own; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }

    // The number of cells that width x height describe, or -1 when the size
    // is negative, not finite or beyond what a layer may hold.
    int64_t cellCount() const;

private:
    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    std::vector<uint32_t> _tiles;
    bool _visible = false;
    uint8_t _opacity = 0;
    bool _ownTiles = true;
    Vec2 _offset;
};

// A tileset: which GIDs it covers and how its image is cut into tiles.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;

    // The tile's rectangle in the tileset image, in pixels.
    Rect getRectForGID(uint32_t gid) const;
    // The tiles in one image row; 0 when no whole tile fits or the sizes
    // make no sense (a zero or negative tile size plus spacing).
    uint32_t columns() const;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    uint32_t getFirstGid() const { return _firstGid; }
    void setFirstGid(uint32_t gid) { _firstGid = gid; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getSpacing() const { return _spacing; }
    void setSpacing(int spacing) { _spacing = spacing; }
    int getMargin() const { return _margin; }
    void setMargin(int margin) { _margin = margin; }
    const std::string& getSourceImage() const { return _sourceImage; }
    void setSourceImage(const std::string& path) { _sourceImage = path; }
    const Size& getImageSize() const { return _imageSize; }
    void setImageSize(const Size& size) { _imageSize = size; }

private:
    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

// A group of objects: each object is a ValueMap with "name", "type", "x",
// "y", "width", "height", "gid" and, for outlines, "points" or
// "polylinePoints".
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace tessel
