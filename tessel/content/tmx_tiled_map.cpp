/*
 * Builds a tile map node from a parsed map description. Both init paths zero the content size and
 * parse the file or text into a TMXMapInfo. buildWithMapInfo then copies the map-wide data and
 * adds one TMXLayer child per visible layer, choosing each layer's tileset by scanning its GIDs.
 * The content size grows to the largest layer.
 */
#include "tessel/content/tmx_tiled_map.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessel/content/tmx_layer.h"
#include "tessel/content/tmx_map_info.h"

namespace tessel {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    // An allocation failure gives null instead of throwing. A failed init deletes the object, so
    // callers get either null or an autoreleased map.
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    // The size is zeroed first because buildWithMapInfo only widens it with std::max against the
    // current value.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    return mapInfo && buildWithMapInfo(mapInfo);
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    return mapInfo && buildWithMapInfo(mapInfo);
}

bool TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    // Only layers that are visible and added are counted. With layers A (hidden), B and C, B is
    // added with 0 and C with 1.
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->isVisible()) continue;
        TMXLayer* layer = parseLayer(layerInfo, mapInfo);
        // Stops at the first layer that cannot be made; layers added before it stay children.
        if (!layer) return false;
        addChild(layer, index, index);
        const Size& layerSize = layer->getContentSize();
        const Size& current = getContentSize();
        setContentSize(Size(std::max(current.width, layerSize.width), std::max(current.height, layerSize.height)));
        ++index;
    }
    return true;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer) return nullptr;
    // This is reached only after TMXLayer::create succeeded, so a failed layer leaves its record
    // owning its cells.
    layerInfo->setOwnTiles(false);
    layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const uint32_t* tiles = layerInfo->getTiles();
    if (!tiles) return nullptr;
    const size_t cells = layerInfo->getTileVector().size();
    const auto& tilesets = mapInfo->getTilesets();
    // Walks the tilesets from last to first and returns the first one that has any nonzero GID at
    // or above its first GID. With first GIDs 1 and 101 and cells {0, 5, 0}, tileset 101 is
    // skipped and tileset 1 is returned. A layer whose cells are all 0 gives null.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        for (size_t i = 0; i < cells; ++i) {
            // Flip flags are masked off so a flipped tile counts by its global id.
            const uint32_t gid = tiles[i] & kTMXFlippedMask;
            if (gid != 0 && gid >= tileset->getFirstGid()) return tileset;
        }
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    const auto found = _properties.find(propertyName);
    return found == _properties.end() ? Value() : found->second;
}

std::string TMXTiledMap::getDescription() const {
    char text[64];
    // snprintf cuts short any text longer than the 64-byte buffer.
    std::snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

}  // namespace tessel
