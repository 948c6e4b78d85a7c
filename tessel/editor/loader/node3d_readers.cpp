// Readers of the 3D nodes of scene files: plain 3D nodes, 3D model sprites
// and user cameras.
#include "tessel/editor/loader/node3d_readers.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/3d/animate3d.h"
#include "tessel/3d/animation3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/scene/camera.h"

namespace studio {

namespace {

// A null first argument returns false, so optional attribute lookups can be passed straight in.
bool is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// The lookup is null-safe, so a null objectData or a nested lookup like child(child(x, a), b) both
// work.
const tinyxml2::XMLElement* child(const tinyxml2::XMLElement* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// "Normal" is a file (1), "Default" a built-in resource (0); nothing else
// changes the 0 the type starts from.
int resourceType3D(const char* type) { return is(type, "Normal") ? 1 : 0; }

const CsbCommonOptions* commonOf(const CsbNode3DOptions* o) { return o ? o->nodeOptions() : nullptr; }

// Returns an empty string when the resource or its path is absent.
std::string pathOf(const CsbResource* resource) {
    return resource && resource->path() ? resource->path()->str() : std::string();
}

}  // namespace

// Node3DReader

Node3DReader* Node3DReader::getInstance() { return sharedReader<Node3DReader>(); }
tessel::Ref* Node3DReader::createInstance() { return getInstance(); }

// Each component that is not present stays 0. A null element, such as one from a missing child,
// gives (0, 0, 0).
CsbVec3 Node3DReader::readVec3FromXml(const tinyxml2::XMLElement* element) {
    float v[3] = {0, 0, 0};
    if (element) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            if (is(a->Name(), "ValueX")) v[0] = xmlFloat(a->Value());
            else if (is(a->Name(), "ValueY")) v[1] = xmlFloat(a->Value());
            else if (is(a->Name(), "ValueZ")) v[2] = xmlFloat(a->Value());
        }
    }
    return CsbVec3(v[0], v[1], v[2]);
}

flatbuffers::Offset<CsbCommonOptions> Node3DReader::createNode3DCommonOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    CommonOptionsValues v;  // anchor, size, skew, z order and flips stay 0
    // A null objectData leaves every value at its default.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (is(name, "Name")) v.name = value;
        else if (is(name, "ActionTag")) v.actionTag = xmlInt(value);
        else if (is(name, "VisibleForFrame")) v.visible = xmlBool(value);
        else if (is(name, "Alpha")) v.alpha = static_cast<uint8_t>(xmlInt(value));
        else if (is(name, "Tag")) v.tag = xmlInt(value);
        else if (is(name, "UserData")) v.customProperty = value;
        else if (is(name, "FrameEvent")) v.frameEvent = value;
    }
    // Only x and y of the 3D position and scale go into the 2D common options. The full vectors
    // are written separately into the 3D table by createOptionsFromXml.
    if (const tinyxml2::XMLElement* p = child(objectData, "Position3D")) {
        const CsbVec3 position = readVec3FromXml(p);
        v.positionX = position.x();
        v.positionY = position.y();
    }
    if (const tinyxml2::XMLElement* s = child(objectData, "Scale3D")) {
        const CsbVec3 scale = readVec3FromXml(s);
        v.scaleX = scale.x();
        v.scaleY = scale.y();
    }
    if (const tinyxml2::XMLElement* c = child(objectData, "CColor")) {
        for (const tinyxml2::XMLAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
            // Every attribute is converted to a byte before its name is checked, and attributes
            // with unknown names are converted and then dropped.
            const uint8_t byte = static_cast<uint8_t>(xmlInt(a->Value()));
            if (is(a->Name(), "A")) v.colorA = byte;
            else if (is(a->Name(), "R")) v.colorR = byte;
            else if (is(a->Name(), "G")) v.colorG = byte;
            else if (is(a->Name(), "B")) v.colorB = byte;
        }
    }
    return writeCommonOptions(builder, v, /*widget=*/false);
}

