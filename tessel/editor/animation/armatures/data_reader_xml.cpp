// The XML form of armature configuration files. Frames hold armature-space
// poses there; the records keep them relative to the parent bone's frame.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tinyxml2.h>

#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/editor/animation/armatures/transform_help.h"

namespace studio {

namespace {

using namespace armature_reading;
using tinyxml2::XMLElement;

// Factor that turns the file's degrees into radians.
constexpr float kDegreesToRadians = 0.017453292f;
// From root version 2.0 on, positions and texture pivots are read from keys with the "tessel_"
// prefix.
constexpr float kFileVersionAlternativeKeys = 2.0f;

// Attribute readers: an absent attribute or one whose text does not parse
// leaves the target as it is.
bool readInt(const XMLElement* element, const char* name, int& out) {
    return parseInt(element->Attribute(name), out);
}

bool readFloat(const XMLElement* element, const char* name, float& out) {
    const char* text = element->Attribute(name);
    if (!text) return false;
    char* end = nullptr;
    // strtof takes the longest leading number, so "12px" reads as 12; only text with no number at
    // all is refused.
    const float value = std::strtof(text, &end);
    if (end == text) return false;
    out = value;
    return true;
}

void readString(const XMLElement* element, const char* name, std::string& out) {
    if (const char* text = element->Attribute(name)) out = text;
}

// "twE": the text "NaN" is no easing; code 2 is read as 3.
void readTweenEasing(const XMLElement* element, int& out) {
    const char* text = element->Attribute("twE");
    if (!text) return;
    if (std::strcmp(text, "NaN") == 0) {
        out = 0;
        return;
    }
    int value = 0;
    // Text that is neither "NaN" nor digits leaves `out` unchanged, e.g. "2" gives 3, "4" gives 4.
    if (parseInt(text, value)) out = value == 2 ? 3 : value;
}

const char* positionKey(const DataInfo& info, bool y) {
    if (info.fileVersion >= kFileVersionAlternativeKeys) return y ? "tessel_y" : "tessel_x";
    return y ? "y" : "x";
}

// Position and skews of a frame element (y and skewY point the other way).
void readPose(const XMLElement* element, const DataInfo& info, BaseData& pose) {
    float value = 0.0f;
    // A missing attribute leaves that part of the pose as it was, so frames keep their defaults
    // and a default parent pose keeps zeros.
    if (readFloat(element, positionKey(info, false), value)) pose.x = value;
    if (readFloat(element, positionKey(info, true), value)) pose.y = -value;
    if (readFloat(element, "kX", value)) pose.skewX = value * kDegreesToRadians;
    // Both skews become radians, and skewY also changes sign: kY 90 becomes about -1.5708.
    if (readFloat(element, "kY", value)) pose.skewY = value * -kDegreesToRadians;
}

tessel::BlendFunc blendOfCode(int code) {
    switch (code) {
        case 3: return {0x306u, 0x303u};
        case 5: return {1u, 0x301u};
        case 8: return {0x302u, 1u};
        // Any code other than 3, 5 and 8 gives the common pair. It is chosen only when "bd"
        // parsed.
        default: return {1u, 0x303u};
    }
}

void readColorTransform(const XMLElement* element, FrameData& frame) {
    int offsets[4] = {100, 100, 100, 100};
    int multipliers[4] = {0, 0, 0, 0};
    const char* offsetKeys[4] = {"a", "r", "g", "b"};
    const char* multiplierKeys[4] = {"aM", "rM", "gM", "bM"};
    int* targets[4] = {&frame.a, &frame.r, &frame.g, &frame.b};
    for (int i = 0; i < 4; ++i) {
        readInt(element, offsetKeys[i], offsets[i]);
        readInt(element, multiplierKeys[i], multipliers[i]);
        *targets[i] = saturatingInt(multipliers[i] * 2.55 + offsets[i]);
    }
    frame.isUseColorInfo = true;
}

FrameData* decodeFrame(const XMLElement* frameXml, const XMLElement* parentFrameXml, DataInfo& info) {
    if (!takeRecord(info)) return nullptr;
    FrameData* frame = new (std::nothrow) FrameData();
    if (!frame) return nullptr;
    readString(frameXml, "mov", frame->movementName);
    readString(frameXml, "evt", frame->eventName);
    readString(frameXml, "sd", frame->soundName);
    readString(frameXml, "sdE", frame->soundEffectName);
    // tinyxml2 leaves isTween unchanged when the attribute is absent or is not a boolean.
    frameXml->QueryBoolAttribute("tweenFrame", &frame->isTween);

    readPose(frameXml, info, *frame);
    readFloat(frameXml, "cX", frame->scaleX);
    readFloat(frameXml, "cY", frame->scaleY);
    readInt(frameXml, "dr", frame->duration);
    readInt(frameXml, "dI", frame->displayIndex);
    readInt(frameXml, "z", frame->zOrder);
    readFloat(frameXml, "twR", frame->tweenRotate);

    int blendCode = 0;
    if (readInt(frameXml, "bd", blendCode)) frame->blendFunc = blendOfCode(blendCode);

    if (const XMLElement* color = frameXml->FirstChildElement("colorTransform")) readColorTransform(color, *frame);
    readTweenEasing(frameXml, frame->tweenEasing);

    // With a parent frame, the pose read above is in armature space; transformFromParent rewrites
    // it relative to the parent frame's position and skews. Parent scales are not read.
    if (parentFrameXml) {
        BaseData parentPose;
        readPose(parentFrameXml, info, parentPose);
        // A parent pose that cannot be inverted leaves the child frame as read, and the log
        // appears once per file.
        if (!TransformHelper::transformFromParent(*frame, parentPose) && !info.reportedSingularParent) {
            info.reportedSingularParent = true;
            tessel::log("armature data %s: a parent frame cannot be inverted; its child frames stay as read",
                        info.filePath.c_str());
        }
    }
    return frame;
}

// The frames of a parent bone's element and where each starts, found once
// per parent however many child bones look them up.
struct ParentFrames {
    // Three parallel arrays of equal length, one entry per parent frame in file order.
    std::vector<const XMLElement*> frames;
    std::vector<long long> starts;
    std::vector<int> lengths;

