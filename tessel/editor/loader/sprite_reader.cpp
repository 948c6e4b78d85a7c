/*
 * Reads sprite nodes: the scene element becomes a table of the shared node options, the image
 * resource and the blend function, and that table is applied to a Sprite. applyOptions picks the
 * image by resource type: 0 is a plain file and 1 is a cached sprite frame. If neither shows an
 * image, it puts a missing-resource label on the sprite. Then come the blend function, the shared
 * node options, and the sprite's own colour, opacity and flip.
 */
#include <tinyxml2.h>

#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace studio {

SpriteReader* SpriteReader::getInstance() { return sharedReader<SpriteReader>(); }
tessel::Ref* SpriteReader::createInstance() { return getInstance(); }

// Turns the element's type text into a resource type number through the shared XML helper.
int SpriteReader::getResourceType(const std::string& type) { return resourceTypeFromXml(type.c_str()); }

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    // The type is read here, so a sprite can name a frame from a sheet.
    const ResourceValues file = readResource(objectData, "FileData", /*readType=*/true);
    // One and one-minus-source-alpha unless the element says otherwise.
    const BlendValues b = readBlendFunc(objectData);
    const CsbBlendFunc blend(b.src, b.dst);
    auto resource = writeResource(builder, file);
    return tableOffset(CreateCsbSpriteOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource, &blend));
}

void SpriteReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    auto* sprite = dynamic_cast<tessel::Sprite*>(node);
    const auto* o = asTable<CsbSpriteOptions>(table);
    if (!sprite || !o) return;

    std::string errorPath;
    bool shown = false;
    if (const CsbResource* r = o->fileNameData()) {
        const std::string path = r->path() ? r->path()->str() : std::string();
        // Type 0 is a plain file, which must both exist and load as a texture.
        if (r->resourceType() == 0) {
            if (tessel::FileUtils::getInstance()->isFileExist(path)) {
                sprite->setTextureFile(path);
                shown = sprite->getTexture() != nullptr;
                if (!shown) errorPath = path;  // there, but not an image
            } else {
                errorPath = path;
            }
        } else if (r->resourceType() == 1) {
            // Only the frame cache is searched; on a miss, the label names the sheet's path, not
            // the frame name.
            if (tessel::SpriteFrame* frame = tessel::SpriteFrameCache::getInstance()->getFrame(path)) {
                sprite->setFrame(frame);
                shown = true;
            } else {
                errorPath = spriteFrameErrorPath(r->plistFile() ? r->plistFile()->str() : std::string());
            }
        }
    }
    // Any other type, or no resource record, leaves shown false with an empty path, so a label
    // still appears.
    if (!shown) addMissingResourceLabel(sprite, errorPath);

    if (const CsbBlendFunc* blend = o->blendFunc()) {
        sprite->setBlendFunc(tessel::BlendFunc{static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())});
    }

    const CsbCommonOptions* common = o->nodeOptions();
    // NodeReader runs first, and the sprite-specific values below are applied over it.
    NodeReader::getInstance()->applyOptions(sprite, untyped(common));
    if (!common) return;
    // Sprites also take the colour's own alpha as their opacity.
    if (const CsbColor* c = common->color()) {
        // Only values other than 255 are applied, so an opaque white colour leaves what NodeReader
        // set.
        if (c->a() != 255) sprite->setOpacity(c->a());
        if (c->r() != 255 || c->g() != 255 || c->b() != 255) sprite->setColor(tessel::ColorRGB(c->r(), c->g(), c->b()));
    }
    // Only true is applied; a false flag never clears a flip.
    if (common->flipX()) sprite->setFlippedX(true);
    if (common->flipY()) sprite->setFlippedY(true);
}

tessel::Node* SpriteReader::createNodeFromOptions(const flatbuffers::Table* options) {
    tessel::Sprite* sprite = tessel::Sprite::create();
    if (sprite) applyOptions(sprite, options);
    return sprite;
}

bool SpriteReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbSpriteOptions>(options)->Verify(verifier);
}

}  // namespace studio
