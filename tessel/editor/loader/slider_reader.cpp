/*
 * Reads sliders in four ways: scene elements into an options table, that table onto a Slider, and
 * the older JSON and binary JSON property forms. The five images share kImages, which ties each
 * slot's XML element name, older key and Slider load method together. imageOf maps the same slot
 * index to the table fields, so the index order of both must agree. In nine-slice mode the older
 * forms set the width from the length after the bar image is loaded.
 */
#include "tessel/editor/loader/slider_reader.h"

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
#include "tessel/ui/slider.h"

namespace studio {

using tessel::ui::Slider;

namespace {

// The five images in slot order: XML element, older key, load operation.
struct SliderImage {
    // The child element name in the scene XML.
    const char* element;
    // The key in the JSON and binary property forms.
    const char* key;
    // The Slider member that loads this slot's texture, called through the pointer.
    void (Slider::*load)(const std::string&, tessel::ui::TextureResType);
};

// Index 0 must stay the bar, because applyJsonProperties loads it before resizing in nine-slice
// mode and loads the rest after.
const SliderImage kImages[] = {
    {"BackGroundData", "barFileNameData", &Slider::loadBarTexture},
    {"BallNormalData", "ballNormalData", &Slider::loadBallNormalTexture},
    {"BallPressedData", "ballPressedData", &Slider::loadBallPressedTexture},
    {"BallDisabledData", "ballDisabledData", &Slider::loadBallDisabledTexture},
    {"ProgressBarData", "progressBarData", &Slider::loadProgressBarTexture},
};

// Any index above 3 falls to the progress bar, so 4 and larger read the same field.
const CsbResource* imageOf(const CsbSliderOptions* o, size_t index) {
    switch (index) {
        case 0: return o->barFileNameData();
        case 1: return o->ballNormalData();
        case 2: return o->ballPressedData();
        case 3: return o->ballDisabledData();
        default: return o->progressBarData();
    }
}

}  // namespace

SliderReader* SliderReader::getInstance() { return sharedReader<SliderReader>(); }
tessel::Ref* SliderReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // The converter writes 0 for a missing percentage, not the table's 50.
    int percent = 0;
    bool displayState = true;
    ResourceValues images[5];
    // With no element, everything keeps its default: percent 0, display state true and five empty
    // resources.
    if (objectData) {
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            if (std::strcmp(a->Name(), "PercentInfo") == 0) percent = xmlInt(a->Value());
            else if (std::strcmp(a->Name(), "DisplayState") == 0) displayState = xmlBool(a->Value());
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Each child is checked against all five names; a repeated element overwrites the
            // earlier read of its slot.
            for (size_t i = 0; i < 5; ++i) {
                if (std::strcmp(c->Name(), kImages[i].element) == 0) {
                    readResourceElement(c, images[i], /*readType=*/true, /*isImage=*/true);
                }
            }
        }
    }
    flatbuffers::Offset<CsbResource> resources[5];
    // Every slot gets an offset, empty values included, before the table is created.
    for (size_t i = 0; i < 5; ++i) resources[i] = writeResource(builder, images[i]);
    return tableOffset(CreateCsbSliderOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o), resources[0],
                                              resources[1], resources[2], resources[3], resources[4], percent,
                                              displayState));
}

void SliderReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* slider = dynamic_cast<Slider*>(node);
    const auto* o = asTable<CsbSliderOptions>(options);
    if (!slider || !o) return;
    slider->setPercent(o->percent());
    for (size_t i = 0; i < 5; ++i) {
        // An empty path is looked up like any other and reported.
        auto load = kImages[i].load;
        // The load member is captured by value, so each callback calls its own slot's method.
        loadWidgetResource(slider, imageOf(o, i), /*skipEmptyPath=*/false,
                           [slider, load](const std::string& name, int type) {
                               (slider->*load)(name, textureResType(type));
                           });
    }
    // The one display flag sets both the brightness and the enabled state; false dims the slider
    // and disables it.
    slider->setBright(o->displayState());
    slider->setEnabled(o->displayState());
    // The shared widget options are applied last, after the images and the percentage.
    WidgetReader::getInstance()->applyOptions(slider, untyped(o->nodeOptions()));
}

tessel::Node* SliderReader::createNodeFromOptions(const flatbuffers::Table* options) {
    Slider* slider = Slider::create();
    if (slider) applyOptions(slider, options);
    return slider;
}

bool SliderReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbSliderOptions>(options)->Verify(verifier);
}

void SliderReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    // The nine-slice flag is read first, because the resize after the bar image depends on it.
    const bool scale9 = j.getBoolValue(options, "scale9Enable", false);
    slider->setScale9Enabled(scale9);
    slider->setPercent(j.getIntValue(options, "percent", 0));
    // The length defaults to 290 and is used only in nine-slice mode.
    const float length = j.getFloatValue(options, "length", 290);
    auto loadImage = [&](size_t index) {
        const rapidjson::Value& image = j.getObjectValue(options, kImages[index].key);
        // The type defaults to 0 when the image object has no resourceType.
        const int type = j.getIntValue(image, "resourceType", 0);
        (slider->*kImages[index].load)(getResourcePath(image, "path", type), textureResType(type));
    };
    loadImage(0);
    // The width becomes the length and the height stays at what the bar gave. For example, length
    // 290 with a bar 12 high gives 290x12.
    if (scale9) slider->setContentSize(tessel::Size(length, slider->getContentSize().height));
    for (size_t i = 1; i < 5; ++i) loadImage(i);
    applyJsonColorProperties(slider, options);
}

void SliderReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                         BinaryJsonNode* node) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !document || !node) return;
    // This call is paired with endBinaryProperties at the end, after every key is applied.
    beginBinaryProperties(slider);
    // Starting from the current percentage means a file without the key leaves it unchanged.
    int percent = slider->getPercent();
    // If nine-slice mode is on and no length key is present, the width is set to 0.
    float length = 0;
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        BinaryJsonNode child = node->getChild(document, i);
        // Common widget and colour keys are handled first; only the remaining keys are matched
        // below.
        if (applyCommonBinaryKey(slider, document, &child, /*colorKeys=*/true)) continue;
        const std::string key = child.getName(document);
        const char* value = child.getValue(document);
        if (key == "scale9Enable") {
            slider->setScale9Enabled(stringToBool(value));
        } else if (key == "percent") {
            percent = stringToInt(value);
        } else if (key == "length") {
            length = stringToFloat(value);
        } else {
            for (const SliderImage& image : kImages) {
                if (key != image.key) continue;
                // The third child of an image entry holds its resource type.
                const int type = stringToInt(child.getChild(document, 2).getValue(document));
                (slider->*image.load)(getResourcePath(document, &child, type), textureResType(type));
            }
        }
    }
    // Size and percentage are applied after the loop, so they use the final values whatever order
    // the keys come in.
    if (slider->isScale9Enabled()) slider->setContentSize(tessel::Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    endBinaryProperties(slider);
}

}  // namespace studio
