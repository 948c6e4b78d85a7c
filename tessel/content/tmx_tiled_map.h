#pragma once

#include <string>

#include "tessel/content/tmx_records.h"
#include "tessel/core/value.h"
#include "tessel/core/vector.h"
#include "tessel/scene/node.h"

namespace tessel {

class TMXLayer;
class TMXMapInfo;

// A tile map as a node: one TMXLayer child per visible layer, plus the map's
// object groups, map properties and tile properties.
class TMXTiledMap : public Node {
public:
    // Null when the map file cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Null when no map can be read from the text.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first layer child with exactly this name, or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    // A copy of the map property, or a null value. Values are the file's
    // text; convert them with the value conversions.
    Value getProperty(const std::string& propertyName) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const IntValueMap& getTileProperties() const { return _tileProperties; }
    void setTileProperties(const IntValueMap& properties) { _tileProperties = properties; }

    std::string getDescription() const override;

protected:
    // False when a visible layer cannot be made.
    bool buildWithMapInfo(TMXMapInfo* mapInfo);

private:
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    IntValueMap _tileProperties;
};

}  // namespace tessel