flatbuffers::Offset<flatbuffers::Table> Node3DReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    // The common options are written before the 3D table, because FlatBuffers needs nested offsets
    // to exist first.
    auto common = createNode3DCommonOptionsFromXml(objectData, builder);
    int cameraMask = 0;
    // An absent CameraFlagMode leaves the mask at 0. When present, it is read as a number.
    if (const char* mode = objectData ? objectData->Attribute("CameraFlagMode") : nullptr) cameraMask = xmlInt(mode);
    // Each missing child gives a zero vector, and that includes a zero scale.
    const CsbVec3 position = readVec3FromXml(child(objectData, "Position3D"));
    const CsbVec3 rotation = readVec3FromXml(child(objectData, "Rotation3D"));
    const CsbVec3 scale = readVec3FromXml(child(objectData, "Scale3D"));
    return tableOffset(CreateCsbNode3DOptions(*builder, common, &position, &rotation, &scale, cameraMask));
}

void Node3DReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbNode3DOptions>(table);
    if (!node || !o) return;
    // Each 3D value is set only when the table carries it, and the scale is split into three
    // per-axis calls.
    if (const CsbVec3* p = o->position3D()) node->setPosition3D(tessel::Vec3(p->x(), p->y(), p->z()));
    if (const CsbVec3* r = o->rotation3D()) node->setRotation3D(tessel::Vec3(r->x(), r->y(), r->z()));
    if (const CsbVec3* s = o->scale3D()) {
        node->setScaleX(s->x());
        node->setScaleY(s->y());
        node->setScaleZ(s->z());
    }
    // The camera mask is always set, to 0 when the XML had none.
    node->setCameraMask(static_cast<unsigned short>(o->cameraMask()), true);
    // The common options go last, through NodeReader with the nested table.
    NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

tessel::Node* Node3DReader::createNodeFromOptions(const flatbuffers::Table* options) {
    tessel::Node* node = tessel::Node::create();
    if (node) applyOptions(node, options);
    return node;
}

bool Node3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbNode3DOptions>(options)->Verify(verifier);
}

// Sprite3DReader

Sprite3DReader* Sprite3DReader::getInstance() { return sharedReader<Sprite3DReader>(); }
tessel::Ref* Sprite3DReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> Sprite3DReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    // The 3D node table is built first, and its offset is nested in the sprite table.
    auto node3D = Node3DReader::getInstance()->createOptionsFromXml(objectData, builder);
    ResourceValues file;
    if (const tinyxml2::XMLElement* data = child(objectData, "FileData")) {
        if (const char* path = data->Attribute("Path")) file.path = path;
        // The type comes from resourceType3D, so only "Normal" gives 1. The path stays empty
        // without a Path attribute.
        file.type = resourceType3D(data->Attribute("Type"));
    }
    bool runAction = false;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "RunAction3D")) {
            runAction = xmlBool(a->Value());
            break;  // the first one counts
        }
    }
    auto resource = writeResource(builder, file);
    return tableOffset(CreateCsbSprite3DOptions(*builder, flatbuffers::Offset<CsbNode3DOptions>(node3D.o), resource,
                                                runAction));
}

void Sprite3DReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbSprite3DOptions>(table);
    if (!node || !o) return;
    const std::string path = pathOf(o->fileData());
    // The animation is loaded from the same file as the model and repeated forever, but only when
    // the flag is set and the file exists.
    if (o->runAction() && tessel::FileUtils::getInstance()->isFileExist(path)) {
        if (tessel::Animation3D* animation = tessel::Animation3D::create(path)) {
            if (tessel::Animate3D* animate = tessel::Animate3D::create(animation)) {
                node->runAction(tessel::RepeatForever::create(animate));
            }
        }
    }
    if (const CsbCommonOptions* common = commonOf(o->node3DOptions())) {
        if (const CsbColor* c = common->color()) {
            // Opacity and colour are set only when they differ from 255 and white, so an opaque
            // white entry leaves the node's own values. For example, a = 200 with RGB (255, 255,
            // 128) sets opacity 200 and colour (255, 255, 128).
            if (c->a() != 255) node->setOpacity(c->a());
            if (c->r() != 255 || c->g() != 255 || c->b() != 255) node->setColor(tessel::ColorRGB(c->r(), c->g(), c->b()));
        }
    }
    // Node3DReader's options, common ones included, are applied after the colour.
    Node3DReader::getInstance()->applyOptions(node, untyped(o->node3DOptions()));
}

