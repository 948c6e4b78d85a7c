/*
 * Reads nested-scene nodes from a scene element into a table of the shared node options, the
 * nested scene's compiled file name and the inner action speed. applyOptions only passes the
 * nested node options to NodeReader. createNodeFromOptions never makes a node, so reading this
 * table builds nothing on its own.
 */
#include <tinyxml2.h>

#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"

namespace studio {

namespace {

// The nested scene is loaded from its compiled form: the path's extension
// becomes ".csb" (appended when the path has none).
std::string compiledSceneName(const std::string& path) {
    // For example, "ui/menu.csd" gives "ui/menu.csb", "scene" gives "scene.csb", and an empty path
    // gives ".csb".
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".csb";
}

}  // namespace

ProjectNodeReader* ProjectNodeReader::getInstance() { return sharedReader<ProjectNodeReader>(); }
tessel::Ref* ProjectNodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    std::string path;
    // With no element or no FileData child, the path stays empty and the stored name becomes
    // ".csb".
    if (const tinyxml2::XMLElement* file = objectData ? objectData->FirstChildElement("FileData") : nullptr) {
        path = xmlText(file->Attribute("Path"));
    }
    // The first "InnerActionSpeed" counts (an element holds each name once).
    const float speed = objectData && objectData->Attribute("InnerActionSpeed")
                            ? xmlFloat(objectData->Attribute("InnerActionSpeed"))
                            : 1.0f;
    // The string is created before the table, because flatbuffers requires child offsets to exist
    // first.
    auto fileName = builder->CreateString(compiledSceneName(path));
    return tableOffset(CreateCsbProjectNodeOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), fileName, speed));
}

void ProjectNodeReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbProjectNodeOptions>(table);
    // A null table leaves the node untouched.
    if (o) NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

// The loader builds the nested file itself.
tessel::Node* ProjectNodeReader::createNodeFromOptions(const flatbuffers::Table*) { return nullptr; }

bool ProjectNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // The cast assumes the table really is a project-node options table.
    return asTable<CsbProjectNodeOptions>(options)->Verify(verifier);
}

}  // namespace studio
