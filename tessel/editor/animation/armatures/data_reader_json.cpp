// The JSON form of armature configuration files.
#include <new>

#include <rapidjson/document.h>

#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/editor/animation/shared/json_value_helper.h"

namespace studio {

namespace {

using namespace armature_reading;
using Json = rapidjson::Value;

// Every call dereferences the singleton, so JsonValueHelper::getInstance must not return null
// here.
const JsonValueHelper& helper() { return *JsonValueHelper::getInstance(); }

// The elements of the array under `key` (none when it is not an array),
// found once: looked up again for every element, the key would be searched
// for among all the object's members each time.
template <class Visit>
void forEachElement(const Json& json, const char* key, Visit visit) {
    // A visitor that returns false ends the walk, which is how the record budget and failed
    // allocations cut a list short.
    const Json& array = helper().getObjectValue(json, key);
    if (!array.IsArray()) return;
    for (const Json& element : array.GetArray()) {
        if (!visit(element)) return;
    }
}

void readString(const Json& json, const char* key, std::string& out) {
    // When getStringValue gives null, `out` keeps its previous value.
    if (const char* text = helper().getStringValue(json, key)) out = text;
}

void readColor(const Json& colorJson, BaseData& node) {
    // Each channel absent from the colour object defaults to 255, and isUseColorInfo is set even
    // when every channel is missing.
    node.a = helper().getIntValue(colorJson, "a", 255);
    node.r = helper().getIntValue(colorJson, "r", 255);
    node.g = helper().getIntValue(colorJson, "g", 255);
    node.b = helper().getIntValue(colorJson, "b", 255);
    node.isUseColorInfo = true;
}

void decodeNode(BaseData& node, const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    // Only positions are multiplied by contentScale; skews and scales are taken as written.
    node.x = h.getFloatValue(json, "x", 0.0f) * info.contentScale;
    node.y = h.getFloatValue(json, "y", 0.0f) * info.contentScale;
    node.zOrder = h.getIntValue(json, "z", 0);
    node.skewX = h.getFloatValue(json, "kX", 0.0f);
    node.skewY = h.getFloatValue(json, "kY", 0.0f);
    node.scaleX = h.getFloatValue(json, "cX", 1.0f);
    node.scaleY = h.getFloatValue(json, "cY", 1.0f);

    // The version checked is the one taken from the armature read last, so it is set in
    // decodeArmature before any node is decoded.
    if (info.armatureVersion >= kVersionColorReading) {
        const Json& color = h.getObjectValue(json, "color");
        if (!color.IsNull()) readColor(color, node);
    } else if (json.IsArray() && json.Size() > 0) {
        // Older files wrote the colour as the first element of the node.
        readColor(json[0], node);
    }
}

DisplayData* decodeBoneDisplay(const Json& json, const DataInfo& info) {
    const JsonValueHelper& h = helper();
    // A missing "displayType" means a sprite.
    const int displayType = h.getIntValue(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* display = nullptr;
    switch (displayType) {
        case CS_DISPLAY_SPRITE: {
            SpriteDisplayData* sprite = new (std::nothrow) SpriteDisplayData();
            // If the allocation fails, nothing is returned and the display is left out of the
            // bone.
            if (!sprite) return nullptr;
            readString(json, "name", sprite->displayName);
            const Json& skin = h.getArrayElement(json, "skin_data", 0);
            if (!skin.IsNull()) {
                // The skin pose is scaled by contentScale only after all six values have been
                // read.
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
                // The particle plist is named relative to the configuration file's directory, e.g.
                // "fx/" + "spark.plist".
                if (const char* plist = h.getStringValue(json, "plist")) display->displayName = info.baseFilePath + plist;
            }
            break;
        default:
            // An unknown type still yields an empty sprite display.
            display = new (std::nothrow) SpriteDisplayData();
            break;
    }
    // The type read from the file is stored on every display, so an unknown code stays on the
    // sprite made for it.
    if (display) display->displayType = displayType;
    return display;
}

BoneData* decodeBone(const Json& json, DataInfo& info) {
    // One record is counted for the bone and one for each display; once the budget is spent,
    // displays stop and the bone keeps those already read.
    if (!takeRecord(info)) return nullptr;
    BoneData* boneData = new (std::nothrow) BoneData();
    if (!boneData) return nullptr;
    boneData->init();
    decodeNode(*boneData, json, info);
    readString(json, "name", boneData->name);
    readString(json, "parent", boneData->parentName);
    forEachElement(json, "display_data", [&](const Json& displayJson) {
        if (!takeRecord(info)) return false;
        if (DisplayData* display = decodeBoneDisplay(displayJson, info)) {
            boneData->addDisplayData(display);
            display->release();
        }
        return true;
    });
    return boneData;
}

void decodeArmature(const Json& json, DataInfo& info) {
    if (!takeRecord(info)) return;
    ArmatureData* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) return;
    armatureData->init();
    readString(json, "name", armatureData->name);
    // A missing version counts as 0.1, which puts older files under the frame-length and
    // skew-unwrap rules. Storing it in info makes every later node, frame and animation follow
    // this armature's version.
    const float version = helper().getFloatValue(json, "version", 0.1f);
    armatureData->dataVersion = version;
    info.armatureVersion = version;
    forEachElement(json, "bone_data", [&](const Json& boneJson) {
        BoneData* boneData = decodeBone(boneJson, info);
        // A null bone caused only by a failed allocation is skipped; once the record limit has
        // been reported, the walk stops.
        if (!boneData) return !info.reportedRecordLimit;
        armatureData->addBoneData(boneData);
        boneData->release();
        return true;
    });
    // The armature is registered with whatever bones it holds, even when the budget cut it short.
    registerArmature(armatureData, info);
    armatureData->release();
}

FrameData* decodeFrame(const Json& json, DataInfo& info) {
    if (!takeRecord(info)) return nullptr;
    const JsonValueHelper& h = helper();
    FrameData* frame = new (std::nothrow) FrameData();
    if (!frame) return nullptr;
    decodeNode(*frame, json, info);
    frame->tweenEasing = h.getIntValue(json, "twE", 0);
    frame->displayIndex = h.getIntValue(json, "dI", 0);
    frame->blendFunc.src = static_cast<uint32_t>(h.getIntValue(json, "bd_src", 1));
    // These are the blend factors used when the frame names none.
    frame->blendFunc.dst = static_cast<uint32_t>(h.getIntValue(json, "bd_dst", 771));
    frame->isTween = h.getBoolValue(json, "tweenFrame", true);
    readString(json, "evt", frame->eventName);
    // Files before version 0.3 give each frame's length ("dr", default 1); later ones give its
    // start ("fi").
    if (info.armatureVersion < kVersionFrameIndex)
        frame->duration = h.getIntValue(json, "dr", 1);
    else
        frame->frameIndex = h.getIntValue(json, "fi", 0);

    const Json& parameters = h.getObjectValue(json, "twEP");
    if (parameters.IsArray() && !parameters.Empty()) {
        frame->easingParams.reserve(parameters.Size());
        for (const Json& parameter : parameters.GetArray())
            frame->easingParams.push_back(parameter.IsNumber() ? static_cast<float>(parameter.GetDouble()) : 0.0f);
        frame->easingParamNumber = static_cast<int>(parameters.Size());
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Json& json, DataInfo& info) {
    if (!takeRecord(info)) return nullptr;
    MovementBoneData* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData) return nullptr;
    movBoneData->init();
    movBoneData->delay = helper().getFloatValue(json, "dl", 0.0f);
    readString(json, "name", movBoneData->name);

    const bool frameLengths = info.armatureVersion < kVersionFrameIndex;
    forEachElement(json, "frame_data", [&](const Json& frameJson) {
        // The frame cap is checked before the frame is decoded, so no record is spent on a frame
        // that would be dropped.
        if (!roomForFrame(*movBoneData, info)) return false;
        FrameData* frame = decodeFrame(frameJson, info);
        if (!frame) return false;
        // With frame lengths, each start is the running total. For example, lengths 2 and 3 give
        // starts 0 and 2 and a duration of 5, and both steps saturate.
        if (frameLengths) {
            frame->frameIndex = saturatingInt(movBoneData->duration);
            movBoneData->duration = static_cast<float>(saturatingAdd(frame->frameIndex, frame->duration));
        }
        movBoneData->addFrameData(frame);
        frame->release();
        return true;
    });
    // Skews are unwrapped only below version 1.0, and the closing frame is added only for files
    // that use frame lengths; later files keep their frame indices as written.
    if (info.armatureVersion < kVersionSkewUnwrap) unwrapSkews(movBoneData);
    if (frameLengths) addClosingFrame(movBoneData);
    return movBoneData;
}

MovementData* decodeMovement(const Json& json, DataInfo& info) {
    if (!takeRecord(info)) return nullptr;
    const JsonValueHelper& h = helper();
    MovementData* movData = new (std::nothrow) MovementData();
    if (!movData) return nullptr;
    // Absent members give a looping movement at scale 1 with zero durations.
    movData->loop = h.getBoolValue(json, "lp", true);
    movData->durationTween = h.getIntValue(json, "drTW", 0);
    movData->durationTo = h.getIntValue(json, "to", 0);
    movData->duration = h.getIntValue(json, "dr", 0);
    movData->scale = h.getFloatValue(json, "sc", 1.0f);
    movData->tweenEasing = h.getIntValue(json, "twE", 0);
    readString(json, "name", movData->name);
    forEachElement(json, "mov_bone_data", [&](const Json& movBoneJson) {
        MovementBoneData* movBoneData = decodeMovementBone(movBoneJson, info);
        // As with bones, a spent budget stops the walk, while a failed allocation drops just this
        // movement bone.
        if (!movBoneData) return !info.reportedRecordLimit;
        movData->addMovementBoneData(movBoneData);
        movBoneData->release();
        return true;
    });
    return movData;
}

void decodeAnimation(const Json& json, DataInfo& info) {
    if (!takeRecord(info)) return;
    AnimationData* animationData = new (std::nothrow) AnimationData();
    if (!animationData) return;
    // The animation is registered even when it has no movements.
    readString(json, "name", animationData->name);
    forEachElement(json, "mov_data", [&](const Json& movJson) {
        MovementData* movData = decodeMovement(movJson, info);
        if (!movData) return !info.reportedRecordLimit;
        animationData->addMovement(movData);
        movData->release();
        return true;
    });
    registerAnimation(animationData, info);
    animationData->release();
}

void decodeTexture(const Json& json, DataInfo& info) {
    // The texture, each contour and each corner each count as one record.
    if (!takeRecord(info)) return;
    const JsonValueHelper& h = helper();
    TextureData* textureData = new (std::nothrow) TextureData();
    if (!textureData) return;
    textureData->init();
    readString(json, "name", textureData->name);
    // Unlike the XML form, the pivot is stored as written rather than divided by the size.
    textureData->width = h.getFloatValue(json, "width", 0.0f);
    textureData->height = h.getFloatValue(json, "height", 0.0f);
    textureData->pivotX = h.getFloatValue(json, "pX", 0.0f);
    textureData->pivotY = h.getFloatValue(json, "pY", 0.0f);
    forEachElement(json, "contour_data", [&](const Json& contourJson) {
        if (!takeRecord(info)) return false;
        ContourData* contour = new (std::nothrow) ContourData();
        // A contour whose allocation fails is skipped and the walk goes on.
        if (!contour) return true;
        contour->init();
        // Corners are stored in the reverse of the file's order.
        const Json& vertices = h.getObjectValue(contourJson, "vertex");
        // v starts at the size and is decremented before use, so a three-corner array visits 2, 1,
        // 0. A spent budget stops the loop and keeps the corners already added.
        for (rapidjson::SizeType v = vertices.IsArray() ? vertices.Size() : 0; v-- > 0 && takeRecord(info);) {
            const Json& vertex = vertices[v];
            contour->addVertex(tessel::Vec2(h.getFloatValue(vertex, "x", 0.0f), h.getFloatValue(vertex, "y", 0.0f)));
        }
        textureData->addContourData(contour);
        contour->release();
        return true;
    });
    registerTexture(textureData, info);
    textureData->release();
}

}  // namespace

void DataReaderHelper::addDataFromJsonCache(const std::string& jsonText, DataInfo* dataInfo) {
    const char* text = jsonText.data();
    size_t length = jsonText.size();
    // These three bytes are the UTF-8 byte order mark, which the parser would otherwise reject.
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    rapidjson::Document document;
    // Iterative parsing: nesting in the file never deepens the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError()) {
        tessel::log("armature data %s: not readable as JSON", dataInfo->filePath.c_str());
        // After a failed parse, the readers below get a null root instead of a partial tree.
        document.SetNull();
    }
    const Json& root = document;

    // contentScale must be set before decoding because decodeNode and the skin reading multiply by
    // it; the default is 1.
    dataInfo->contentScale = helper().getFloatValue(root, "content_scale", 1.0f);

    // Armatures are read before animations, so the version they set applies to the animations that
    // follow. A spent budget ends each list.
    forEachElement(root, "armature_data", [&](const Json& json) {
        decodeArmature(json, *dataInfo);
        return !dataInfo->reportedRecordLimit;
    });
    forEachElement(root, "animation_data", [&](const Json& json) {
        decodeAnimation(json, *dataInfo);
        return !dataInfo->reportedRecordLimit;
    });
    forEachElement(root, "texture_data", [&](const Json& json) {
        decodeTexture(json, *dataInfo);
        return !dataInfo->reportedRecordLimit;
    });

    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    // Sprite sheets are added only when the registry loads them automatically. The first entry
    // that is not a string ends the list.
    if (registry && registry->isAutoLoadSpriteFile()) {
        forEachElement(root, "config_file_path", [&](const Json& path) {
            if (!path.IsString()) return false;
            addSpriteSheet(path.GetString(), *dataInfo, true);
            return true;
        });
    }
}

}  // namespace studio
