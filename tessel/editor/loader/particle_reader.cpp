/*
 * Converts particle nodes between a scene element, its compiled options table and a live node.
 * createOptionsFromXml writes the shared node options first, then the particle file and the blend
 * function. applyOptions sets the blend function and passes the nested node options to NodeReader.
 * createNodeFromOptions loads the particle file when it is a plain file that exists. Any other
 * case gets a placeholder node that carries a missing-resource label.
 */
#include <tinyxml2.h>

#include "tessel/content/particle_system_quad.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"

namespace studio {

ParticleReader* ParticleReader::getInstance() { return sharedReader<ParticleReader>(); }
tessel::Ref* ParticleReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    // The resource type is not read from the element here.
    const ResourceValues file = readResource(objectData, "FileData", /*readType=*/false);
    const BlendValues b = readBlendFunc(objectData);
    // The blend function is a struct, so it is passed by address and stored inline in the table.
    const CsbBlendFunc blend(b.src, b.dst);
    auto resource = writeResource(builder, file);
    // Child offsets such as common and resource must exist before the table is created, because
    // flatbuffers cannot nest table construction.
    return tableOffset(CreateCsbParticleOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource, &blend));
}

void ParticleReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbParticleOptions>(table);
    if (!node || !o) return;
    // Only particle systems take the blend function; any other node still gets the shared node
    // options below.
    if (const CsbBlendFunc* blend = o->blendFunc()) {
        if (auto* particles = dynamic_cast<tessel::ParticleSystem*>(node)) {
            particles->setBlendFunc(
                tessel::BlendFunc{static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())});
        }
    }
    NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

tessel::Node* ParticleReader::createNodeFromOptions(const flatbuffers::Table* table) {
    const auto* o = asTable<CsbParticleOptions>(table);
    if (!o) return nullptr;
    const CsbResource* r = o->fileNameData();
    const std::string path = r && r->path() ? r->path()->str() : std::string();
    std::string errorPath;
    // A missing resource record, or type 0 (plain file), takes the file branch; any other type
    // goes straight to the placeholder with an empty error path.
    if (!r || r->resourceType() == 0) {
        if (tessel::FileUtils::getInstance()->isFileExist(path)) {
            // A file that is there but does not load drops the node.
            tessel::ParticleSystemQuad* particles = tessel::ParticleSystemQuad::create(path);
            if (particles) {
                applyOptions(particles, table);
                // Every loaded system gets the grouped position type, set after the options are
                // applied.
                particles->setPositionType(tessel::ParticleSystem::PositionType::GROUPED);
            }
            return particles;
        }
        // Only the plain-file case names the path in the label; a record of another type leaves
        // errorPath empty.
        errorPath = path;
    }
    // The placeholder is a plain node, so it still gets the element's shared node options and the
    // label.
    tessel::Node* node = tessel::Node::create();
    if (!node) return nullptr;
    NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
    addMissingResourceLabel(node, errorPath);
    return node;
}

bool ParticleReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbParticleOptions>(options)->Verify(verifier);
}

}  // namespace studio
