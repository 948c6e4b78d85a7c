/*
 * Loads the level and parameter tables from JSON through rapidjson into a singleton that is built
 * on first use. getInstance runs loadLevels and then Param once. Each level record becomes a
 * LevelVo that loads and retains its tiled map and its picture. readInt causes a record with any
 * bad field to be skipped whole.
 */
#include "data_util.h"

#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/scene/sprite.h"

#include <rapidjson/document.h>

#include <string>

namespace {

DataUtil* s_instance = nullptr;

// Every member the tables name must be a 32-bit integer; an element that lacks
// one, or holds another kind of value, is skipped whole with a log line rather
// than read half-filled.
bool readInt(const rapidjson::Value& object, const char* key, int& out, const char* table) {
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsInt()) {
        tessel::log("DataUtil: %s element skipped: \"%s\" is missing or not a 32-bit integer", table, key);
        return false;
    }
    out = member->value.GetInt();
    return true;
}

bool parse(const char* file, rapidjson::Document& doc) {
    const std::string text = tessel::FileUtils::getInstance()->getStringFromFile(file);
    // The text's length is passed to the parser, and a document whose top level is not an object
    // is rejected as well.
    doc.Parse(text.c_str(), text.size());
    return !doc.HasParseError() && doc.IsObject();
}

}  // namespace

LevelVo::~LevelVo() {
    // Releases the retains taken in setFileId.
    if (_tiledMap) _tiledMap->release();
    if (_mapSprite) _mapSprite->release();
}

void LevelVo::setFileId(int fileId) {
    _fileId = fileId;
    // Setting the file again releases the previous map and picture first, so this level holds at
    // most one retain on each object.
    if (_tiledMap) _tiledMap->release();
    if (_mapSprite) _mapSprite->release();
    _tiledMap = tessel::TMXTiledMap::create(std::to_string(fileId) + ".tmx");
    _mapSprite = tessel::Sprite::create("map/" + std::to_string(fileId) + ".png");
    // A null result stays null and its getter returns null; only objects that were created are
    // retained.
    if (_tiledMap) _tiledMap->retain();
    if (_mapSprite) _mapSprite->retain();
}

DataUtil* DataUtil::getInstance() {
    if (!s_instance) {
        s_instance = new DataUtil();
        // Levels load before parameters, and each file is read once per instance.
        s_instance->loadLevels();
        s_instance->Param();
    }
    return s_instance;
}

void DataUtil::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void DataUtil::loadLevels() {
    rapidjson::Document doc;
    const bool ok = parse("Data/Level.json", doc);
    // The table is cleared first, so a repeated call replaces it; a missing or malformed file
    // leaves it empty.
    _levels.clear();
    if (!ok || !doc.HasMember("Level") || !doc["Level"].IsArray()) return;
    for (const auto& element : doc["Level"].GetArray()) {
        if (!element.IsObject()) continue;
        int id = 0, area = 0, order = 0, fileId = 0;
        if (!readInt(element, "levelId", id, "Level") || !readInt(element, "area", area, "Level") ||
            !readInt(element, "order", order, "Level") || !readInt(element, "fileId", fileId, "Level"))
            continue;
        // For duplicate ids the first valid record wins, and later ones are dropped without a log
        // line.
        if (_levels.count(id)) continue;  // the first record of an id stays
        auto level = std::make_unique<LevelVo>();
        level->setLevelId(id);
        level->setArea(area);
        level->setOrder(order);
        level->setFileId(fileId);
        _levels.emplace(id, std::move(level));
    }
}

void DataUtil::Param() {
    rapidjson::Document doc;
    if (!parse("Data/Param.json", doc)) {
        // A parse failure is logged here, unlike in loadLevels.
        tessel::log("DataUtil::Param parse json error!");
        return;
    }
    // A missing or non-array "Param" member leaves any earlier parameters in place.
    if (!doc.HasMember("Param") || !doc["Param"].IsArray()) return;
    for (const auto& element : doc["Param"].GetArray()) {
        if (!element.IsObject()) continue;
        ParamVo p;
        if (!readInt(element, "id", p.id, "Param") || !readInt(element, "hint_initial", p.hintInitial, "Param") ||
            !readInt(element, "hint_cost", p.hintCost, "Param") || !readInt(element, "class_nums", p.classNums, "Param") ||
            !readInt(element, "class_open", p.classOpen, "Param"))
            continue;
        // Each valid element replaces the previous one, so with three valid records the third is
        // kept.
        _param = std::make_unique<ParamVo>(p);
    }
}

// A linear scan over every level on each call.
LevelVo* DataUtil::getLevel(int area, int order) const {
    for (const auto& entry : _levels) {
        if (entry.second->getArea() == area && entry.second->getOrder() == order) return entry.second.get();
    }
    return nullptr;
}

// Returns true at the first level with this area; an empty table gives false.
bool DataUtil::hasArea(int area) const {
    for (const auto& entry : _levels) {
        if (entry.second->getArea() == area) return true;
    }
    return false;
}