    // The parent frame a child frame starting at `total` falls in, going on
    // from `current` (SIZE_MAX before the first): the first frame from there
    // on that holds `total`, else the last one. The starts only grow, so the
    // frame is found by halving rather than by stepping through the frames.
    size_t advance(size_t current, long long total) const {
        // Example with lengths 4, 4, 4 (starts 0, 4, 8): total 5 from frame 0 finds the first
        // start above 5 at index 2 and checks 5 < 4 + 4, so it returns frame 1. Total 12 finds no
        // greater start and gets the last frame, 2.
        const size_t n = frames.size();
        // Once the last frame is reached it is kept without searching.
        if (current != SIZE_MAX && current + 1 >= n) return current;
        const size_t from = current == SIZE_MAX ? 0 : current;
        const auto after = std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(from), starts.end(), total);
        const size_t holder = static_cast<size_t>(after - starts.begin());
        // If no frame from `from` on starts at or before total, or total lies past the candidate's
        // end, the last frame is used.
        if (holder > from && holder < n) {
            const size_t j = holder - 1;
            if (total < starts[j] + lengths[j]) return j;
        }
        return n - 1;
    }
};

using ParentFramesCache = std::unordered_map<const XMLElement*, ParentFrames>;

const ParentFrames& parentFramesOf(const XMLElement* parentXml, ParentFramesCache& cache) {
    // try_emplace adds an empty entry on the first lookup only, so a later call returns the cached
    // frames. Entries of an unordered_map keep their addresses when others are added.
    auto found = cache.try_emplace(parentXml);
    ParentFrames& parent = found.first->second;
    if (!found.second) return parent;
    long long start = 0;
    int length = 0;
    for (const XMLElement* f = parentXml->FirstChildElement("f");
         f && parent.frames.size() < static_cast<size_t>(kMaxFramesPerMovementBone); f = f->NextSiblingElement("f")) {
        start += length;
        // A frame without "dr" keeps the length before it. A negative
        // length holds no child frame; counted as none, the starts only grow.
        readInt(f, "dr", length);
        if (length < 0) length = 0;
        parent.frames.push_back(f);
        parent.starts.push_back(start);
        parent.lengths.push_back(length);
    }
    return parent;
}

MovementBoneData* decodeMovementBone(const XMLElement* movBoneXml, const ParentFrames* parent, const char* name,
                                     DataInfo& info) {
    // A bone element with no frames is dropped before any record is spent on it.
    if (!movBoneXml->FirstChildElement("f")) {
        tessel::log("armature data %s: movement bone %s has no frames; skipped", info.filePath.c_str(), name);
        return nullptr;
    }
    if (!takeRecord(info)) return nullptr;
    MovementBoneData* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData) return nullptr;
    movBoneData->name = name;
    readFloat(movBoneXml, "sc", movBoneData->scale);
    float delay = 0.0f;
    // A positive delay is lowered by one frame (0.5 becomes -0.5); zero and negative delays are
    // kept as written.
    if (readFloat(movBoneXml, "dl", delay)) movBoneData->delay = delay > 0.0f ? delay - 1.0f : delay;

