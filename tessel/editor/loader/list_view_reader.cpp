/*
 * Reads list views from the editor's XML, flatbuffer and JSON forms. createOptionsFromXml reuses
 * readPanelValues, catching the list's own attributes and the inner-size child through its two
 * callbacks. It then writes the image and the three alignment words before opening the
 * CsbListViewOptions builder. applyOptions maps that table onto a ListView in this order:
 * background, inner size and bounce, then direction and gravity from the editor's words, then the
 * item margin, and finally the panel's common options and size. applyJsonProperties adds the older
 * JSON's direction, gravity and margin on top of the scroll view reader's properties.
 */
#include <cstring>

#include <tinyxml2.h>

#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/loader/panel_options.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/xml_values.h"
#include "tessel/ui/list_view.h"

namespace studio {

using tessel::ui::ListView;
using tessel::ui::ScrollView;

ListViewReader* ListViewReader::getInstance() { return sharedReader<ListViewReader>(); }
tessel::Ref* ListViewReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // The default inner size, kept unless a child passed to readInnerNodeSize changes it.
    CsbSize innerSize(200, 300);
    bool bounce = false;
    int itemMargin = 0;
    // Each word stays empty when its attribute is absent. An empty word is still written as a
    // string and reads back as empty in applyOptions.
    std::string directionType, horizontalType, verticalType;
    const PanelValues v = readPanelValues(
        objectData,
        [&](const char* name, const char* value) {
            if (std::strcmp(name, "IsBounceEnabled") == 0) bounce = xmlBool(value);
            else if (std::strcmp(name, "ItemMargin") == 0) itemMargin = xmlInt(value);
            else if (std::strcmp(name, "DirectionType") == 0) directionType = value;
            else if (std::strcmp(name, "HorizontalType") == 0) horizontalType = value;
            else if (std::strcmp(name, "VerticalType") == 0) verticalType = value;
        },
        [&](const tinyxml2::XMLElement* child) { readInnerNodeSize(child, innerSize); });
    auto image = writeResource(builder, v.image);
    // All strings must exist before the table builder starts, which is why the three are created
    // here.
    auto directionText = builder->CreateString(directionType);
    auto horizontalText = builder->CreateString(horizontalType);
    auto verticalText = builder->CreateString(verticalType);
    CsbListViewOptionsBuilder table(*builder);
    addPanelFields(table, flatbuffers::Offset<CsbCommonOptions>(common.o), image, v);
    // innerSize is a struct, so it is stored inline by address rather than as an offset.
    table.add_innerSize(&innerSize);
    table.add_bounceEnable(bounce);
    table.add_itemMargin(itemMargin);
    table.add_directionType(directionText);
    table.add_horizontalType(horizontalText);
    table.add_verticalType(verticalText);
    return tableOffset(table.Finish());
}

void ListViewReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    auto* list = dynamic_cast<ListView*>(node);
    const auto* o = asTable<CsbListViewOptions>(options);
    if (!list || !o) return;
    applyPanelBackground(list, o);
    // The inner size is applied only when the table carries it.
    if (const CsbSize* s = o->innerSize()) list->setInnerContainerSize(tessel::Size(s->width(), s->height()));
    list->setBounceEnabled(o->bounceEnable());

    // The editor's words for direction and alignment; a direction word it
    // does not know keeps the list's own direction and gravity.
    const std::string direction = o->directionType() ? o->directionType()->str() : std::string();
    // No direction word means a horizontal list, with gravity taken from the vertical word. For
    // example, an absent DirectionType with VerticalType "Align_Bottom" gives HORIZONTAL and
    // BOTTOM. An unknown vertical word leaves the gravity as it was.
    if (direction.empty()) {
        list->setDirection(ScrollView::Direction::HORIZONTAL);
        const std::string vertical = o->verticalType() ? o->verticalType()->str() : std::string();
        if (vertical.empty()) list->setGravity(ListView::Gravity::TOP);
        else if (vertical == "Align_Bottom") list->setGravity(ListView::Gravity::BOTTOM);
        else if (vertical == "Align_VerticalCenter") list->setGravity(ListView::Gravity::CENTER_VERTICAL);
    } else if (direction == "Vertical") {
        // A vertical list takes its gravity from the horizontal word instead. Empty means LEFT,
        // and an unknown word leaves the gravity unchanged.
        list->setDirection(ScrollView::Direction::VERTICAL);
        const std::string horizontal = o->horizontalType() ? o->horizontalType()->str() : std::string();
        if (horizontal.empty()) list->setGravity(ListView::Gravity::LEFT);
        else if (horizontal == "Align_Right") list->setGravity(ListView::Gravity::RIGHT);
        else if (horizontal == "Align_HorizontalCenter") list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    }
    // The margin travels through the table as an integer and becomes a float only here.
    list->setItemMargin(static_cast<float>(o->itemMargin()));
    // The common options and size come after all the list settings.
    applyPanelCommonAndSize(list, o);
}

tessel::Node* ListViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    ListView* list = ListView::create();
    if (list) applyOptions(list, options);
    return list;
}

bool ListViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbListViewOptions>(options)->Verify(verifier);
}

void ListViewReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    // The scroll view reader's JSON properties go first.
    ScrollViewReader::applyJsonProperties(widget, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) return;
    const JsonValueHelper& j = *JsonValueHelper::getInstance();
    // direction is read as a float, truncated to an int and cast to the enum, so 1.9 becomes 1. It
    // defaults to 2.
    list->setDirection(static_cast<ScrollView::Direction>(static_cast<int>(j.getFloatValue(options, "direction", 2))));
    // gravity defaults to 3 and is cast straight to the enum.
    list->setGravity(static_cast<ListView::Gravity>(j.getIntValue(options, "gravity", 3)));
    list->setItemMargin(j.getFloatValue(options, "itemMargin", 0));
}

}  // namespace studio
