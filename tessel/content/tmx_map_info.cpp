/*
 * Turns TMX XML into plain records: the SAX parser calls startElement, endElement and handleText,
 * and startElement collects the attributes into a map and hands them to one start handler per
 * element name. The handlers append layers, tilesets and object groups to their vectors and set
 * _parentElement, which decides where later property, tile and data elements land. Layer data
 * either arrives as per-tile elements written into a zeroed GID vector, or as base64 text that
 * handleText gathers and endData decodes. An external tileset is read by a nested parse into this
 * same object, with _externalTileset set so that its map element is skipped and its image names
 * resolve against its own file. Initialisation is internalInit followed by one parse, and it
 * succeeds only if a map element was seen.
 */
#include "tessel/content/tmx_map_info.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessel/core/base64.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/zip_utils.h"
#include "tmx_numbers.h"

namespace tessel {

namespace {

// The returned reference stays valid: kNull is a function-local static, and found->second lives in
// the caller's map. A missing attribute therefore goes through the same asString/asInt/asFloat
// calls as a present one.
const Value& attribute(const ValueMap& attributes, const char* name) {
    static const Value kNull;
    const auto found = attributes.find(name);
    return found == attributes.end() ? kNull : found->second;
}

// Keeps the trailing slash, so "maps/world/a.tmx" gives "maps/world/" and a name with no slash
// gives "".
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A malloc'd buffer from the byte helpers, freed on every path.
struct MallocBuffer {
    unsigned char* bytes = nullptr;
    // std::free on nullptr does nothing, so a buffer that a helper never filled is fine.
    ~MallocBuffer() { std::free(bytes); }
};

}  // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new (std::nothrow) TMXMapInfo();
    // A failed init deletes the object directly, since it was never autoreleased; on success it is
    // returned autoreleased.
    if (info && info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info && info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

// An empty argument leaves that field as it was, so each init entry point sets only the name it
// has.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = kAttribNone;
    _parentElement = kNone;
    _currentFirstGID = 0xFFFFFFFFu;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    if (!parseXMLFile(_TMXFileName)) return false;
    // A malformed document reaches the delegate as nothing at all.
    if (!_sawMap) log("TMX: no map element in %s", _TMXFileName.c_str());
    return _sawMap;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    if (!parseXMLString(tmxString)) return false;
    if (!_sawMap) log("TMX: no map element in the text");
    return _sawMap;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    // Empty text is refused before any parser is built, so createWithXML yields null for it.
    if (xmlString.empty()) return false;
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    return parser.parse(xmlString.data(), xmlString.size());
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    SAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    // The name is resolved to a full path here, whether it is the map file or an external tileset
    // path that startTileset has already resolved.
    return parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
}

// Tried in order: the directory of the tileset file being read, then the map file's directory if
// its name has a slash, then the resource path. A resource path of "maps" becomes "maps/"; an
// empty one or one ending in '/' is returned as is.
std::string TMXMapInfo::relativeBase() const {
    // Names inside an external tileset are relative to that tileset's file.
    if (!_externalTileset.empty()) return directoryOf(_externalTileset);
    if (_TMXFileName.find('/') != std::string::npos) return directoryOf(_TMXFileName);
    if (_resources.empty() || _resources.back() == '/') return _resources;
    return _resources + "/";
}

// Elements

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    ValueMap attributes;
    // The attribute list holds name/value pairs and ends at a null. The loop also stops at a name
    // with no value, and emplace keeps the first of two attributes that share a name.
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) attributes.emplace(atts[i], Value(atts[i + 1]));

    // A null name becomes "", which matches no branch, so it is ignored like any unknown element.
    const std::string element = name ? name : "";
    if (element == "map") {
        startMap(attributes);
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startMap(const ValueMap& attributes) {
    // A map element inside a tileset file is not the map being read.
    if (!_externalTileset.empty()) return;
    _sawMap = true;
    // An orientation string not in this list leaves _orientation as it was (kOrthogonal unless it
    // was set before).
    const std::string orientation = attribute(attributes, "orientation").asString();
    if (orientation == "orthogonal") {
        _orientation = kOrthogonal;
    } else if (orientation == "isometric") {
        _orientation = kIsometric;
    } else if (orientation == "hexagonal") {
        _orientation = kHexagonal;
    } else if (orientation == "staggered") {
        _orientation = kStaggered;
    }
    // A missing width, height or tile size converts from the null Value; object positions and
    // groups later scale by _tileSize, so they rely on this element coming first.
    _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
    _tileSize = Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
    _parentElement = kMap;
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source").asString();
    // With a source attribute, the tileset comes from another file. Its first GID is taken from
    // this element, clamped to 0 if negative, and _recordFirstGID is cleared so that the tileset
    // element inside the file uses _currentFirstGID instead of its own attribute.
    if (!source.empty()) {
        // A tileset file naming another tileset file (itself included) would
        // recurse without end; such files are not made by the editor.
        if (!_externalTileset.empty()) {
            log("TMX: tileset file %s names another tileset file (%s); ignored", _externalTileset.c_str(),
                source.c_str());
            return;
        }
        std::string path = relativeBase() + source;
        path = FileUtils::getInstance()->fullPathForFilename(path);
        const int firstGid = attribute(attributes, "firstgid").asInt();
        _currentFirstGID = firstGid < 0 ? 0u : static_cast<uint32_t>(firstGid);
        _recordFirstGID = false;
        _externalTileset = path;
        // The nested parse calls back into this object; every handler sees _externalTileset set
        // until it is cleared on the next line. Its result is not checked.
        parseXMLFile(path);
        _externalTileset.clear();
        // An unreadable file adds no tileset; the next one reads its own first GID.
        _recordFirstGID = true;
        _inTileset = false;
        return;
    }
    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset) return;
    tileset->setName(attribute(attributes, "name").asString());
    if (_recordFirstGID) {
        const int firstGid = attribute(attributes, "firstgid").asInt();
        tileset->setFirstGid(firstGid < 0 ? 0u : static_cast<uint32_t>(firstGid));
    } else {
        // The first GID handed down from the naming element is used once and then zeroed.
        tileset->setFirstGid(_currentFirstGID);
        _currentFirstGID = 0;
    }
    tileset->setSpacing(attribute(attributes, "spacing").asInt());
    tileset->setMargin(attribute(attributes, "margin").asInt());
    tileset->setTileSize(
        Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat()));
    _tilesets.pushBack(tileset);
    tileset->release();
    _inTileset = true;
}