    // SIZE_MAX means no parent frame yet; it stays that way when there is no parent or the parent
    // has no frames, so the frames are kept as read.
    size_t parentFrame = SIZE_MAX;
    int total = 0;
    for (const XMLElement* f = movBoneXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        if (!roomForFrame(*movBoneData, info)) break;
        if (parent && !parent->frames.empty()) parentFrame = parent->advance(parentFrame, total);
        // parentFrame is only set from a non-null parent, so parent is never dereferenced while
        // null here.
        FrameData* frame = decodeFrame(f, parentFrame == SIZE_MAX ? nullptr : parent->frames[parentFrame], info);
        if (!frame) break;
        movBoneData->addFrameData(frame);
        frame->release();
        // Each frame starts at the saturated sum of the durations before it: durations 2 and 3
        // give starts 0 and 2 and a bone duration of 5.
        frame->frameIndex = total;
        total = saturatingAdd(total, frame->duration);
        movBoneData->duration = static_cast<float>(total);
    }
    // Every movement bone keeps at least one frame.
    if (movBoneData->frameList.empty()) {
        // This happens when the cap or the budget stops the very first frame.
        movBoneData->release();
        return nullptr;
    }

    // Unlike JSON, every XML movement bone has its skews unwrapped and gets a closing frame at its
    // duration.
    unwrapSkews(movBoneData);
    addClosingFrame(movBoneData);
    return movBoneData;
}

