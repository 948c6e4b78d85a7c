/*
 * Reads check boxes in three forms: an XML element into a flatbuffer table, that table into a
 * CheckBox, and JSON properties onto an existing CheckBox. The kImages table fixes one slot order
 * for the five state images, and every path walks it by index: XML element names, flatbuffer
 * fields and JSON keys alike. The XML path writes the common widget options first, then the
 * checked and display state and the five image resources. Applying a table loads the images, sets
 * the selection and enabled state, and applies the common widget options last.
 */
#include "tessel/editor/loader/check_box_reader.h"

#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/csd_converter_context.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/check_box.h"

namespace studio {

using tessel::ui::CheckBox;

namespace {

// The five images in slot order: XML element, older key, load operation.
struct CheckBoxImage {
    const char* element;
    const char* key;
    void (CheckBox::*load)(const std::string&, tessel::ui::TextureResType);
};

// The order must match the resource arguments of CreateCsbCheckBoxOptions and the resources array
// in applyOptions, or images load into the wrong slots.
const CheckBoxImage kImages[] = {
    {"NormalBackFileData", "backGroundBoxData", &CheckBox::loadTextureBackGroundBox},
    {"PressedBackFileData", "backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundBoxSelected},
    {"NodeNormalFileData", "frontCrossData", &CheckBox::loadTextureFrontCross},
    {"DisableBackFileData", "backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundBoxDisabled},
    {"NodeDisableFileData", "frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

CheckBoxReader* CheckBoxReader::getInstance() { return sharedReader<CheckBoxReader>(); }
tessel::Ref* CheckBoxReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    bool selected = false;
    bool displayState = true;
    // A slot whose element is absent keeps default values, and a resource is still written for it.
    ResourceValues images[5];
    if (objectData) {
        for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a; a = a->Next()) {
            if (std::strcmp(a->Name(), "CheckedState") == 0) selected = xmlBool(a->Value());
            else if (std::strcmp(a->Name(), "DisplayState") == 0) displayState = xmlBool(a->Value());
        }
        for (const tinyxml2::XMLElement* c = objectData->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Each child is compared with all five element names. A repeated element overwrites
            // only the attributes it carries.
            for (size_t i = 0; i < 5; ++i) {
                if (std::strcmp(c->Name(), kImages[i].element) != 0) continue;
                // "Type" goes through this reader's own rule.
                ResourceValues& r = images[i];
                for (const tinyxml2::XMLAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
                    if (std::strcmp(a->Name(), "Path") == 0) r.path = a->Value();
                    else if (std::strcmp(a->Name(), "Plist") == 0) r.plist = a->Value();
                    else if (std::strcmp(a->Name(), "Type") == 0) r.type = getResourceType(a->Value());
                }
                // Only a type that resolves to 1 registers its plist with the converter context.
                if (r.type == 1) CsdConverterContext::getInstance()->addSpriteSheet(r.plist);
            }
        }
    }
    flatbuffers::Offset<CsbResource> resources[5];
    // All resource offsets are created before the table starts, as flatbuffers requires.
    for (size_t i = 0; i < 5; ++i) resources[i] = writeResource(builder, images[i]);
    return tableOffset(CreateCsbCheckBoxOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o),
                                                resources[0], resources[1], resources[2], resources[3],
                                                resources[4], selected, displayState));
}

void CheckBoxReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* box = dynamic_cast<CheckBox*>(node);
    const auto* o = asTable<CsbCheckBoxOptions>(options);
    if (!box || !o) return;
    // Same slot order as kImages, so index i pairs each stored resource with its load operation.
    const CsbResource* resources[5] = {o->backGroundBoxData(), o->backGroundBoxSelectedData(), o->frontCrossData(),
                                       o->backGroundBoxDisabledData(), o->frontCrossDisabledData()};
    // Empty paths are looked up too, and reported like missing files.
    for (size_t i = 0; i < 5; ++i) {
        // The member-function pointer is captured by value, so each callback loads its own slot.
        auto load = kImages[i].load;
        loadWidgetResource(box, resources[i], /*skipEmptyPath=*/false,
                           [box, load](const std::string& name, int type) {
                               (box->*load)(name, textureResType(type));
                           });
    }
    box->setSelected(o->selectedState());
    // The display state sets both brightness and whether the box accepts input.
    box->setBright(o->displayState());
    box->setEnabled(o->displayState());
    // The common widget options are applied after the images and state.
    WidgetReader::getInstance()->applyOptions(box, untyped(o->nodeOptions()));
}

tessel::Node* CheckBoxReader::createNodeFromOptions(const flatbuffers::Table* options) {
    CheckBox* box = CheckBox::create();
    // A failed create returns null without applying anything.
    if (box) applyOptions(box, options);
    return box;
}

bool CheckBoxReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbCheckBoxOptions>(options)->Verify(verifier);
}

void CheckBoxReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // Base widget properties are applied first; a widget that is not a CheckBox stops there.
    WidgetReader::applyJsonProperties(widget, options);
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    for (const CheckBoxImage& image : kImages) {
        const rapidjson::Value& data = j.getObjectValue(options, image.key);
        // Each image's resource type defaults to 0, and every slot is loaded whatever its path.
        const int type = j.getIntValue(data, "resourceType", 0);
        (box->*image.load)(getResourcePath(data, "path", type), textureResType(type));
    }
    applyJsonColorProperties(box, options);
}

}  // namespace studio