void TMXMapInfo::startTile(const ValueMap& attributes) {
    // A tile inside layer data is one cell of per-tile XML data. It goes into the next slot of the
    // zeroed vector from startData; tiles past the cell count are dropped, and the index stops at
    // INT32_MAX instead of overflowing.
    if (_parentElement == kLayer) {
        if (!_inLayer || _layers.empty()) return;
        std::vector<uint32_t>& tiles = _layers.back()->getTileVector();
        // GIDs with flip flags exceed INT_MAX: read all 32 bits.
        const uint32_t gid = tmx::parseGid(attribute(attributes, "gid").asString());
        if (_xmlTileIndex >= 0 && static_cast<size_t>(_xmlTileIndex) < tiles.size()) tiles[_xmlTileIndex] = gid;
        if (_xmlTileIndex < INT32_MAX) ++_xmlTileIndex;
        return;
    }
    if (!_inTileset || _tilesets.empty()) return;
    // A tile inside a tileset maps its local id to a global one: firstgid 1 and id 5 give GID 6.
    // The empty map gives every such tile an entry, and kTile routes the property elements that
    // follow to it.
    _parentGID = _tilesets.back()->getFirstGid() + static_cast<uint32_t>(attribute(attributes, "id").asInt());
    _tileProperties[static_cast<int>(_parentGID)] = Value(ValueMap());
    _parentElement = kTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer) return;
    layer->setName(attribute(attributes, "name").asString());
    layer->setLayerSize(Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat()));
    const Value& visible = attribute(attributes, "visible");
    // An absent visible attribute means visible, and an absent opacity means 255; a present
    // opacity is a float turned into a byte by opacityByte.
    layer->setVisible(visible.isNull() ? true : visible.asBool());
    const Value& opacity = attribute(attributes, "opacity");
    layer->setOpacity(opacity.isNull() ? 255 : tmx::opacityByte(opacity.asFloat()));
    layer->setOffset(Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat()));
    _layers.pushBack(layer);
    layer->release();
    _inLayer = true;
    _parentElement = kLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    auto* group = new (std::nothrow) TMXObjectGroup();
    if (!group) return;
    group->setGroupName(attribute(attributes, "name").asString());
    // The group offset is given in tiles and stored in pixels: x = 2 with a tile width of 32 gives
    // 64.
    group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                  attribute(attributes, "y").asFloat() * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _inObjectGroup = true;
    _parentElement = kObjectGroup;
}

