/*
 * Reads page views as panels. The XML form and the table form reuse the shared panel helpers with
 * CsbPageViewOptions, and applying a table also applies the widget's common options. The older
 * JSON and binary forms go straight to the layout reader.
 */
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/loader/panel_options.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/ui/page_view.h"

namespace studio {

using tessel::ui::PageView;

PageViewReader* PageViewReader::getInstance() { return sharedReader<PageViewReader>(); }
tessel::Ref* PageViewReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    // The widget's common table and the image resource are both written before the page view
    // builder starts, as flatbuffers requires.
    auto common = WidgetReader::getInstance()->createOptionsFromXml(objectData, builder);
    // With no callbacks, attributes and children the panel does not know are left unread.
    const PanelValues v = readPanelValues(objectData, nullptr, nullptr);
    auto image = writeResource(builder, v.image);
    CsbPageViewOptionsBuilder table(*builder);
    addPanelFields(table, flatbuffers::Offset<CsbCommonOptions>(common.o), image, v);
    return tableOffset(table.Finish());
}

void PageViewReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    // A node that is not a PageView, or a missing table, gets no options.
    auto* view = dynamic_cast<PageView*>(node);
    const auto* o = asTable<CsbPageViewOptions>(options);
    if (!view || !o) return;
    // The background comes first and then the widget's common options and size, so the content
    // size taken from the nine-slice or common size is set after the widget reader's pass.
    applyPanelBackground(view, o);
    applyPanelCommonAndSize(view, o);
}

tessel::Node* PageViewReader::createNodeFromOptions(const flatbuffers::Table* options) {
    PageView* view = PageView::create();
    if (view) applyOptions(view, options);
    return view;
}

bool PageViewReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbPageViewOptions>(options)->Verify(verifier);
}

// A page view's older forms are the panel's.
void PageViewReader::applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::applyJsonProperties(widget, options);
}

void PageViewReader::applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                           BinaryJsonNode* node) {
    LayoutReader::applyBinaryProperties(widget, document, node);
}

}  // namespace studio
