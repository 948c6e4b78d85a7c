/*
 * Reads scroll views in three ways: a scene element into an options table, that table onto a
 * ScrollView, and the older JSON property objects. The XML path reuses the panel reader's walk
 * over attributes and child elements. Two callbacks in that walk pick out the scroll direction,
 * the bounce flag and the inner container size. The panel fields and these three values then go
 * into one table builder. applyOptions sets the panel background, the inner size, the direction
 * and bounce, and finally the panel's common options and size.
 */
#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/loader/panel_options.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/scroll_view.h"

namespace studio {

using tessel::ui::ScrollView;

namespace {

// "Vertical" 1, "Horizontal" 2, "Vertical_Horizontal" 3, anything else 0.
int scrollDirectionOf(const char* text) {
    // Matches are exact and case-sensitive, so "vertical" gives 0.
    if (std::strcmp(text, "Vertical") == 0) return 1;
    if (std::strcmp(text, "Horizontal") == 0) return 2;
    if (std::strcmp(text, "Vertical_Horizontal") == 0) return 3;
    return 0;
}

}  // namespace

// The inner container's size of an "InnerNodeSize" child, over (200, 300).
void readInnerNodeSize(const tinyxml2::XMLElement* child, CsbSize& innerSize) {
    // Other children return at once, so this can be handed every child element of the panel.
    if (std::strcmp(child->Name(), "InnerNodeSize") != 0) return;
    // Starting from the current size keeps a missing Width or Height. For example, only
    // Width="500" over the defaults gives (500, 300).
    float width = innerSize.width(), height = innerSize.height();
    for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "Width") == 0) width = xmlFloat(a->Value());
        else if (std::strcmp(a->Name(), "Height") == 0) height = xmlFloat(a->Value());
    }
    innerSize = CsbSize(width, height);
}

ScrollViewReader* ScrollViewReader::getInstance() { return sharedReader<ScrollViewReader>(); }
tessel::Ref* ScrollViewReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // These defaults stay when the element leaves the values out.
    CsbSize innerSize(200, 300);
    int direction = 0;
    bool bounce = false;
    const PanelValues v = readPanelValues(
        objectData,
        [&](const char* name, const char* value) {
            if (std::strcmp(name, "ScrollDirectionType") == 0) direction = scrollDirectionOf(value);
            else if (std::strcmp(name, "IsBounceEnabled") == 0) bounce = xmlBool(value);
        },
        [&](const tinyxml2::XMLElement* child) { readInnerNodeSize(child, innerSize); });
    // The image offset is made before the table builder starts, because flatbuffers cannot create
    // a string or table while another table is open.
    auto image = writeResource(builder, v.image);
    CsbScrollViewOptionsBuilder table(*builder);
    addPanelFields(table, flatbuffers::Offset<CsbCommonOptions>(common.o), image, v);
    // The size is a struct, so it is stored inline from its address.
    table.add_innerSize(&innerSize);
    table.add_direction(direction);
    table.add_bounceEnable(bounce);
    return tableOffset(table.Finish());
}

void ScrollViewReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* view = dynamic_cast<ScrollView*>(node);
    const auto* o = asTable<CsbScrollViewOptions>(options);
    if (!view || !o) return;
    applyPanelBackground(view, o);
    if (const CsbSize* s = o->innerSize()) view->setInnerContainerSize(tessel::Size(s->width(), s->height()));
    // The stored number from scrollDirectionOf is cast straight to the direction enum.
    view->setDirection(static_cast<ScrollView::Direction>(o->direction()));
    view->setBounceEnabled(o->bounceEnable());
    applyPanelCommonAndSize(view, o);
}

tessel::Node* ScrollViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ScrollView* view = ScrollView::create();
    if (view) applyOptions(view, options);
    return view;
}

bool ScrollViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbScrollViewOptions>(options)->Verify(verifier);
}

void ScrollViewReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // Layout properties are applied first, and the scroll view's own values follow.
    LayoutReader::applyJsonProperties(widget, options);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    // The JSON defaults differ from the XML path: a missing inner size gives 200x200 here, not
    // 200x300.
    view->setInnerContainerSize(tessel::Size(j.getFloatValue(options, "innerWidth", 200),
                                             j.getFloatValue(options, "innerHeight", 200)));
    // The direction is read as a float and cut to an int; a missing key gives 1, whereas the XML
    // path gives 0.
    view->setDirection(static_cast<ScrollView::Direction>(static_cast<int>(j.getFloatValue(options, "direction", 1))));
    view->setBounceEnabled(j.getBoolValue(options, "bounceEnable", false));
    applyJsonColorProperties(view, options);
}

}  // namespace studio
