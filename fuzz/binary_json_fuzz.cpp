// Older widget files in their binary tree form come from resource files.
// Parsing checks the image; every node of an accepted image is read the way
// the widget readers read it, and the widget walk builds what it names. No
// input may crash, read outside the image or walk without end.
#include <cstddef>
#include <cstdint>

#include "headless_director.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/ui/widget.h"

using studio::BinaryJsonDocument;
using studio::BinaryJsonNode;

namespace {

size_t walk(BinaryJsonDocument& document, const BinaryJsonNode& node) {
    size_t sum = static_cast<size_t>(node.getType(&document));
    sum += std::char_traits<char>::length(node.getName(&document));
    sum += std::char_traits<char>::length(node.getValue(&document));
    const int count = node.getChildNum(&document);
    for (int i = 0; i < count; ++i) sum += walk(document, node.getChild(&document, i));
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    BinaryJsonDocument document;
    if (document.parse(data, size)) {
        volatile size_t sum = walk(document, document.getRoot());
        (void)sum;
        studio::WidgetPropertiesReader0300* reader = new studio::WidgetPropertiesReader0300();
        BinaryJsonNode root = document.getRoot();
        if (tessel::ui::Widget* widget = reader->createWidgetFromBinary(&document, &root, "fuzz.csb")) {
            widget->getChildrenCount();
        }
        reader->release();
    }
    fuzzsupport::endOfInput();
    return 0;
}
