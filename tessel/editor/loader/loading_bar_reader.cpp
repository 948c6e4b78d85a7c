/*
 * Reads loading bars from the editor's XML, flatbuffer, JSON and binary JSON forms.
 * createOptionsFromXml writes the common widget table and the bar image, then a
 * CsbLoadingBarOptions table holding percent and direction. applyOptions loads the texture, sets
 * direction and percent, and applies the common widget options last. The JSON and binary paths set
 * a widget directly. The binary path gathers cap insets and percent across its keys and applies
 * them after its loop. Defaults differ by form: an XML bar without ProgressInfo gets 80 percent,
 * while a JSON bar without "percent" gets 100.
 */
#include "tessel/editor/loader/loading_bar_reader.h"

#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/loading_bar.h"

namespace studio {

using tessel::ui::LoadingBar;

LoadingBarReader* LoadingBarReader::getInstance() { return sharedReader<LoadingBarReader>(); }
tessel::Ref* LoadingBarReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // The common widget options are built first, so their offset exists before the loading bar
    // table is created.
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    int percent = 80, direction = 0;
    ResourceValues image;
    if (objectData) {
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            if (std::strcmp(a->Name(), "ProgressType") == 0) {
                // Only the exact word Left_To_Right gives 0. Any other ProgressType gives 1,
                // misspelled or not.
                direction = std::strcmp(a->Value(), "Left_To_Right") == 0 ? 0 : 1;
            } else if (std::strcmp(a->Name(), "ProgressInfo") == 0) {
                percent = xmlInt(a->Value());
            }
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (std::strcmp(c->Name(), "ImageFileData") == 0) {
                readResourceElement(c, image, /*readType=*/true, /*isImage=*/true);
            }
        }
    }
    // The resource is written even when no ImageFileData child was found, from a default
    // ResourceValues.
    auto resource = writeResource(builder, image);
    return tableOffset(CreateCsbLoadingBarOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resource,
                                                  percent, direction));
}

void LoadingBarReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* bar = dynamic_cast<LoadingBar*>(node);
    const auto* o = asTable<CsbLoadingBarOptions>(options);
    if (!bar || !o) return;
    // An empty path is looked up like any other and reported.
    loadWidgetResource(bar, o->textureData(), /*skipEmptyPath=*/false,
                       [bar](const std::string& name, int type) {
                           bar->loadTexture(name, textureResType(type));
                       });
    // Direction and percent follow the texture. The table holds percent as an integer, so
    // fractions never reach the bar.
    bar->setDirection(o->direction());
    bar->setPercent(static_cast<float>(o->percent()));
    // The common widget options go last, through WidgetReader's shared instance and the nested
    // table.
    WidgetReader::getInstance()->applyOptions(bar, untyped(o->nodeOptions()));
}

tessel::Node* LoadingBarReader::createNodeFromOptions(const flatbuffers::Table* options) {
    LoadingBar* bar = LoadingBar::create();
    if (bar) applyOptions(bar, options);
    return bar;
}

bool LoadingBarReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbLoadingBarOptions>(options)->Verify(verifier);
}

void LoadingBarReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // The base widget properties come first, then the texture, nine-slicing and size.
    WidgetReader::applyJsonProperties(widget, options);
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    const rapidjson::Value& image = j.getObjectValue(options, "textureData");
    const int type = j.getIntValue(image, "resourceType", 0);
    bar->loadTexture(getResourcePath(image, "path", type), textureResType(type));
    const bool scale9 = j.getBoolValue(options, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    // Cap insets are always read, with width and height defaulting to 1, but they are only applied
    // when scale9Enable is true.
    const tessel::Rect capInsets(j.getFloatValue(options, "capInsetsX", 0), j.getFloatValue(options, "capInsetsY", 0),
                                 j.getFloatValue(options, "capInsetsWidth", 1),
                                 j.getFloatValue(options, "capInsetsHeight", 1));
    if (scale9) bar->setCapInsets(capInsets);
    bar->setContentSize(tessel::Size(j.getFloatValue(options, "width", 0), j.getFloatValue(options, "height", 0)));
    bar->setDirection(j.getIntValue(options, "direction", 0));
    bar->setPercent(static_cast<float>(j.getIntValue(options, "percent", 100)));
    applyJsonColorProperties(bar, options);
}

void LoadingBarReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                             BinaryJsonNode* node) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    // Everything is checked before the bar is touched, so a null document or node leaves even the
    // base properties unapplied.
    if (!bar || !document || !node) return;
    WidgetReader::applyBinaryProperties(bar, document, node);
    // beginBinaryProperties and endBinaryProperties bracket every change this method makes after
    // the base properties.
    beginBinaryProperties(bar);
    // Cap insets default to 0 here, unlike the JSON path, where width and height default to 1.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    const float current = bar->getPercent();
    // Starts from the bar's current percent. Converting a float outside the int range is
    // undefined, so only values strictly between -2^31 and 2^31 are truncated. For example, 75.6
    // gives 75, and NaN fails both tests and gives 0.
    int percent = current > -2147483648.0f && current < 2147483648.0f ? static_cast<int>(current) : 0;
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        // Keys shared by all widgets, colours included, are consumed here and skipped.
        if (applyCommonBinaryKey(bar, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        const char* value = child.getValue(document);
        if (key == "scale9Enable") {
            bar->setScale9Enabled(stringToBool(value));
        } else if (key == "textureData") {
            // The resource type is read from the key's third child (index 2).
            const int type = stringToInt(child.getChild(document, 2).getValue(document));
            bar->loadTexture(getResourcePath(document, &child, type), textureResType(type));
        } else if (key == "capInsetsX") {
            capX = stringToFloat(value);
        } else if (key == "capInsetsY") {
            capY = stringToFloat(value);
        } else if (key == "capInsetsWidth") {
            capWidth = stringToFloat(value);
        } else if (key == "capInsetsHeight") {
            capHeight = stringToFloat(value);
        } else if (key == "direction") {
            bar->setDirection(stringToInt(value));
        } else if (key == "percent") {
            percent = stringToInt(value);
        }
    }
    // Applied once after the loop, so key order does not matter. The test uses the bar's state at
    // this point, whether scale9Enable set it above or it was set earlier.
    if (bar->isScale9Enabled()) bar->setCapInsets(tessel::Rect(capX, capY, capWidth, capHeight));
    // Percent is also set only once, after all keys, from either the key or the starting value.
    bar->setPercent(static_cast<float>(percent));
    endBinaryProperties(bar);
}

}  // namespace studio