MovementData* decodeMovement(const XMLElement* movXml, const ArmatureData* armatureData, DataInfo& info) {
    const char* name = movXml->Attribute("name");
    if (!name) {
        tessel::log("armature data %s: a movement without a name; skipped", info.filePath.c_str());
        return nullptr;
    }
    if (!takeRecord(info)) return nullptr;
    MovementData* movData = new (std::nothrow) MovementData();
    if (!movData) return nullptr;
    movData->name = name;
    // Absent or unparsable attributes keep MovementData's defaults; "lp" counts as looping when it
    // is any non-zero number.
    readInt(movXml, "dr", movData->duration);
    readInt(movXml, "to", movData->durationTo);
    readInt(movXml, "drTW", movData->durationTween);
    int loop = 0;
    if (readInt(movXml, "lp", loop)) movData->loop = loop != 0;
    readTweenEasing(movXml, movData->tweenEasing);

    // The first bone element of each name, for the parents' frames.
    std::unordered_map<std::string_view, const XMLElement*> boneElements;
    // emplace keeps the first element for each name. The string_view keys point into the
    // document's attribute text, which lives until the parse ends.
    for (const XMLElement* b = movXml->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        if (const char* boneName = b->Attribute("name")) boneElements.emplace(boneName, b);
    }
    ParentFramesCache parentFrames;

    for (const XMLElement* b = movXml->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        const char* boneName = b->Attribute("name");
        if (!boneName) {
            tessel::log("armature data %s: movement %s has a bone without a name; skipped", info.filePath.c_str(),
                        name);
            continue;
        }
        // A later bone element with a name already read in this movement is skipped.
        if (movData->getMovementBoneData(boneName)) continue;
        const BoneData* boneData = armatureData->getBoneData(boneName);
        if (!boneData) {
            tessel::log("armature data %s: movement %s names bone %s, which armature %s lacks; skipped",
                        info.filePath.c_str(), name, boneName, armatureData->name.c_str());
            continue;
        }
        const ParentFrames* parent = nullptr;
        // A parent is used only when it has its own bone element in this movement; otherwise the
        // child's frames stay in armature space.
        if (!boneData->parentName.empty()) {
            auto parentXml = boneElements.find(boneData->parentName);
            if (parentXml != boneElements.end()) parent = &parentFramesOf(parentXml->second, parentFrames);
        }
        if (MovementBoneData* movBoneData = decodeMovementBone(b, parent, boneName, info)) {
            movData->addMovementBoneData(movBoneData);
            movBoneData->release();
        }
    }
    return movData;
}

void decodeAnimation(const XMLElement* animationXml, DataInfo& info) {
    const char* name = animationXml->Attribute("name");
    if (!name) {
        tessel::log("armature data %s: an animation without a name; skipped", info.filePath.c_str());
        return;
    }
    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    // The animation is matched by name to an armature already in the registry, so it needs the
    // armatures section read first.
    const ArmatureData* armatureData = registry ? registry->getArmatureData(name) : nullptr;
    if (!armatureData) {
        tessel::log("armature data %s: animation %s has no armature; skipped", info.filePath.c_str(), name);
        return;
    }
    if (!takeRecord(info)) return;
    AnimationData* animationData = new (std::nothrow) AnimationData();
    if (!animationData) return;
    animationData->name = name;
    for (const XMLElement* m = animationXml->FirstChildElement("mov"); m; m = m->NextSiblingElement("mov")) {
        if (MovementData* movData = decodeMovement(m, armatureData, info)) {
            animationData->addMovement(movData);
            movData->release();
        }
    }
    registerAnimation(animationData, info);
    animationData->release();
}

BoneData* decodeBone(const XMLElement* boneXml, DataInfo& info) {
    const char* name = boneXml->Attribute("name");
    if (!name) {
        tessel::log("armature data %s: a bone without a name; skipped", info.filePath.c_str());
        return nullptr;
    }
    if (!takeRecord(info)) return nullptr;
    BoneData* boneData = new (std::nothrow) BoneData();
    if (!boneData) return nullptr;
    boneData->init();
    boneData->name = name;
    readString(boneXml, "parent", boneData->parentName);
    readInt(boneXml, "z", boneData->zOrder);
    // Each display element takes one record, and a spent budget stops the displays while the bone
    // is kept.
    for (const XMLElement* d = boneXml->FirstChildElement("d"); d && takeRecord(info); d = d->NextSiblingElement("d")) {
        int isArmature = 0;
        DisplayData* display = nullptr;
        // Only a parseable non-zero "isArmature" makes an armature display; every other element
        // becomes a sprite.
        if (readInt(d, "isArmature", isArmature) && isArmature != 0)
            display = new (std::nothrow) ArmatureDisplayData();
        else
            display = new (std::nothrow) SpriteDisplayData();
        if (!display) continue;
        readString(d, "name", display->displayName);
        boneData->addDisplayData(display);
        display->release();
    }
    return boneData;
}

