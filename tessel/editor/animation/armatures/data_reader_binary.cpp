// The older binary tree form of armature configuration files: the JSON
// vocabulary with every value stored as text, some members read by position.
#include <cstring>
#include <new>

#include "tessel/core/log.h"
#include "tessel/core/string_utils.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"

namespace studio {

namespace {

using namespace armature_reading;
using Node = BinaryJsonNode;

// One document being read, with the file's context.
struct Reader {
    // Every node query goes through this document, so it must outlive the Reader.
    BinaryJsonDocument& document;
    // Per-file state: content scale, the armature version set by decodeArmature, the base path and
    // the record budget used by takeRecord. It is writable through a const Reader because it is
    // held by reference.
    DataInfo& info;

    int count(const Node& node) const { return node.getChildNum(&document); }
    Node child(const Node& node, int index) const { return node.getChild(&document, index); }
    const char* key(const Node& node) const { return node.getName(&document); }
    bool isKey(const Node& node, const char* name) const { return std::strcmp(key(node), name) == 0; }
    // The value text, or null when the value is null (absent).
    const char* value(const Node& node) const {
        // Invalid nodes count as absent too, so optional members can be read without checking them
        // first.
        if (!node.isValid() || node.getType(&document) == Node::kNull) return nullptr;
        return node.getValue(&document);
    }
    // The parsed double is narrowed with saturation, so text such as 1e40 becomes +infinity
    // instead of an out-of-range conversion.
    float floatOf(const Node& node) const { return narrowToFloat(tessel::utils::atof(value(node))); }
    // Absent or unparsable text gives 0. Text beyond the int range saturates; for example,
    // 9999999999 gives INT_MAX.
    int intOf(const Node& node) const { return parseIntOrZero(value(node)); }
    // "1" is true; any other present text is false; absent keeps `absent`.
    bool flagOf(const Node& node, bool absent) const {
        const char* text = value(node);
        return text ? std::strcmp(text, "1") == 0 : absent;
    }
};

void readColorMembers(const Reader& r, const Node& color, BaseData& node) {
    // Colors are read by position as a, r, g, b. Any other member count leaves the node's color
    // untouched.
    if (r.count(color) != 4) return;
    int* targets[4] = {&node.a, &node.r, &node.g, &node.b};
    for (int i = 0; i < 4; ++i) *targets[i] = r.intOf(r.child(color, i));
}

// Reads the transform members shared by bones and frames. Only x and y are multiplied by the
// content scale; for example, with contentScale 2, an x of 10 becomes 20.
void decodeNode(const Reader& r, const Node& json, BaseData& node) {
    const int members = r.count(json);
    for (int i = 0; i < members; ++i) {
        const Node m = r.child(json, i);
        const char* k = r.key(m);
        if (!std::strcmp(k, "x")) {
            node.x = r.floatOf(m) * r.info.contentScale;
        } else if (!std::strcmp(k, "y")) {
            node.y = r.floatOf(m) * r.info.contentScale;
        } else if (!std::strcmp(k, "z")) {
            node.zOrder = r.intOf(m);
        } else if (!std::strcmp(k, "kX")) {
            node.skewX = r.floatOf(m);
        } else if (!std::strcmp(k, "kY")) {
            node.skewY = r.floatOf(m);
        } else if (!std::strcmp(k, "cX")) {
            node.scaleX = r.floatOf(m);
        } else if (!std::strcmp(k, "cY")) {
            node.scaleY = r.floatOf(m);
        } else if (!std::strcmp(k, "color") && r.info.armatureVersion >= kVersionColorReading) {
            if (m.getType(&r.document) == Node::kObject) readColorMembers(r, m, node);
            // The flag is set even when the color is not an object, so the color fields keep
            // whatever values they already held.
            node.isUseColorInfo = true;
        }
    }
    // Older files store the color by position as the first member, whatever its key. It counts
    // only when that member has children.
    if (r.info.armatureVersion < kVersionColorReading && members > 0) {
        const Node first = r.child(json, 0);
        if (r.count(first) > 0) {
            node.isUseColorInfo = true;
            if (first.getType(&r.document) == Node::kObject) readColorMembers(r, first, node);
        }
    }
}

// Unlike decodeNode, this scales x and y once after the walk, so members missing from the skin are
// scaled from their current values. Z order and color are not read here.
void readSkin(const Reader& r, const Node& skin, BaseData& data) {
    for (int i = 0, n = r.count(skin); i < n; ++i) {
        const Node m = r.child(skin, i);
        if (r.isKey(m, "x")) data.x = r.floatOf(m);
        else if (r.isKey(m, "y")) data.y = r.floatOf(m);
        else if (r.isKey(m, "cX")) data.scaleX = r.floatOf(m);
        else if (r.isKey(m, "cY")) data.scaleY = r.floatOf(m);
        else if (r.isKey(m, "kX")) data.skewX = r.floatOf(m);
        else if (r.isKey(m, "kY")) data.skewY = r.floatOf(m);
    }
    data.x *= r.info.contentScale;
    data.y *= r.info.contentScale;
}

DisplayData* decodeBoneDisplay(const Reader& r, const Node& json) {
    // Displays are read by position. Member 1 must be the displayType key, member 0 is the name,
    // and for sprites member 2 is the skin list; otherwise the display is dropped.
    const Node typeMember = r.child(json, 1);
    if (!typeMember.isValid() || !r.isKey(typeMember, "displayType")) return nullptr;
    const int displayType = r.intOf(typeMember);
    DisplayData* display = nullptr;
    switch (displayType) {
        case CS_DISPLAY_SPRITE: {
            if (r.count(json) < 3) {
                tessel::log("armature data %s: a sprite display has %d of its 3 members; skipped",
                            r.info.filePath.c_str(), r.count(json));
                return nullptr;
            }
            SpriteDisplayData* sprite = new (std::nothrow) SpriteDisplayData();
            if (!sprite) return nullptr;
            if (const char* name = r.value(r.child(json, 0))) sprite->displayName = name;
            const Node skins = r.child(json, 2);
            if (r.count(skins) > 0) {
                // Only the first skin is used; further skins are ignored.
                readSkin(r, r.child(skins, 0), sprite->skinData);
            } else {
                tessel::log("armature data %s: sprite display %s has no skin", r.info.filePath.c_str(),
                            sprite->displayName.c_str());
            }
            display = sprite;
            break;
        }
        case CS_DISPLAY_ARMATURE:
            display = new (std::nothrow) ArmatureDisplayData();
            if (display) {
                // The name comes from the display node's own value, not from member 0 as for
                // sprites.
                if (const char* name = r.value(json)) display->displayName = name;
            }
            break;
        case CS_DISPLAY_PARTICLE:
            display = new (std::nothrow) ParticleDisplayData();
            if (display) {
                for (int i = 0, n = r.count(json); i < n; ++i) {
                    const Node m = r.child(json, i);
                    if (!r.isKey(m, "plist")) continue;
                    // The plist is joined to the file's base path. A later plist member overrides
                    // an earlier one.
                    if (const char* plist = r.value(m)) display->displayName = r.info.baseFilePath + plist;
                }
            }
            break;
        default:
            // Unknown types still give a sprite display, with no name or skin, and keep their own
            // type number.
            display = new (std::nothrow) SpriteDisplayData();
            break;
    }
    if (display) display->displayType = displayType;
    return display;
}

BoneData* decodeBone(const Reader& r, const Node& json) {
    // Each record counts against the per-file limit. Once takeRecord refuses, nothing is
    // allocated.
    if (!takeRecord(r.info)) return nullptr;
    BoneData* boneData = new (std::nothrow) BoneData();
    if (!boneData) return nullptr;
    boneData->init();
    decodeNode(r, json, *boneData);
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        if (r.isKey(m, "name")) {
            if (const char* name = r.value(m)) boneData->name = name;
        } else if (r.isKey(m, "parent")) {
            if (const char* parent = r.value(m)) boneData->parentName = parent;
        } else if (r.isKey(m, "display_data")) {
            // Each display takes a record. When the limit is reached, the bone's remaining
            // displays are skipped, but the bone itself is still returned.
            for (int d = 0, displays = r.count(m); d < displays && takeRecord(r.info); ++d) {
                if (DisplayData* display = decodeBoneDisplay(r, r.child(m, d))) {
                    boneData->addDisplayData(display);
                    display->release();
                }
            }
        }
    }
    return boneData;
}

void decodeArmature(const Reader& r, const Node& json) {
    // Armatures are read by position: member 1 is the version, member 2 the name, member 3 the
    // bone list.
    if (r.count(json) < 4) {
        tessel::log("armature data %s: an armature has %d of its 4 members; skipped", r.info.filePath.c_str(),
                    r.count(json));
        return;
    }
    if (!takeRecord(r.info)) return;
    ArmatureData* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) return;
    armatureData->init();
    const float version = r.floatOf(r.child(json, 1));
    armatureData->dataVersion = version;
    // The version goes into the shared info so that color, frame-index and skew decoding follow
    // it. It stays in force for every animation read after this armature in the same file.
    r.info.armatureVersion = version;
    if (const char* name = r.value(r.child(json, 2))) armatureData->name = name;
    const Node bones = r.child(json, 3);
    // Once any record has been refused, the flag ends the walk instead of visiting each remaining
    // bone.
    for (int i = 0, n = r.count(bones); i < n && !r.info.reportedRecordLimit; ++i) {
        if (BoneData* boneData = decodeBone(r, r.child(bones, i))) {
            armatureData->addBoneData(boneData);
            boneData->release();
        }
    }
    // An armature cut short by the record limit is still registered, with the bones read so far.
    registerArmature(armatureData, r.info);
    armatureData->release();
}

