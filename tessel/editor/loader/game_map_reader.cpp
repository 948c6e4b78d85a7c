/*
 * Reads tile-map nodes of binary scene files. From editor XML it writes the common node options
 * plus the map's "FileData" resource into one flatbuffer table. At load time it checks the
 * resource type, that the file exists and that every visible layer names known tiles before
 * building a tiled map. When a check fails it returns a plain node that carries the same node
 * options and a text label saying what went wrong. Map info that cannot be read gives null
 * instead.
 */
#include <algorithm>

#include <tinyxml2.h>

#include "tessel/content/tmx_map_info.h"
#include "tessel/content/tmx_records.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"

namespace studio {

namespace {

// Keeps the low 29 bits of a gid and drops the three highest, so 0x80000005 compares as 5.
constexpr uint32_t kGidWithoutFlags = 0x1FFFFFFF;

// True when some cell of the layer names a tile of some tile set (tile sets
// scanned from the last to the first).
bool layerUsesKnownTiles(tessel::TMXLayerInfo* layer, const tessel::Vector<tessel::TMXTilesetInfo*>& tilesets) {
    const std::vector<uint32_t>& tiles = layer->getTileVector();
    const int64_t cells = layer->cellCount();
    // A negative cell count checks nothing, and the count never runs past the stored tiles.
    const size_t count = cells < 0 ? 0 : std::min<size_t>(static_cast<size_t>(cells), tiles.size());
    for (size_t t = tilesets.size(); t-- > 0;) {
        const tessel::TMXTilesetInfo* tileset = tilesets.at(t);
        if (!tileset) continue;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t gid = tiles[i];
            // Empty cells (gid 0) never count. A single cell at or above any tile set's first gid
            // is enough to return true.
            if (gid != 0 && (gid & kGidWithoutFlags) >= tileset->getFirstGid()) return true;
        }
    }
    return false;
}

// Applies the map's node options before the label, so a failed map still takes its place and size
// in the scene.
tessel::Node* labelledNode(const CsbGameMapOptions* o, const std::string& text) {
    tessel::Node* node = tessel::Node::create();
    if (!node) return nullptr;
    NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
    addReaderLabel(node, text);
    return node;
}

}  // namespace

GameMapReader* GameMapReader::getInstance() { return sharedReader<GameMapReader>(); }
tessel::Ref* GameMapReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                            flatbuffers::FlatBufferBuilder* builder) {
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    auto resource = writeResource(builder, readResource(objectData, "FileData", /*readType=*/false));
    return tableOffset(CreateCsbGameMapOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource));
}

void GameMapReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbGameMapOptions>(table);
    if (o) NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

tessel::Node* GameMapReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* o = asTable<CsbGameMapOptions>(table);
    if (!o) return nullptr;
    const CsbResource* r = o->fileNameData();
    const std::string path = r && r->path() ? r->path()->str() : std::string();
    // Any resource type other than 0 is reported with an empty path, so the label reads " missed".
    if (r && r->resourceType() != 0) return labelledNode(o, std::string(" missed"));
    if (!tessel::FileUtils::getInstance()->isFileExist(path)) return labelledNode(o, path + " missed");

    tessel::TMXMapInfo* info = tessel::TMXMapInfo::create(path);
    if (!info) return nullptr;
    const auto& layers = info->getLayers();
    if (layers.empty()) {
        tessel::Node* node = labelledNode(o, "Some error of gid are in TMX Layer ''");
        // Resets whatever scale the node options set, so the error label shows at scale 1.
        if (node) node->setScale(1.0f);
        return node;
    }
    for (tessel::TMXLayerInfo* layer : layers) {
        // Hidden layers are never checked. The first visible layer that fails stops the load and
        // names that layer in the label.
        if (!layer->isVisible()) continue;
        if (!layerUsesKnownTiles(layer, info->getTilesets())) {
            tessel::Node* node = labelledNode(o, "Some error of gid are in TMX Layer '" + layer->getName() + "'");
            if (node) node->setScale(1.0f);
            return node;
        }
    }
    tessel::TMXTiledMap* map = tessel::TMXTiledMap::create(path);
    if (map) NodeReader::getInstance()->applyOptions(map, untyped(o->nodeOptions()));
    return map;
}

bool GameMapReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbGameMapOptions>(options)->Verify(verifier);
}

}  // namespace studio