tessel::Node* Sprite3DReader::createNodeFromOptions(const flatbuffers::Table* options) {
    const auto* o = asTable<CsbSprite3DOptions>(options);
    // A null table gives an empty path, and so an empty sprite.
    const std::string path = o ? pathOf(o->fileData()) : std::string();
    tessel::Sprite3D* sprite = nullptr;
    // The model is loaded only when a non-empty path names an existing file.
    if (!path.empty() && tessel::FileUtils::getInstance()->isFileExist(path)) {
        sprite = tessel::Sprite3D::create(path);
        // A model that is there but does not load leaves an empty sprite.
        if (!sprite) tessel::log("Sprite3DReader: %s does not load", path.c_str());
    }
    // This fallback covers a missing path, a missing file and a failed load alike.
    if (!sprite) sprite = tessel::Sprite3D::create();
    if (sprite) applyOptions(sprite, options);
    return sprite;
}

bool Sprite3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbSprite3DOptions>(options)->Verify(verifier);
}

// UserCameraReader

UserCameraReader* UserCameraReader::getInstance() { return sharedReader<UserCameraReader>(); }
tessel::Ref* UserCameraReader::createInstance() { return getInstance(); }

// Both outputs are reset to 0 first, so any ClipPlane child replaces the caller's defaults. For
// example, <ClipPlane ValueX="5"/> gives near 5 and far 0.
void UserCameraReader::readClipPlaneFromXml(const tinyxml2::XMLElement* clipPlane, float* nearClip, float* farClip) {
    *nearClip = 0;
    *farClip = 0;
    for (const tinyxml2::XMLAttribute* a = clipPlane ? clipPlane->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "ValueX")) *nearClip = xmlFloat(a->Value());
        else if (is(a->Name(), "ValueY")) *farClip = xmlFloat(a->Value());
    }
}

flatbuffers::Offset<flatbuffers::Table> UserCameraReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = Node3DReader::getInstance()->createOptionsFromXml(objectData, builder);
    // fov defaults to 60. Near and far default to 1 and 1000 below when there is no ClipPlane
    // child.
    float fov = 60;
    int cameraFlag = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (is(a->Name(), "Fov")) {
            fov = xmlFloat(a->Value());
        } else if (is(a->Name(), "UserCameraFlagMode")) {
            const char* mode = a->Value();
            // DEFAULT, USER1, USER2 and USER3 map to 1, 2, 4 and 8, and any other word gives 0.
            cameraFlag = is(mode, "DEFAULT") ? 1 : is(mode, "USER1") ? 2 : is(mode, "USER2") ? 4 : is(mode, "USER3") ? 8 : 0;
        }
    }
    float nearClip = 1;
    float farClip = 1000;
    if (const tinyxml2::XMLElement* clip = child(objectData, "ClipPlane")) readClipPlaneFromXml(clip, &nearClip, &farClip);
    return tableOffset(CreateCsbUserCameraOptions(*builder, flatbuffers::Offset<CsbNode3DOptions>(node3D.o), fov,
                                                  nearClip, farClip, cameraFlag));
}

void UserCameraReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbUserCameraOptions>(table);
    auto* camera = dynamic_cast<tessel::Camera*>(node);
    // Only Camera nodes are handled; anything else returns unchanged.
    if (!camera || !o) return;
    // Only the flag is set here. The fov and clip planes are used when the camera is created.
    camera->setCameraFlag(static_cast<unsigned short>(o->cameraFlag()));
    Node3DReader::getInstance()->applyOptions(camera, untyped(o->node3DOptions()));
}

tessel::Node* UserCameraReader::createNodeFromOptions(const flatbuffers::Table* options) {
    const auto* o = asTable<CsbUserCameraOptions>(options);
    const tessel::Size& window = tessel::Director::getInstance()->getWinSize();
    // The aspect ratio comes from the window, so 960 by 640 gives 1.5.
    const float aspect = window.width / window.height;
    // A null table falls back to 60, 1 and 1000, the same defaults createOptionsFromXml writes.
    tessel::Camera* camera = tessel::Camera::createPerspective(o ? o->fov() : 60.0f, aspect, o ? o->nearClip() : 1.0f,
                                                               o ? o->farClip() : 1000.0f);
    if (camera) applyOptions(camera, options);
    return camera;
}

bool UserCameraReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbUserCameraOptions>(options)->Verify(verifier);
}

}  // namespace studio