FrameData* decodeFrame(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return nullptr;
    FrameData* frame = new (std::nothrow) FrameData();
    if (!frame) return nullptr;
    decodeNode(r, json, *frame);
    // Before kVersionFrameIndex, frames give lengths (dr), and decodeMovementBone works out their
    // starts. From that version on, frames give their start (fi) and dr is ignored.
    const bool frameLengths = r.info.armatureVersion < kVersionFrameIndex;
    // A missing or null dr keeps this default length of 1.
    if (frameLengths) frame->duration = 1;
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        const char* k = r.key(m);
        if (!std::strcmp(k, "twE")) {
            frame->tweenEasing = r.intOf(m);
        } else if (!std::strcmp(k, "dI")) {
            frame->displayIndex = r.intOf(m);
        } else if (!std::strcmp(k, "bd_src")) {
            frame->blendFunc.src = static_cast<uint32_t>(r.intOf(m));
        } else if (!std::strcmp(k, "bd_dst")) {
            frame->blendFunc.dst = static_cast<uint32_t>(r.intOf(m));
        } else if (!std::strcmp(k, "tweenFrame")) {
            // An absent or null value leaves tweening on; any present text other than "1" turns it
            // off.
            frame->isTween = r.flagOf(m, true);
        } else if (!std::strcmp(k, "evt")) {
            if (const char* event = r.value(m)) frame->eventName = event;
        } else if (!std::strcmp(k, "dr")) {
            if (frameLengths && r.value(m)) frame->duration = r.intOf(m);
        } else if (!std::strcmp(k, "fi")) {
            if (!frameLengths) frame->frameIndex = r.intOf(m);
        } else if (!std::strcmp(k, "twEP")) {
            const int parameters = r.count(m);
            if (parameters > 0) {
                // The list is zero-filled first, so null parameters read as 0 but keep their
                // positions.
                frame->easingParams.assign(static_cast<size_t>(parameters), 0.0f);
                for (int p = 0; p < parameters; ++p) {
                    const Node parameter = r.child(m, p);
                    if (r.value(parameter)) frame->easingParams[static_cast<size_t>(p)] = r.floatOf(parameter);
                }
                frame->easingParamNumber = parameters;
            }
        }
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return nullptr;
    MovementBoneData* movBoneData = new (std::nothrow) MovementBoneData();
    if (!movBoneData) return nullptr;
    movBoneData->init();
    const bool frameLengths = r.info.armatureVersion < kVersionFrameIndex;
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        if (r.isKey(m, "name")) {
            if (const char* name = r.value(m)) movBoneData->name = name;
        } else if (r.isKey(m, "dl")) {
            if (r.value(m)) movBoneData->delay = r.floatOf(m);
        } else if (r.isKey(m, "frame_data")) {
            // roomForFrame caps the frame count per movement bone and logs the first frame it
            // refuses.
            for (int f = 0, frames = r.count(m); f < frames && roomForFrame(*movBoneData, r.info); ++f) {
                FrameData* frame = decodeFrame(r, r.child(m, f));
                // A frame refused by the record limit ends this bone's frames, so the computed
                // starts stay contiguous.
                if (!frame) break;
                if (frameLengths) {
                    // Starts are the running total of lengths. For example, lengths 3, 2 and 4
                    // give starts 0, 3 and 5 and a bone duration of 9; the sum saturates at
                    // INT_MAX.
                    frame->frameIndex = saturatingInt(movBoneData->duration);
                    movBoneData->duration = static_cast<float>(saturatingAdd(frame->frameIndex, frame->duration));
                }
                movBoneData->addFrameData(frame);
                frame->release();
            }
        }
    }
    // For older files, each earlier frame whose skew differs by more than π from the next frame's
    // is moved by one full turn toward it.
    if (r.info.armatureVersion < kVersionSkewUnwrap) unwrapSkews(movBoneData);
    // The closing frame sits at the bone's total duration, 9 in the example above. This lets the
    // last frame run for its full length.
    if (frameLengths) addClosingFrame(movBoneData);
    return movBoneData;
}

