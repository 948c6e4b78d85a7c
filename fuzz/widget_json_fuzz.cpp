// Older widget files in JSON form come from resource files: the widget walk
// builds every widget the tree names and hands its options to its reader.
// No input may crash, overread or nest without bound.
#include <cstddef>
#include <cstdint>

#include <rapidjson/document.h>

#include "headless_director.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/ui/widget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data), size);
    if (!document.HasParseError()) {
        studio::WidgetPropertiesReader0300* reader = new studio::WidgetPropertiesReader0300();
        if (tessel::ui::Widget* widget = reader->createWidgetFromJson(document, "fuzz/", "fuzz.json")) {
            widget->getChildrenCount();
        }
        reader->release();
    }
    fuzzsupport::endOfInput();
    return 0;
}