void TMXMapInfo::startImage(const ValueMap& attributes) {
    // Images of image layers and of anything but a tileset are not tileset images.
    if (!_inTileset || _tilesets.empty()) return;
    _tilesets.back()->setSourceImage(relativeBase() + attribute(attributes, "source").asString());
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    // Data outside an open layer is ignored.
    if (_parentElement != kLayer || !_inLayer || _layers.empty()) return;
    TMXLayerInfo* layer = _layers.back();
    // Each layer states its own encoding: nothing carries over from the last.
    _layerAttribs = 0;
    _storingCharacters = false;
    _currentString.clear();
    _xmlTileIndex = 0;
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    // Data with no encoding is per-tile XML. The vector is sized to the cell count and zeroed, so
    // cells with no tile element read as empty; a negative count means the layer size can't be
    // used, and the layer keeps no tiles.
    if (encoding.empty()) {
        _layerAttribs |= kAttribNone;
        const int64_t cells = layer->cellCount();
        if (cells < 0) {
            log("TMX: layer '%s' has an unusable size", layer->getName().c_str());
            return;
        }
        layer->setTiles(std::vector<uint32_t>(static_cast<size_t>(cells), 0u));
    } else if (encoding == "base64") {
        _layerAttribs |= kAttribBase64;
        _storingCharacters = true;
        if (compression == "gzip") {
            _layerAttribs |= kAttribGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= kAttribZlib;
        }
    } else {
        // Comma-separated data ("csv", the map editor's default) among others.
        log("TMX: layer '%s' data in encoding '%s' is not read; the layer stays empty", layer->getName().c_str(),
            encoding.c_str());
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    if (!_inObjectGroup || _objectGroups.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap object;
    // The raw attributes are copied first, a missing one as a null Value; x, y, width and height
    // are then replaced by converted values.
    for (const char* key : {"name", "type", "width", "height", "gid"}) object[key] = attribute(attributes, key);

    const Vec2& offset = group->getPositionOffset();
    // Objects are turned to a bottom-left origin. Example: 10 rows of 32 give mapHeight 320; y =
    // 40, height = 16 and offset.y = 0 give 320 - 40 - 0 - 16 = 264, which is then divided by the
    // content scale.
    const double mapHeight = static_cast<double>(_mapSize.height) * _tileSize.height;
    double scale = Director::getInstance()->getContentScaleFactor();
    // A scale that is zero, negative or NaN fails the test and becomes 1, so the divisions below
    // always have a positive divisor.
    if (!(scale > 0)) scale = 1;
    // asInt drops any fraction in the coordinates before the conversion.
    const double x = attribute(attributes, "x").asInt();
    const double y = attribute(attributes, "y").asInt();
    const double width = attribute(attributes, "width").asInt();
    const double height = attribute(attributes, "height").asInt();
    object["x"] = Value(static_cast<float>((x + offset.x) / scale));
    object["y"] = Value(static_cast<float>((mapHeight - y - offset.y - height) / scale));
    object["width"] = Value(static_cast<float>(width / scale));
    object["height"] = Value(static_cast<float>(height / scale));
    group->getObjects().emplace_back(std::move(object));
    _inObject = true;
    _parentElement = kObject;
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    // The open record chosen by _parentElement gets the property. For the map, layers and groups,
    // emplace keeps the first of two properties with one name; for objects and tiles, the last one
    // wins.
    switch (_parentElement) {
        case kMap: _properties.emplace(name, value); break;
        case kLayer:
            if (!_layers.empty()) _layers.back()->getProperties().emplace(name, value);
            break;
        case kObjectGroup:
            if (!_objectGroups.empty()) _objectGroups.back()->getProperties().emplace(name, value);
            break;
        case kObject: {
            if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty()) break;
            Value& object = _objectGroups.back()->getObjects().back();
            if (object.getType() == Value::Type::MAP) object.asValueMap()[name] = value;
            break;
        }
        case kTile: {
            Value& tile = _tileProperties[static_cast<int>(_parentGID)];
            // An entry that is not a map is replaced with an empty one before the property is
            // written.
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[name] = value;
            break;
        }
        default: break;
    }
}

void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    // Points are taken only inside an open object whose record is a map. An empty points attribute
    // stores nothing, and a non-empty one is parsed with the group's pixel offset.
    if (!_inObject || _objectGroups.empty() || _objectGroups.back()->getObjects().empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    Value& object = group->getObjects().back();
    if (object.getType() != Value::Type::MAP) return;
    const std::string points = attribute(attributes, "points").asString();
    if (points.empty()) return;
    object.asValueMap()[key] = Value(tmx::parsePoints(points, group->getPositionOffset()));
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    const std::string element = name ? name : "";
    if (element == "data") {
        endData();
    } else if (element == "map") {
        // The end of a tileset file's map element must not reset the routing of the map being
        // read.
        if (_externalTileset.empty()) _parentElement = kNone;
    } else if (element == "layer") {
        _parentElement = kNone;
        _inLayer = false;
    } else if (element == "objectgroup") {
        _parentElement = kNone;
        _inObjectGroup = false;
    } else if (element == "object") {
        _parentElement = kNone;
        _inObject = false;
    } else if (element == "tileset") {
        // Later inline tilesets read their own firstgid again.
        _recordFirstGID = true;
        _inTileset = false;
    }
}

void TMXMapInfo::endData() {
    if (_parentElement != kLayer || !_inLayer || _layers.empty()) return;
    TMXLayerInfo* layer = _layers.back();
    // Data that isn't base64 was already written cell by cell, or was never read; only the
    // per-tile index is reset.
    if (!(_layerAttribs & kAttribBase64)) {
        if (_layerAttribs & kAttribNone) _xmlTileIndex = 0;
        return;
    }
    _storingCharacters = false;
    // The text never outlives its layer, whatever happens to it below.
    const std::string text = std::move(_currentString);
    _currentString.clear();

    const int64_t cells = layer->cellCount();
    if (cells < 0) {
        log("TMX: layer '%s' has an unusable size", layer->getName().c_str());
        return;
    }
    // The text length is passed as an unsigned int, so longer text is skipped and the layer keeps
    // no tiles.
    if (text.size() > UINT32_MAX) return;
    MallocBuffer decoded;
    const unsigned int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                                    static_cast<unsigned int>(text.size()), &decoded.bytes);
    if (!decoded.bytes) {
        log("TMX: layer '%s' data is not base64", layer->getName().c_str());
        return;
    }
    const unsigned char* bytes = decoded.bytes;
    size_t length = decodedLength;
    MallocBuffer inflated;
    if (_layerAttribs & (kAttribGzip | kAttribZlib)) {
        const ssize_t inflatedLength =
            ZipUtils::inflateMemoryWithHint(decoded.bytes, decodedLength, &inflated.bytes, cells * 4);
        if (!inflated.bytes) {
            log("TMX: layer '%s' data does not inflate", layer->getName().c_str());
            return;
        }
        bytes = inflated.bytes;
        length = static_cast<size_t>(inflatedLength);
    }
    // Short data would leave cells unread: the layer is refused instead.
    if (length < static_cast<size_t>(cells) * 4) {
        log("TMX: layer '%s' holds %zu bytes of data for %lld cells", layer->getName().c_str(), length,
            static_cast<long long>(cells));
        return;
    }
    std::vector<uint32_t> tiles(static_cast<size_t>(cells));
    for (size_t i = 0; i < tiles.size(); ++i) {
        const unsigned char* p = bytes + i * 4;
        // Each cell is a little-endian 32-bit GID: the bytes 2A 01 00 00 give 0x12A = 298. Any
        // bytes past cells * 4 are ignored.
        tiles[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    layer->setTiles(std::move(tiles));
}

void TMXMapInfo::handleText(void* /*ctx*/, const char* s, int len) {
    // Text can come in several pieces, so each one is appended; nothing is kept outside base64
    // data.
    if (_storingCharacters && s && len > 0) _currentString.append(s, static_cast<size_t>(len));
}

}  // namespace tessel
