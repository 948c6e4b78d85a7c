/*
 * A process-wide registry, created on first use, that finds armature, animation and texture
 * records by name and keeps, for each configuration file path, a RelativeData listing the names
 * and sprite-sheet files that file brought in. Each add method lists the name under its file and
 * then stores the record, so removeArmatureFileInfo can later use that list to erase the names,
 * drop the sheets and let the reader load the file again. The instance registers destroyInstance
 * as a reset purge, which also tears down the sprite-frame and reader helpers.
 */
#include "tessel/editor/animation/armatures/armature_data_manager.h"

#include <new>

#include "tessel/core/reset_purges.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/editor/animation/armatures/sprite_frame_ref_helper.h"

namespace studio {

namespace {
ArmatureDataManager* s_armatureDataManager = nullptr;
}

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!s_armatureDataManager) {
        // If allocation fails or init returns false, the pointer is left null, so getInstance can
        // return null and callers have to check.
        s_armatureDataManager = new (std::nothrow) ArmatureDataManager();
        if (s_armatureDataManager && !s_armatureDataManager->init()) {
            tessel::safeReleaseNull(s_armatureDataManager);
        }
        tessel::registerResetPurge(&ArmatureDataManager::destroyInstance);
    }
    return s_armatureDataManager;
}

void ArmatureDataManager::destroyInstance() {
    SpriteFrameRefHelper::destroyInstance();
    DataReaderHelper::purge();
    tessel::safeReleaseNull(s_armatureDataManager);
}

bool ArmatureDataManager::init() {
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    auto it = _relativeDatas.find(configFilePath);
    if (it != _relativeDatas.end()) {
        // The record is moved into a local and erased first, so the loops below read a copy that
        // no later insert into _relativeDatas can invalidate.
        const RelativeData data = std::move(it->second);
        _relativeDatas.erase(it);
        // The maps are keyed only by name, so a name that another file registered later is erased
        // too, and a name listed twice is simply erased a second time.
        for (const std::string& name : data.armatures) _armatureDatas.erase(name);
        for (const std::string& name : data.animations) _animationDatas.erase(name);
        for (const std::string& name : data.textures) _textureDatas.erase(name);
        for (const std::string& plist : data.plistFiles) {
            if (SpriteFrameRefHelper* helper = SpriteFrameRefHelper::getInstance())
                helper->removeSpriteFrameFromFile(plist);
        }
    }
    // This runs even when the path has no record, so the reader forgets the file either way.
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->removeConfigFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    // The file's record is created even before any data arrives, so a file that registers nothing
    // still has an entry.
    relativeData(configFilePath);
    _autoLoadSpriteFile = true;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    // The id is listed under the file before the record is stored, and this list is what
    // removeArmatureFileInfo erases by.
    relativeData(configFilePath).armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    relativeData(configFilePath).animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    relativeData(configFilePath).textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    // The sheet is listed even when no helper exists, so removal still tries to drop it.
    relativeData(configFilePath).plistFiles.push_back(plistPath);
    if (SpriteFrameRefHelper* helper = SpriteFrameRefHelper::getInstance())
        helper->addSpriteFrameFromFile(plistPath, imagePath);
}

}  // namespace studio
