#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/map.h"
#include "tessel/core/ref.h"
#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/editor/animation/armatures/datas_movement.h"

namespace studio {

// What one configuration file added to the registry, so that it can be
// unloaded again. Names may repeat.
struct RelativeData {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

// The registry of armature, animation and texture records by name, and of
// what each configuration file brought in.
class ArmatureDataManager : public tessel::Ref {
public:
    static ArmatureDataManager* getInstance();
    // Drops the registry with its records, the sheets it holds and the
    // reader's list of loaded files.
    static void destroyInstance();

    // Clears the three record maps.
    virtual bool init();
    // Removes every name the file registered (whichever file registered it
    // last), releases its sheets and lets the reader load the file again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    // Loads the file once and switches sprite-sheet loading on.
    void addArmatureFileInfo(const std::string& configFilePath);

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const { return _armatureDatas.at(id); }
    void addAnimationData(const std::string& id, AnimationData* animationData,
                          const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) const { return _animationDatas.at(id); }
    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) const { return _textureDatas.at(id); }

    // Records the sheet under the file and keeps its frames alive.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

private:
    ArmatureDataManager() = default;
    RelativeData& relativeData(const std::string& configFilePath) { return _relativeDatas[configFilePath]; }

    tessel::Map<std::string, ArmatureData*> _armatureDatas;
    tessel::Map<std::string, AnimationData*> _animationDatas;
    tessel::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, RelativeData> _relativeDatas;
};

}  // namespace studio
