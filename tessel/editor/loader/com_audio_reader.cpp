/*
 * Converts "SimpleAudio" XML elements into audio-option tables and reads those tables back into an
 * audio component for a node. The table nests the shared node options, written first by the node
 * reader, next to the name, loop flag, volume and sound-file resource. At load time the node takes
 * only the nested common options, while the component takes the name, loop flag and plain-file
 * path.
 */
#include <cmath>

#include <tinyxml2.h>

#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"

namespace studio {

// One shared reader serves every call; the factory hook below hands out the same object.
ComAudioReader* ComAudioReader::getInstance() { return sharedReader<ComAudioReader>(); }
tessel::Ref* ComAudioReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    // The common table is built before this table starts, because a FlatBuffers table cannot be
    // built while another is in progress.
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    std::string name;
    bool loop = false;
    int volume = 0;
    if (objectData) {
        name = xmlText(objectData->Attribute("Name"));
        loop = xmlBool(objectData->Attribute("Loop"));
        // A decimal number truncated toward zero.
        const double v = std::atof(xmlText(objectData->Attribute("Volume")).c_str());
        // Only finite values inside the int range convert; others become 0. For example "37.9"
        // gives 37, "-2.5" gives -2, and "1e12" gives 0.
        volume = std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
    }
    auto nameOffset = builder->CreateString(name);
    // With the type left unread it stays 0, so no sprite sheet is recorded for the sound file.
    auto resource = writeResource(builder, readResource(objectData, "FileData", /*readType=*/false));
    return tableOffset(CreateCsbComAudioOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), nameOffset,
                                    /*enabled=*/false, loop, volume, resource));
}

// Only the nested common options reach the node; the audio fields are used by
// createComAudioFromOptions.
void ComAudioReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbComAudioOptions>(table);
    if (o) NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

// The loader makes the node.
tessel::Node* ComAudioReader::createNodeFromOptions(const flatbuffers::Table*) { return nullptr; }

// Enabled and volume are not read.
tessel::Ref* ComAudioReader::createComAudioFromOptions(const CsbComAudioOptions* options) {
    ComAudio* component = ComAudio::create();
    // Without options the component comes back bare; a null component is returned as is.
    if (!component || !options) return component;
    if (options->name()) component->setName(options->name()->str());
    component->setLoop(options->loop());
    if (const CsbResource* file = options->fileNameData()) {
        // Only a plain-file resource (type 0) sets the sound file; a sprite-frame resource leaves
        // it unset.
        if (file->resourceType() == 0) component->setFile(file->path()->str());
    }
    return component;
}

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbComAudioOptions>(options)->Verify(verifier);
}

}  // namespace studio
