/*
 * Converts an armature node between its XML form and a flatbuffer options table, and builds an
 * Armature from that table. createOptionsFromXml first writes the common node options through
 * NodeReader, then an armature table that refers to them, holding the file path, the current
 * movement name and the loop and auto-play flags. createNodeFromOptions creates the armature and
 * applies the armature options before the common node options. The armature options load the
 * configuration through FileUtils and ArmatureDataManager. When the path is empty or the file does
 * not exist, the node gets a missing-resource label and is left uninitialised.
 */
#include "tessel/editor/loader/armature_node_reader.h"

#include <string>

#include <tinyxml2.h>

#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"

namespace studio {

namespace {

// The file name between its last separator ('/' or '\') and its last '.'.
std::string armatureNameOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory, so the name runs to the end:
    // "pack.v2/hero" gives "hero", while "a\\b/hero.anim.xml" gives "hero.anim".
    if (dot == std::string::npos || dot < start) dot = path.size();
    return path.substr(start, dot - start);
}

}  // namespace

ArmatureNodeReader* ArmatureNodeReader::getInstance() { return sharedReader<ArmatureNodeReader>(); }
tessel::Ref* ArmatureNodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    std::string path;
    // Without a FileData child the path stays empty, and applyOptions then labels the node as a
    // missing resource.
    if (const tinyxml2::XMLElement* file = objectData->FirstChildElement("FileData")) path = xmlText(file->Attribute("Path"));
    const std::string animationName = xmlText(objectData->Attribute("CurrentAnimationName"));
    auto pathOffset = builder->CreateString(path);
    auto nameOffset = builder->CreateString(animationName);
    auto resource = CreateCsbResourceItem(*builder, 0, pathOffset);
    // Missing flags are written as false although the table's default is true.
    return tableOffset(CreateCsbArmatureNodeOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                                    xmlBool(objectData->Attribute("IsLoop")),
                                                    xmlBool(objectData->Attribute("IsAutoPlay")), nameOffset));
}

void ArmatureNodeReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbArmatureNodeOptions>(table);
    auto* armature = dynamic_cast<Armature*>(node);
    // Stops when the table is absent or the node is not an Armature.
    if (!o || !armature) return;
    const CsbResourceItem* file = o->fileData();
    const std::string path = file && file->path() ? file->path()->str() : std::string();
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        addMissingResourceLabel(armature, path);
        return;
    }
    const std::string fullPath = files->fullPathForFilename(path);
    // The loader puts the search paths back when the scene is read.
    const size_t slash = fullPath.find_last_of('/');
    // Adds the directory part of the resolved path as a search path, for example "/data/anims" for
    // "/data/anims/hero.xml", or an empty string when the path has no '/'.
    files->addSearchPath(slash == std::string::npos ? std::string() : fullPath.substr(0, slash));
    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    if (!registry) return;
    registry->addArmatureFileInfo(fullPath);
    // The name comes from the path as written in the options, not from the resolved path; both end
    // in the same file name.
    armature->init(armatureNameOf(path));

    ArmatureAnimation* animation = armature->getAnimation();
    if (!animation) return;
    const std::string movement = o->currentAnimationName() ? o->currentAnimationName()->str() : std::string();
    // Without auto-play, the movement is started and then paused at frame 0. With auto-play, the
    // third argument is 1 when the loop flag is set and 0 otherwise.
    if (!o->isAutoPlay()) {
        animation->play(movement, -1, -1);
        animation->gotoAndPause(0);
    } else {
        animation->play(movement, -1, o->isLoop() ? 1 : 0);
    }
}

tessel::Node* ArmatureNodeReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* o = asTable<CsbArmatureNodeOptions>(table);
    if (!o) return nullptr;
    Armature* armature = Armature::create();
    if (!armature) return nullptr;
    applyOptions(armature, table);
    // The common node options come after the armature options, so they are applied to an already
    // initialised armature.
    NodeReader::getInstance()->applyOptions(armature, untyped(o->nodeOptions()));
    return armature;
}

bool ArmatureNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbArmatureNodeOptions>(options)->Verify(verifier);
}

}  // namespace studio
