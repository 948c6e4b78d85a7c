/*
 * Turns an editor XML scene into the bytes of a binary scene file. compileScene parses the text
 * with tinyxml2, checks the Scene/Node/Timeline shape and calls convertNode, which walks the node
 * tree depth first, finds each class's reader through converterFor and lets that reader write the
 * node's options into one shared FlatBufferBuilder. The timeline goes into the same builder; then
 * the sprite sheets held by the shared CsdConverterContext are added and the root table is
 * finished. The context is a singleton, so it is reset at the start of each compile and again
 * after a successful one, and compileSceneFile wraps all this with file reading and a
 * write-then-rename.
 */
#include "scene_compiler.h"

#include "timeline_compiler.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <tinyxml2.h>

#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/csd_converter_context.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/editor/loader/reader_registry.h"

namespace tessel {
namespace scenecompiler {

namespace {

// Deeper trees are refused: the loader would not build them either.
constexpr int kMaxNodeDepth = 100;

// The name of the reader that converts a class's options.
std::string readerNameFor(const std::string& className) { return CSLoader::getModernClassName(className) + "Reader"; }

// Two classes get fixed reader instances; any other class is looked up in the object factory under
// the name readerNameFor builds, getModernClassName(className) + "Reader". If the factory gives
// null or an object that is not a NodeReaderProtocol, the dynamic_cast yields null, which
// convertNode reports as a missing reader.
studio::NodeReaderProtocol* converterFor(const std::string& className) {
    if (className == "ProjectNode") return studio::ProjectNodeReader::getInstance();
    if (className == "SimpleAudio") return studio::ComAudioReader::getInstance();
    Ref* object = ObjectFactory::getInstance()->createObject(readerNameFor(className));
    return dynamic_cast<studio::NodeReaderProtocol*>(object);
}

// Converts one Node element and, recursively, its children into a CsbNodeTree table and stores its
// offset in result; depth is 0 at the root. On any failure it returns false with error naming the
// offending element's line, and nothing more is added for the tree.
bool convertNode(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder& builder, int depth,
                 flatbuffers::Offset<studio::CsbNodeTree>& result, std::string& error) {
    const int line = element->GetLineNum();
    // The root is depth 0 and only depth > 100 fails, so 101 levels of nesting are accepted and a
    // node at depth 101 is refused.
    if (depth > kMaxNodeDepth) {
        error = "line " + std::to_string(line) + ": nodes nested deeper than " + std::to_string(kMaxNodeDepth);
        return false;
    }
    const char* className = element->Attribute("Class");
    if (!className || !*className) {
        error = "line " + std::to_string(line) + ": a Node without a Class attribute";
        return false;
    }
    // The options are the class's own; a custom class is only named in the
    // file, for the loader, whose reader for it reads the class's options.
    // The compiler cannot know a game's custom classes.
    const char* customClass = element->Attribute("CustomClass");
    studio::NodeReaderProtocol* reader = converterFor(className);
    if (!reader) {
        error = "line " + std::to_string(line) + ": no reader for class \"" + className + "\" (looked for " +
                readerNameFor(className) + ")";
        return false;
    }

    // Children first: a FlatBuffers table cannot be built inside another.
    std::vector<flatbuffers::Offset<studio::CsbNodeTree>> children;
    // Only the first Children element is read; a second Children element is ignored, while any
    // non-Node element inside the first one fails.
    if (const tinyxml2::XMLElement* list = element->FirstChildElement("Children")) {
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (std::strcmp(child->Name(), "Node") != 0) {
                error = "line " + std::to_string(child->GetLineNum()) + ": unexpected <" + child->Name() +
                        "> in Children (only Node)";
                return false;
            }
            flatbuffers::Offset<studio::CsbNodeTree> converted;
            if (!convertNode(child, builder, depth + 1, converted, error)) return false;
            children.push_back(converted);
        }
    }
    // The child vector is made before the reader writes this node's options, and the strings after
    // it, because all of them must exist before CreateCsbNodeTree starts the table.
    auto childVector = builder.CreateVector(children);
    // The reader hands back an untyped offset; its raw value .o is rewrapped as a CsbAnyOptions
    // offset.
    auto data = reader->createOptionsFromXml(element, &builder);
    auto options = studio::CreateCsbNodeOptions(builder, flatbuffers::Offset<studio::CsbAnyOptions>(data.o));
    auto classOffset = builder.CreateString(className);
    // A missing CustomClass is stored as an empty string, so the field is always written.
    auto customOffset = builder.CreateString(customClass ? customClass : "");
    result = studio::CreateCsbNodeTree(builder, classOffset, childVector, options, customOffset);
    return true;
}

}  // namespace

// Readers are registered on every call, before convertNode looks any class up by name.
bool compileScene(const std::string& xmlText, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    studio::registerConverterReaders();
    studio::CsdConverterContext* context = studio::CsdConverterContext::getInstance();
    // Resetting first keeps sprite sheets left in the shared context by an earlier compile out of
    // this file.
    context->reset();

    tinyxml2::XMLDocument document;
    if (document.Parse(xmlText.c_str(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not well-formed XML: ") + document.ErrorStr();
        return false;
    }
    const tinyxml2::XMLElement* scene = document.RootElement();
    if (!scene || std::strcmp(scene->Name(), "Scene") != 0) {
        error = "the document element must be <Scene>";
        return false;
    }
    // Only Node and Timeline elements are counted; other children of Scene are not rejected.
    const tinyxml2::XMLElement* rootNode = scene->FirstChildElement("Node");
    if (!rootNode || rootNode->NextSiblingElement("Node")) {
        error = "<Scene> must hold exactly one <Node>";
        return false;
    }
    const tinyxml2::XMLElement* timeline = scene->FirstChildElement("Timeline");
    if (timeline && timeline->NextSiblingElement("Timeline")) {
        error = "<Scene> holds at most one <Timeline>";
        return false;
    }

    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<studio::CsbNodeTree> tree;
    if (!convertNode(rootNode, builder, 0, tree, error)) return false;
    flatbuffers::Offset<studio::CsbTimelineAction> action;
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<studio::CsbAnimationInfo>>> ranges;
    // compileTimeline also accepts a null timeline and then writes an action with no tracks.
    if (!compileTimeline(timeline, builder, action, ranges, error)) return false;

    std::vector<flatbuffers::Offset<flatbuffers::String>> sheets;
    for (const std::string& sheet : context->getSpriteSheets()) sheets.push_back(builder.CreateString(sheet));
    auto sheetVector = builder.CreateVector(sheets);
    // The version string is always written empty.
    auto version = builder.CreateString("");
    auto root = studio::CreateCsbRoot(builder, version, sheetVector, 0, tree, action, ranges);
    builder.Finish(root);
    // The finished buffer belongs to the builder, which is destroyed on return, so its bytes are
    // copied into out.
    out.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    context->reset();
    return true;
}

// Errors from compileScene are prefixed with the input path; read and write errors name the file
// that could not be read or written.
bool compileSceneFile(const std::string& inputPath, const std::string& outputPath, std::string& error) {
    std::ifstream input(inputPath, std::ios::binary);
    if (!input) {
        error = "cannot read " + inputPath;
        return false;
    }
    std::stringstream text;
    text << input.rdbuf();
    std::vector<uint8_t> bytes;
    if (!compileScene(text.str(), bytes, error)) {
        error = inputPath + ": " + error;
        return false;
    }
    // Written beside the target and renamed, so a failed write never leaves a
    // half file that the build would take as up to date.
    const std::string temporary = outputPath + ".part";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream state is checked only after the write, so a failed open and a failed write
        // both end here.
        if (!output) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    // On a failed rename the temporary file is removed before the error is reported.
    if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + outputPath;
        return false;
    }
    return true;
}

}  // namespace scenecompiler
}  // namespace tessel
