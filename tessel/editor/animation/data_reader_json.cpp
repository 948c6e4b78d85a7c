// The JSON form of armature configuration files.
#include <new>

#include <rapidjson/document.h>

#include "tessel/core/log.h"
#include "tessel/editor/animation/armature_data_manager.h"
#include "tessel/editor/animation/data_reader_common.h"
#include "tessel/editor/animation/data_reader_helper.h"
#include "tessel/editor/animation/json_value_helper.h"

namespace studio {

namespace {

using namespace armature_reading;
using Json = rapidjson::Value;

// Every reader below goes through this one shared helper instance, and each lookup passes its own
// fallback value for the helper to use.
const JsonValueHelper& helper() { return *JsonValueHelper::getInstance(); }

// Counts with a fallback of 0, so a loop bounded by it runs zero times whenever that fallback
// comes back.
int arrayCount(const Json& json, const char* key) { return helper().getArrayCount(json, key, 0); }
const Json& element(const Json& json, const char* key, int index) {
    return helper().getArrayElement(json, key, index);
}

// Leaves `out` as it was when the helper gives no text, so a missing key keeps whatever value the
// record was built with.
void readString(const Json& json, const char* key, std::string& out) {
    if (const char* text = helper().getStringValue(json, key)) out = text;
}

// Each channel falls back to 255 on its own, so a colour object holding only "a" still gives full
// red, green and blue. The node is marked as using colour whenever this runs, even for an empty
// object.
void readColor(const Json& colorJson, BaseData& node) {
    node.a = helper().getIntValue(colorJson, "a", 255);
    node.r = helper().getIntValue(colorJson, "r", 255);
    node.g = helper().getIntValue(colorJson, "g", 255);
    node.b = helper().getIntValue(colorJson, "b", 255);
    node.isUseColorInfo = true;
}

// Fills the transform that bones and frames share. Only the position is multiplied by the content
// scale; z, skews and scales are kept as stored. For example, x 10 with content_scale 0.5 gives 5.
void decodeNode(BaseData& node, const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    node.x = h.getFloatValue(json, "x", 0.0f) * info.contentScale;
    node.y = h.getFloatValue(json, "y", 0.0f) * info.contentScale;
    node.zOrder = h.getIntValue(json, "z", 0);
    node.skewX = h.getFloatValue(json, "kX", 0.0f);
    node.skewY = h.getFloatValue(json, "kY", 0.0f);
    node.scaleX = h.getFloatValue(json, "cX", 1.0f);
    node.scaleY = h.getFloatValue(json, "cY", 1.0f);

    // Where the colour is read from depends on the version of the last armature read into `info`.
    // Newer files keep a "color" object; older ones keep an array whose first element is the
    // colour.
    if (info.armatureVersion >= kVersionColorReading) {
        const Json& color = h.getObjectValue(json, "color");
        if (!color.IsNull()) readColor(color, node);
    } else if (json.IsArray() && json.Size() > 0) {
        // Older files wrote the colour as the first element of the node.
        readColor(json[0], node);
    }
}

// Builds one display of a bone according to its display type. Any type other than sprite, armature
// or particle still gives an empty sprite record, and the record keeps the type number exactly as
// read. Returns null only when allocation fails.
DisplayData* decodeBoneDisplay(const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    const int displayType = h.getIntValue(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* display = nullptr;
    switch (displayType) {
        case CS_DISPLAY_SPRITE: {
            SpriteDisplayData* sprite = new (std::nothrow) SpriteDisplayData();
            if (!sprite) return nullptr;
            readString(json, "name", sprite->displayName);
            // Only the first skin entry is read. As with node positions, its x and y are
            // multiplied by the content scale after reading.
            const Json& skin = element(json, "skin_data", 0);
            if (!skin.IsNull()) {
                BaseData& data = sprite->skinData;
                data.x = h.getFloatValue(skin, "x", 0.0f);
                data.y = h.getFloatValue(skin, "y", 0.0f);
                data.scaleX = h.getFloatValue(skin, "cX", 1.0f);
                data.scaleY = h.getFloatValue(skin, "cY", 1.0f);
                data.skewX = h.getFloatValue(skin, "kX", 1.0f);
                data.skewY = h.getFloatValue(skin, "kY", 1.0f);
                data.x *= info.contentScale;
                data.y *= info.contentScale;
            }
            display = sprite;
            break;
        }
        case CS_DISPLAY_ARMATURE:
            display = new (std::nothrow) ArmatureDisplayData();
            if (display) readString(json, "name", display->displayName);
            break;
        case CS_DISPLAY_PARTICLE:
            display = new (std::nothrow) ParticleDisplayData();
            if (display) {
                // A particle's name is its plist path appended to the base file path. Without a
                // plist, the name stays as the record was built.
                if (const char* plist = h.getStringValue(json, "plist")) display->displayName = info.baseFilePath + plist;
            }
            break;
        default:
            display = new (std::nothrow) SpriteDisplayData();
            break;
    }
    if (display) display->displayType = displayType;
    return display;
}

// Displays are added in file order. A display that could not be created is left out, so the bone's
// display list holds only the ones that were created.
BoneData* decodeBone(const Json& json, const DataInfo& info) {
    BoneData* boneData = new (std::nothrow) BoneData();
    if (!boneData) return nullptr;
    boneData->init();
    decodeNode(*boneData, json, info);
    readString(json, "name", boneData->name);
    readString(json, "parent", boneData->parentName);
    const int count = arrayCount(json, "display_data");
    for (int i = 0; i < count; ++i) {
        if (DisplayData* display = decodeBoneDisplay(element(json, "display_data", i), info)) {
            boneData->addDisplayData(display);
            display->release();
        }
    }
    return boneData;
}

// Reading an armature writes its version into `info`. Everything read afterwards with that same
// `info` follows this version, including the animations that addDataFromJsonCache decodes after
// all armatures.
void decodeArmature(const Json& json, DataInfo& info) {
    ArmatureData* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) return;
    armatureData->init();
    readString(json, "name", armatureData->name);
    const float version = helper().getFloatValue(json, "version", 0.1f);
    armatureData->dataVersion = version;
    info.armatureVersion = version;
    const int count = arrayCount(json, "bone_data");
    for (int i = 0; i < count; ++i) {
        if (BoneData* boneData = decodeBone(element(json, "bone_data", i), info)) {
            armatureData->addBoneData(boneData);
            boneData->release();
        }
    }
    // The armature is registered only after all of its bones have been added.
    registerArmature(armatureData, info);
    armatureData->release();
}

// Decodes one key frame. Files older than kVersionFrameIndex give each frame a length ("dr",
// default 1) and leave its index to decodeMovementBone. Newer files give the index ("fi")
// directly.
FrameData* decodeFrame(const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    FrameData* frame = new (std::nothrow) FrameData();
    if (!frame) return nullptr;
    decodeNode(*frame, json, info);
    frame->tweenEasing = h.getIntValue(json, "twE", 0);
    frame->displayIndex = h.getIntValue(json, "dI", 0);
    frame->blendFunc.src = static_cast<uint32_t>(h.getIntValue(json, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(h.getIntValue(json, "bd_dst", 771));
    frame->isTween = h.getBoolValue(json, "tweenFrame", true);
    readString(json, "evt", frame->eventName);
    if (info.armatureVersion < kVersionFrameIndex)
        frame->duration = h.getIntValue(json, "dr", 1);
    else
        frame->frameIndex = h.getIntValue(json, "fi", 0);

    // Easing parameters are copied only when the "twEP" array is non-empty; otherwise
    // easingParamNumber is left untouched. A missing entry reads as 0.
    const int parameters = arrayCount(json, "twEP");
    if (parameters > 0) {
        frame->easingParams.resize(static_cast<size_t>(parameters));
        for (int i = 0; i < parameters; ++i)
            frame->easingParams[static_cast<size_t>(i)] = h.getFloatValueFromArray(json, "twEP", i, 0.0f);
        frame->easingParamNumber = parameters;
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Json& json, const DataInfo& info) {
    MovementBoneData* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData) return nullptr;
    movBoneData->init();
    movBoneData->delay = helper().getFloatValue(json, "dl", 0.0f);
    readString(json, "name", movBoneData->name);

    // With frame lengths, each frame's index is the running total of the lengths before it.
    // Starting from a duration of 0, lengths 2, 3 and 4 give indices 0, 2 and 5 and a duration of
    // 9. A frame that fails to allocate is skipped and adds nothing to the total.
    const bool frameLengths = info.armatureVersion < kVersionFrameIndex;
    const int count = arrayCount(json, "frame_data");
    for (int i = 0; i < count; ++i) {
        FrameData* frame = decodeFrame(element(json, "frame_data", i), info);
        if (!frame) continue;
        if (frameLengths) {
            frame->frameIndex = saturatingInt(movBoneData->duration);
            movBoneData->duration = static_cast<float>(saturatingAdd(frame->frameIndex, frame->duration));
        }
        movBoneData->addFrameData(frame);
        frame->release();
    }
    // Both fix-ups run after every frame has been added, since they work on the whole track. The
    // closing frame is added only for files that stored lengths.
    if (info.armatureVersion < kVersionSkewUnwrap) unwrapSkews(movBoneData);
    if (frameLengths) addClosingFrame(movBoneData);
    return movBoneData;
}

MovementData* decodeMovement(const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    MovementData* movData = new (std::nothrow) MovementData();
    if (!movData) return nullptr;
    movData->loop = h.getBoolValue(json, "lp", true);
    movData->durationTween = h.getIntValue(json, "drTW", 0);
    movData->durationTo = h.getIntValue(json, "to", 0);
    movData->duration = h.getIntValue(json, "dr", 0);
    movData->scale = h.getFloatValue(json, "sc", 1.0f);
    movData->tweenEasing = h.getIntValue(json, "twE", 0);
    readString(json, "name", movData->name);
    const int count = arrayCount(json, "mov_bone_data");
    for (int i = 0; i < count; ++i) {
        if (MovementBoneData* movBoneData = decodeMovementBone(element(json, "mov_bone_data", i), info)) {
            movData->addMovementBoneData(movBoneData);
            movBoneData->release();
        }
    }
    return movData;
}

// An animation collects its movements in file order and is registered even when none of them could
// be decoded.
void decodeAnimation(const Json& json, const DataInfo& info) {
    AnimationData* animationData = new (std::nothrow) AnimationData();
    if (!animationData) return;
    readString(json, "name", animationData->name);
    const int count = arrayCount(json, "mov_data");
    for (int i = 0; i < count; ++i) {
        if (MovementData* movData = decodeMovement(element(json, "mov_data", i), info)) {
            animationData->addMovement(movData);
            movData->release();
        }
    }
    registerAnimation(animationData, info);
    animationData->release();
}

// Texture sizes and pivots are read as stored, without the content scale.
void decodeTexture(const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    TextureData* textureData = new (std::nothrow) TextureData();
    if (!textureData) return;
    textureData->init();
    readString(json, "name", textureData->name);
    textureData->width = h.getFloatValue(json, "width", 0.0f);
    textureData->height = h.getFloatValue(json, "height", 0.0f);
    textureData->pivotX = h.getFloatValue(json, "pX", 0.0f);
    textureData->pivotY = h.getFloatValue(json, "pY", 0.0f);
    const int count = arrayCount(json, "contour_data");
    for (int i = 0; i < count; ++i) {
        const Json& contourJson = element(json, "contour_data", i);
        ContourData* contour = new (std::nothrow) ContourData();
        // A contour that fails to allocate is skipped; the others are still added in file order.
        if (!contour) continue;
        contour->init();
        // Corners are stored in the reverse of the file's order.
        for (int v = arrayCount(contourJson, "vertex") - 1; v >= 0; --v) {
            const Json& vertex = element(contourJson, "vertex", v);
            contour->addVertex(tessel::Vec2(h.getFloatValue(vertex, "x", 0.0f), h.getFloatValue(vertex, "y", 0.0f)));
        }
        textureData->addContourData(contour);
        contour->release();
    }
    registerTexture(textureData, info);
    textureData->release();
}

}  // namespace

// Decodes a whole configuration text in three passes, armatures first, then animations, then
// textures, all writing into the one `dataInfo`. The order matters because animations follow the
// version left by the last armature.
void DataReaderHelper::addDataFromJsonCache(const std::string& jsonText, DataInfo* dataInfo) {
    // A leading UTF-8 byte order mark is skipped so that the parser starts at the first JSON
    // character.
    const char* text = jsonText.data();
    size_t length = jsonText.size();
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    rapidjson::Document document;
    // Iterative parsing: nesting in the file never deepens the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    // A parse error is logged and the document is reset to null, so the passes below run against a
    // null root instead of a half-built tree.
    if (document.HasParseError()) {
        tessel::log("armature data %s: not readable as JSON", dataInfo->filePath.c_str());
        document.SetNull();
    }
    const Json& root = document;

    // Read before any pass, because node positions and sprite skin positions are multiplied by it.
    dataInfo->contentScale = helper().getFloatValue(root, "content_scale", 1.0f);

    int count = arrayCount(root, "armature_data");
    for (int i = 0; i < count; ++i) decodeArmature(element(root, "armature_data", i), *dataInfo);
    count = arrayCount(root, "animation_data");
    for (int i = 0; i < count; ++i) decodeAnimation(element(root, "animation_data", i), *dataInfo);
    count = arrayCount(root, "texture_data");
    for (int i = 0; i < count; ++i) decodeTexture(element(root, "texture_data", i), *dataInfo);

    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    // Sprite sheets are loaded only when the registry exists and asks for it. The list is read up
    // to its first entry that gives no text, which ends the loop.
    if (registry && registry->isAutoLoadSpriteFile()) {
        count = arrayCount(root, "config_file_path");
        for (int i = 0; i < count; ++i) {
            const char* path = helper().getStringValueFromArray(root, "config_file_path", i);
            if (!path) break;
            addSpriteSheet(path, *dataInfo, true);
        }
    }
}

}  // namespace studio
