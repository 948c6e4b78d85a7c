/*
 * Reads 3D particle nodes. The table holds a Node3D options table plus the script resource.
 * Building a node loads the system from that script, applies the 3D node options through the
 * shared Node3D reader and then starts the system.
 */
#include "tessel/editor/loader/particle_3d_reader.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node3d_readers.h"
#include "tessel/editor/loader/particle_3d_reader_support.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace studio {

Particle3DReader* Particle3DReader::getInstance() { return sharedReader<Particle3DReader>(); }
tessel::Ref* Particle3DReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> Particle3DReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    // The Node3D table is built first so that its offset can go into the particle table.
    auto node3D = Node3DReader::getInstance()->createOptionsFromXml(objectData, builder);
    // The script resource, written as the 3D sprite's model is.
    ResourceValues file;
    if (const tinyxml2::XMLElement* data = objectData ? objectData->FirstChildElement("FileData") : nullptr) {
        if (const char* path = data->Attribute("Path")) file.path = path;
        const char* type = data->Attribute("Type");
        // A type of "Normal" is stored as 1, and any other or missing type as 0; without a
        // FileData child the path stays empty.
        file.type = type && std::strcmp(type, "Normal") == 0 ? 1 : 0;
    }
    auto resource = writeResource(builder, file);
    return tableOffset(
        CreateCsbParticle3DOptions(*builder, flatbuffers::Offset<CsbNode3DOptions>(node3D.o), resource));
}

void Particle3DReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbParticle3DOptions>(table);
    if (node && o) Node3DReader::getInstance()->applyOptions(node, untyped(o->node3DOptions()));
}

tessel::Node* Particle3DReader::createNodeFromOptions(const flatbuffers::Table* options) {
    const auto* o = asTable<CsbParticle3DOptions>(options);
    const CsbResource* file = o ? o->fileData() : nullptr;
    // An absent file entry or path gives an empty path, which the support function turns into an
    // empty system.
    const std::string path = file && file->path() ? file->path()->str() : std::string();
    tessel::PSParticleSystem3D* system = createParticle3DFromScript(path);
    if (!system) return nullptr;
    applyOptions(system, options);
    // The system is started only once the node options are on it; a null system from the support
    // function returns null before either step.
    system->startParticleSystem();
    return system;
}

bool Particle3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbParticle3DOptions>(options)->Verify(verifier);
}

}  // namespace studio
