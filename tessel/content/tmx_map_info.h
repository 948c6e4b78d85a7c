#pragma once

#include <cstdint>
#include <string>

#include "tessel/content/tmx_records.h"
#include "tessel/core/ref.h"
#include "tessel/core/sax_parser.h"
#include "tessel/core/value.h"
#include "tessel/core/vector.h"
#include "tessel/math/size.h"

namespace tessel {

// Reads a TMX map document (from a file or a string) into plain records:
// layers with their GIDs, tilesets, object groups and the property
// dictionaries. External tilesets (.tsx) are read in place of the element
// that names them. Builds no nodes and loads no textures.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    enum Orientation { kOrthogonal = 0, kHexagonal = 1, kIsometric = 2, kStaggered = 3 };
    enum ParentElement { kNone = 0, kMap = 1, kLayer = 2, kObjectGroup = 3, kObject = 4, kTile = 5 };
    enum LayerAttribute { kAttribNone = 1 << 0, kAttribBase64 = 1 << 1, kAttribGzip = 1 << 2, kAttribZlib = 1 << 3 };

    // Null when the file cannot be read or holds no map element.
    static TMXMapInfo* create(const std::string& tmxFile);
    // `resourcePath` is the directory that relative names in the text are
    // resolved against. Null for an empty text or one without a map element.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo() = default;
    ~TMXMapInfo() override = default;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    // SAXDelegator
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void handleText(void* ctx, const char* s, int len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    uint32_t getParentGID() const { return _parentGID; }
    void setParentGID(uint32_t gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    int getXMLTileIndex() const { return _xmlTileIndex; }
    void setXMLTileIndex(int index) { _xmlTileIndex = index; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getResourcePath() const { return _resources; }
    void setResourcePath(const std::string& path) { _resources = path; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    IntValueMap& getTileProperties() { return _tileProperties; }
    const IntValueMap& getTileProperties() const { return _tileProperties; }
    void setTileProperties(const IntValueMap& properties) { _tileProperties = properties; }
    uint32_t getCurrentFirstGID() const { return _currentFirstGID; }
    void setCurrentFirstGID(uint32_t gid) { _currentFirstGID = gid; }
    bool getRecordFirstGID() const { return _recordFirstGID; }
    void setRecordFirstGID(bool record) { _recordFirstGID = record; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // The directory (with its trailing '/') that a name in the current
    // document is relative to, or "" when there is none.
    std::string relativeBase() const;

    int _orientation = kOrthogonal;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = kNone;
    uint32_t _parentGID = 0;
    int _layerAttribs = kAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    IntValueMap _tileProperties;
    uint32_t _currentFirstGID = 0xFFFFFFFFu;
    bool _recordFirstGID = true;

    // Parse state beyond the records: which records are open (elements that
    // arrive outside them are ignored), and the external tileset being read.
    bool _sawMap = false;
    bool _inLayer = false;
    bool _inTileset = false;
    bool _inObjectGroup = false;
    bool _inObject = false;
    std::string _externalTileset;
};

}  // namespace tessel