void decodeArmature(const XMLElement* armatureXml, DataInfo& info) {
    const char* name = armatureXml->Attribute("name");
    if (!name) {
        tessel::log("armature data %s: an armature without a name; skipped", info.filePath.c_str());
        return;
    }
    if (!takeRecord(info)) return;
    ArmatureData* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) return;
    armatureData->name = name;
    // Bones missing a name, or lost to the budget, are left out, and the armature is registered
    // with the rest.
    for (const XMLElement* b = armatureXml->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        if (BoneData* boneData = decodeBone(b, info)) {
            armatureData->addBoneData(boneData);
            boneData->release();
        }
    }
    registerArmature(armatureData, info);
    armatureData->release();
}

void decodeTexture(const XMLElement* textureXml, DataInfo& info) {
    if (!takeRecord(info)) return;
    TextureData* textureData = new (std::nothrow) TextureData();
    if (!textureData) return;
    readString(textureXml, "name", textureData->name);
    const bool alternative = info.fileVersion >= kFileVersionAlternativeKeys;
    float px = 0.0f, py = 0.0f, width = 0.0f, height = 0.0f;
    // The pivot keys follow the same version switch as positions.
    readFloat(textureXml, alternative ? "tessel_pX" : "pX", px);
    readFloat(textureXml, alternative ? "tessel_pY" : "pY", py);
    readFloat(textureXml, "width", width);
    readFloat(textureXml, "height", height);
    // A sub-image without a size keeps the centred pivot rather than a
    // non-finite one.
    if (width != 0.0f) textureData->pivotX = px / width;
    // Pivots become fractions of the size, with y counted from the top. For example, width 100,
    // height 50, pX 25 and pY 10 give 0.25 and 0.8.
    if (height != 0.0f) textureData->pivotY = (height - py) / height;

    // Each contour and each corner takes one record, and corners keep the file's order, unlike the
    // JSON form.
    for (const XMLElement* con = textureXml->FirstChildElement("con"); con && takeRecord(info);
         con = con->NextSiblingElement("con")) {
        ContourData* contour = new (std::nothrow) ContourData();
        if (!contour) continue;
        for (const XMLElement* vt = con->FirstChildElement("con_vt"); vt && takeRecord(info);
             vt = vt->NextSiblingElement("con_vt")) {
            float x = 0.0f, y = 0.0f;
            readFloat(vt, "x", x);
            readFloat(vt, "y", y);
            // y changes sign, as it does for frame positions.
            contour->addVertex(tessel::Vec2(x, -y));
        }
        textureData->addContourData(contour);
        contour->release();
    }
    registerTexture(textureData, info);
    textureData->release();
}

}  // namespace

void DataReaderHelper::addDataFromCache(const std::string& xmlText, DataInfo* dataInfo) {
    // A parse failure is logged with tinyxml2's message and nothing is read.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        tessel::log("armature data %s: not readable as XML (%s)", dataInfo->filePath.c_str(), document.ErrorStr());
        return;
    }
    const XMLElement* root = document.RootElement();
    if (!root) return;
    // Without a "version" attribute, fileVersion keeps its default of 0, which selects the
    // unprefixed keys.
    root->QueryFloatAttribute("version", &dataInfo->fileVersion);

    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* a = armatures->FirstChildElement("armature"); a; a = a->NextSiblingElement("armature"))
            decodeArmature(a, *dataInfo);
    }
    // Animations come after armatures because decodeAnimation looks their armature up in the
    // registry.
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* a = animations->FirstChildElement("animation"); a;
             a = a->NextSiblingElement("animation"))
            decodeAnimation(a, *dataInfo);
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* t = atlas->FirstChildElement("SubTexture"); t; t = t->NextSiblingElement("SubTexture"))
            decodeTexture(t, *dataInfo);
    }
}

}  // namespace studio