MovementData* decodeMovement(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return nullptr;
    MovementData* movData = new (std::nothrow) MovementData();
    if (!movData) return nullptr;
    // Scale defaults to 1, and a null sc keeps it at 1.
    movData->scale = 1.0f;
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        const char* k = r.key(m);
        if (!std::strcmp(k, "name")) {
            if (const char* name = r.value(m)) movData->name = name;
        } else if (!std::strcmp(k, "lp")) {
            // An absent or null lp keeps looping on.
            movData->loop = r.flagOf(m, true);
        } else if (!std::strcmp(k, "drTW")) {
            movData->durationTween = r.intOf(m);
        } else if (!std::strcmp(k, "to")) {
            movData->durationTo = r.intOf(m);
        } else if (!std::strcmp(k, "dr")) {
            movData->duration = r.intOf(m);
        } else if (!std::strcmp(k, "sc")) {
            movData->scale = r.value(m) ? r.floatOf(m) : 1.0f;
        } else if (!std::strcmp(k, "twE")) {
            movData->tweenEasing = r.intOf(m);
        } else if (!std::strcmp(k, "mov_bone_data")) {
            // Movement bones stop once the file's record limit has been reported; the movement
            // itself is still returned.
            for (int b = 0, bones = r.count(m); b < bones && !r.info.reportedRecordLimit; ++b) {
                if (MovementBoneData* movBoneData = decodeMovementBone(r, r.child(m, b))) {
                    movData->addMovementBoneData(movBoneData);
                    movBoneData->release();
                }
            }
        }
    }
    return movData;
}

