/*
 * Reads character-atlas labels in four ways: scene elements into an options table, that table onto
 * a TextAtlas, and the older JSON and binary JSON forms. Every apply path ends in one setProperty
 * call with the text, the char-map path, the cell width and height and the start character. Each
 * path makes that call only for a plain-file char map. The text helper turns missing table strings
 * into empty ones. cellSize turns binary float cell sizes into ints without overflow.
 */
#include "tessel/editor/loader/text_atlas_reader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/text_atlas.h"

namespace studio {

using tessel::ui::TextAtlas;

namespace {

// A missing table string reads as empty.
std::string text(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

// Cut toward zero; values from a file that no int holds (or no number at all)
// give 0 rather than undefined behaviour.
int cellSize(float value) {
    // The bounds are exclusive, and the negated test also rejects NaN, whose comparisons are all
    // false. For example, 24.9 gives 24, -3.7 gives -3 and 3e9 gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int>(value);
}

}  // namespace

TextAtlasReader* TextAtlasReader::getInstance() { return sharedReader<TextAtlasReader>(); }
tessel::Ref* TextAtlasReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                              flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // Defaults: the text "0123456789", an empty start character and cells of 0 by 0.
    std::string stringValue = "0123456789", startChar;
    int itemWidth = 0, itemHeight = 0;
    ResourceValues charMap;
    if (objectData) {
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            const char* name = a->Name();
            if (std::strcmp(name, "LabelText") == 0) stringValue = a->Value();
            else if (std::strcmp(name, "CharWidth") == 0) itemWidth = xmlInt(a->Value());
            else if (std::strcmp(name, "CharHeight") == 0) itemHeight = xmlInt(a->Value());
            else if (std::strcmp(name, "StartChar") == 0) startChar = a->Value();
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Always a plain file: "Type" is not read and no sheet is recorded.
            if (std::strcmp(c->Name(), "LabelAtlasFileImage_CNB") == 0) {
                readResourceElement(c, charMap, /*readType=*/false, /*isImage=*/false);
            }
        }
    }
    // All strings and the resource are created before the table, as flatbuffers requires.
    auto resource = writeResource(builder, charMap);
    auto stringOffset = builder->CreateString(stringValue);
    auto startOffset = builder->CreateString(startChar);
    return tableOffset(CreateCsbTextAtlasOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                                 stringOffset, startOffset, itemWidth, itemHeight));
}

void TextAtlasReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* atlas = dynamic_cast<TextAtlas*>(node);
    const auto* o = asTable<CsbTextAtlasOptions>(options);
    if (!atlas || !o) return;
    const CsbResource* charMap = o->charMapFileData();
    // A missing record is treated as a plain file with an empty path; any other type sets nothing
    // and adds no label.
    if (!charMap || charMap->resourceType() == 0) {
        const std::string path = charMap ? text(charMap->path()) : std::string();
        if (tessel::FileUtils::getInstance()->isFileExist(path)) {
            atlas->setProperty(text(o->stringValue()), path, o->itemWidth(), o->itemHeight(), text(o->startCharMap()));
        } else {
            // The label carries the path even when it is empty.
            addMissingResourceLabel(atlas, path);
        }
    }
    // Widget options are applied after setProperty, so they act on the atlas with its text already
    // set.
    WidgetReader::getInstance()->applyOptions(atlas, untyped(o->nodeOptions()));
    // The widget's size follows its text.
    atlas->setIgnoreSize(true);
}

tessel::Node* TextAtlasReader::createNodeFromOptions(const flatbuffers::Table* options) {
    TextAtlas* atlas = TextAtlas::create();
    if (atlas) applyOptions(atlas, options);
    return atlas;
}

bool TextAtlasReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbTextAtlasOptions>(options)->Verify(verifier);
}

void TextAtlasReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    // This directory is put in front of the char-map path below.
    const std::string directory = GUIReader::getInstance()->getFilePath();
    const rapidjson::Value& charMap = j.getObjectValue(options, "charMapFileData");
    // Char maps of any other type skip setProperty entirely.
    if (j.getIntValue(charMap, "resourceType", 0) == 0) {
        // A missing path names no file at all rather than the directory.
        const char* path = j.getStringValue(charMap, "path", nullptr);
        // The JSON defaults differ from the XML ones: "12345678", with cells of 24 by 32.
        atlas->setProperty(j.getStringValue(options, "stringValue", "12345678"), path ? directory + path : std::string(),
                           j.getIntValue(options, "itemWidth", 24), j.getIntValue(options, "itemHeight", 32),
                           j.getStringValue(options, "startCharMap", ""));
    }
    applyJsonColorProperties(atlas, options);
}

void TextAtlasReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                            BinaryJsonNode* node) {
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas || !document || !node) return;
    beginBinaryProperties(atlas);
    std::string stringValue, charMapFile, startChar;
    // The cell sizes are kept as floats here and cut to ints by cellSize at the end.
    float itemWidth = 0, itemHeight = 0;
    // Without a char-map key nothing is set.
    int resourceType = -1;
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        if (applyCommonBinaryKey(atlas, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        if (key == "stringValue") {
            stringValue = child.getValue(document);
        } else if (key == "charMapFileData") {
            // The third child holds the type; a later charMapFileData key replaces an earlier one.
            resourceType = stringToInt(child.getChild(document, 2).getValue(document));
            charMapFile = getResourcePath(document, &child, resourceType);
        } else if (key == "itemWidth") {
            itemWidth = stringToFloat(child.getValue(document));
        } else if (key == "itemHeight") {
            itemHeight = stringToFloat(child.getValue(document));
        } else if (key == "startCharMap") {
            startChar = child.getValue(document);
        }
    }
    // Only a plain-file char map sets the properties. For example, a type 1 map, or no map key at
    // all (type -1), leaves the atlas as it was.
    if (resourceType == 0) {
        atlas->setProperty(stringValue, charMapFile, cellSize(itemWidth), cellSize(itemHeight), startChar);
    }
    endBinaryProperties(atlas);
}

}  // namespace studio
