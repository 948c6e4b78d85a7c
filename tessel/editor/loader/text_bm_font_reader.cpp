/*
 * Reads bitmap-font text widgets from three forms. XML design data becomes a CsbTextBMFontOptions
 * flatbuffer table, and applyOptions later applies that table to a TextBMFont node. The older JSON
 * and binary-JSON forms are applied straight to an existing widget. In each form the shared widget
 * properties go through the WidgetReader base or its helpers, and a font file is set only when its
 * resource type is 0. In the table form, a font that cannot be used does not stop the load; the
 * node instead gets a reader label that gives the path and the reason.
 */
#include "tessel/editor/loader/text_bm_font_reader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "tessel/content/font_atlas_cache.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/ui/text_bm_font.h"

namespace studio {

using tessel::ui::TextBMFont;

namespace {

// An absent string field reads as empty, so optional fields need no separate null check.
std::string text(const flatbuffers::String* s) { return s ? s->str() : std::string(); }

}  // namespace

TextBMFontReader* TextBMFontReader::getInstance() { return sharedReader<TextBMFontReader>(); }
tessel::Ref* TextBMFontReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // The base reader writes the common options into the same builder, and this reader keeps only
    // the offset of that table to link it into its own.
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    std::string label = "Fnt Text Label";
    ResourceValues font;
    if (objectData) {
        if (const char* value = objectData->Attribute("LabelText")) label = value;
        // Children are matched by name only, and any other child element is ignored.
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Always a plain file: "Type" is not read and no sheet is recorded.
            if (std::strcmp(c->Name(), "LabelBMFontFile_CNB") == 0) {
                readResourceElement(c, font, /*readType=*/false, /*isImage=*/false);
            }
        }
    }
    // The resource and the string are written before the table call, because a flatbuffer table
    // cannot be started while other objects are still being written.
    auto resource = writeResource(builder, font);
    auto textOffset = builder->CreateString(label);
    return tableOffset(
        CreateCsbTextBMFontOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource, textOffset));
}

void TextBMFontReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* label = dynamic_cast<TextBMFont*>(node);
    const auto* o = asTable<CsbTextBMFontOptions>(options);
    if (!label || !o) return;
    // A table without a resource gives an empty path and type 0, so it still takes the
    // file-existence branch below.
    const CsbResource* font = o->fileNameData();
    const std::string path = font ? text(font->path()) : std::string();
    const int type = font ? font->resourceType() : 0;
    bool loaded = false;
    std::string complaint;
    // Only type 0 is loaded. Any other type leaves loaded false and complaint empty, so the label
    // shows the path followed by a single space.
    if (type == 0) {
        if (!tessel::FileUtils::getInstance()->isFileExist(path)) {
            complaint = "missed";
        } else if (tessel::FontAtlas* atlas = tessel::FontAtlasCache::getFontAtlasFNT(path, tessel::Vec2::ZERO)) {
            // The test's reference is given back once the widget holds its own.
            label->setFntFile(path);
            tessel::FontAtlasCache::releaseFontAtlas(atlas);
            loaded = true;
        } else {
            complaint = "has problem";
        }
    }
    // For example, a missing "fonts/a.fnt" labels the node "fonts/a.fnt missed". An absent
    // resource labels it " missed".
    if (!loaded) addReaderLabel(label, path + " " + complaint);
    label->setString(text(o->text()));
    // The ignore-size flag is set after the base options, so a size carried in the common options
    // does not keep the widget from following its text.
    WidgetReader::getInstance()->applyOptions(label, untyped(o->nodeOptions()));
    // The widget's size follows its text.
    label->setIgnoreSize(true);
}

// If create returns null, no options are applied and null is handed back.
tessel::Node* TextBMFontReader::createNodeFromOptions(const flatbuffers::Table* options) {
    TextBMFont* label = TextBMFont::create();
    if (label) applyOptions(label, options);
    return label;
}

// Checks the buffer bounds of the text options table through its generated Verify.
bool TextBMFontReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbTextBMFontOptions>(options)->Verify(verifier);
}

// The base properties are applied first, and the text-specific ones after them.
void TextBMFontReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    const rapidjson::Value& font = j.getObjectValue(options, "fileNameData");
    // Without a path there is no font to set.
    const char* path = j.getStringValue(font, "path", nullptr);
    // The file path is relative to the GUIReader file path. With "ui/" and "a.fnt", setFntFile
    // gets "ui/a.fnt".
    if (j.getIntValue(font, "resourceType", 0) == 0 && path) {
        label->setFntFile(GUIReader::getInstance()->getFilePath() + path);
    }
    label->setString(j.getStringValue(options, "text", "Text Label"));
    applyJsonColorProperties(label, options);
}

// Keys are handled in file order. Shared keys, colour keys among them, are consumed by
// applyCommonBinaryKey, and the loop sits between the begin and end calls.
void TextBMFontReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                             BinaryJsonNode* node) {
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label || !document || !node) return;
    beginBinaryProperties(label);
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        if (applyCommonBinaryKey(label, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        if (key == "fileNameData") {
            // The resource type is taken from the third child of fileNameData by position, so the
            // order of that object's members matters.
            const int type = stringToInt(child.getChild(document, 2).getValue(document));
            const std::string name = getResourcePath(document, &child, type);
            if (type == 0) label->setFntFile(name);
        } else if (key == "text") {
            label->setString(child.getValue(document));
        }
    }
    endBinaryProperties(label);
}

}  // namespace studio