void decodeAnimation(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return;
    AnimationData* animationData = new (std::nothrow) AnimationData();
    if (!animationData) return;
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        if (r.isKey(m, "name")) {
            if (const char* name = r.value(m)) animationData->name = name;
        } else if (r.isKey(m, "mov_data")) {
            for (int v = 0, movements = r.count(m); v < movements && !r.info.reportedRecordLimit; ++v) {
                if (MovementData* movData = decodeMovement(r, r.child(m, v))) {
                    animationData->addMovement(movData);
                    movData->release();
                }
            }
        }
    }
    // An animation cut short by the record limit is still registered with what was read.
    registerAnimation(animationData, r.info);
    animationData->release();
}

ContourData* decodeContour(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return nullptr;
    ContourData* contour = new (std::nothrow) ContourData();
    if (!contour) return nullptr;
    contour->init();
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        if (!r.isKey(m, "vertex")) continue;
        // Corners are stored in the reverse of the file's order.
        for (int v = r.count(m) - 1; v >= 0 && takeRecord(r.info); --v) {
            const Node point = r.child(m, v);
            contour->addVertex(tessel::Vec2(r.floatOf(r.child(point, 0)), r.floatOf(r.child(point, 1))));
        }
        // Only the first vertex member is read; later ones are ignored.
        break;
    }
    return contour;
}

