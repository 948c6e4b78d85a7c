// The game's fixed data: the level table ("Data/Level.json") and the game
// parameters ("Data/Param.json"), read once at start-up.
#pragma once

#include <map>
#include <memory>

namespace tessel {
class Sprite;
class TMXTiledMap;
}  // namespace tessel

// One level: where it sits in the level list and its map and picture.
class LevelVo {
public:
    LevelVo() = default;
    ~LevelVo();
    LevelVo(const LevelVo&) = delete;
    LevelVo& operator=(const LevelVo&) = delete;

    int getLevelId() const { return _levelId; }
    void setLevelId(int id) { _levelId = id; }
    int getArea() const { return _area; }
    void setArea(int area) { _area = area; }
    int getOrder() const { return _order; }
    void setOrder(int order) { _order = order; }
    int getFileId() const { return _fileId; }
    // Loads "<id>.tmx" and "map/<id>.png" and keeps both.
    void setFileId(int fileId);
    tessel::TMXTiledMap* getTiledMap() const { return _tiledMap; }
    tessel::Sprite* getMapSprite() const { return _mapSprite; }

private:
    int _levelId = 0;
    int _area = 0;
    int _order = 0;
    int _fileId = 0;
    tessel::TMXTiledMap* _tiledMap = nullptr;
    tessel::Sprite* _mapSprite = nullptr;
};

struct ParamVo {
    int id = 0;
    int hintInitial = 0;
    int hintCost = 0;
    int classNums = 0;
    int classOpen = 0;

    int getId() const { return id; }
    int getHintInitial() const { return hintInitial; }
    int getHintCost() const { return hintCost; }
    int getClassNums() const { return classNums; }
    int getClassOpen() const { return classOpen; }
    void setId(int v) { id = v; }
    void setHintInitial(int v) { hintInitial = v; }
    void setHintCost(int v) { hintCost = v; }
    void setClassNums(int v) { classNums = v; }
    void setClassOpen(int v) { classOpen = v; }
};

class DataUtil {
public:
    // Created on first use, reading both files.
    static DataUtil* getInstance();
    // For tests and shutdown: the next getInstance reads the files again.
    static void destroyInstance();

    void loadLevels();
    void Param();

    // The first level, by ascending id, with this area and order; null when none.
    LevelVo* getLevel(int area, int order) const;
    bool hasArea(int area) const;
    // The parameters read last; null when none could be read.
    const ParamVo* getParam() const { return _param.get(); }
    const std::map<int, std::unique_ptr<LevelVo>>& levels() const { return _levels; }

private:
    std::map<int, std::unique_ptr<LevelVo>> _levels;
    std::unique_ptr<ParamVo> _param;
};