void decodeTexture(const Reader& r, const Node& json) {
    if (!takeRecord(r.info)) return;
    TextureData* textureData = new (std::nothrow) TextureData();
    if (!textureData) return;
    textureData->init();
    for (int i = 0, n = r.count(json); i < n; ++i) {
        const Node m = r.child(json, i);
        const char* k = r.key(m);
        if (!std::strcmp(k, "name")) {
            if (const char* name = r.value(m)) textureData->name = name;
        } else if (!std::strcmp(k, "width")) {
            // Null values leave the defaults set by init in place.
            if (r.value(m)) textureData->width = r.floatOf(m);
        } else if (!std::strcmp(k, "height")) {
            if (r.value(m)) textureData->height = r.floatOf(m);
        } else if (!std::strcmp(k, "pX")) {
            if (r.value(m)) textureData->pivotX = r.floatOf(m);
        } else if (!std::strcmp(k, "pY")) {
            if (r.value(m)) textureData->pivotY = r.floatOf(m);
        } else if (!std::strcmp(k, "contour_data")) {
            for (int c = 0, contours = r.count(m); c < contours && !r.info.reportedRecordLimit; ++c) {
                if (ContourData* contour = decodeContour(r, r.child(m, c))) {
                    textureData->addContourData(contour);
                    contour->release();
                }
            }
        }
    }
    registerTexture(textureData, r.info);
    textureData->release();
}

}  // namespace

void DataReaderHelper::addDataFromBinaryCache(const uint8_t* bytes, size_t size, DataInfo* dataInfo) {
    BinaryJsonDocument document;
    // A buffer shorter than the header is rejected before parse sees it.
    if (!bytes || size < BinaryJsonDocument::kHeaderSize || !document.parse(bytes, size)) {
        tessel::log("armature data %s: not a readable binary tree", dataInfo->filePath.c_str());
        return;
    }
    const Node root = document.getRoot();
    // A root that is not an object yields nothing and is not logged.
    if (root.getType(&document) != Node::kObject) return;
    Reader r{document, *dataInfo};

    // Reset so a scale from an earlier file does not carry over. Members are read in file order,
    // so data that comes before content_scale is scaled by 1.
    dataInfo->contentScale = 1.0f;
    const int members = r.count(root);
    for (int i = 0; i < members; ++i) {
        const Node m = r.child(root, i);
        const char* k = r.key(m);
        if (!std::strcmp(k, "content_scale")) {
            dataInfo->contentScale = r.floatOf(m);
        } else if (!std::strcmp(k, "armature_data")) {
            for (int e = 0, n = r.count(m); e < n && !r.info.reportedRecordLimit; ++e) decodeArmature(r, r.child(m, e));
        } else if (!std::strcmp(k, "animation_data")) {
            for (int e = 0, n = r.count(m); e < n && !r.info.reportedRecordLimit; ++e) decodeAnimation(r, r.child(m, e));
        } else if (!std::strcmp(k, "texture_data")) {
            for (int e = 0, n = r.count(m); e < n && !r.info.reportedRecordLimit; ++e) decodeTexture(r, r.child(m, e));
        }
    }

    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    // Sprite sheets are added only when the manager is set to auto-load them, and only after all
    // the data has been read.
    if (!registry || !registry->isAutoLoadSpriteFile()) return;
    for (int i = 0; i < members; ++i) {
        const Node m = r.child(root, i);
        if (!r.isKey(m, "config_file_path")) continue;
        for (int e = 0, n = r.count(m); e < n; ++e) {
            const char* path = r.value(r.child(m, e));
            // An empty or null path ends the whole pass, skipping every later entry, not just this
            // one.
            if (!path || !*path) return;
            // Files are not checked here; the plist and png names come from the entry's stem under
            // the base path.
            addSpriteSheet(path, *dataInfo, false);
        }
    }
}

}  // namespace studio
