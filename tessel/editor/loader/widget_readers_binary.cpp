// The older binary tree form of the container and leaf widget readers.
#include "tessel/editor/loader/button_reader.h"
#include "tessel/editor/loader/check_box_reader.h"
#include "tessel/editor/loader/image_view_reader.h"
#include "tessel/editor/loader/layout_readers.h"

namespace studio {

using tessel::ui::Widget;

void LayoutReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    WidgetReader::applyBinaryProperties(widget, document, node);
}

void ScrollViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    LayoutReader::applyBinaryProperties(widget, document, node);
}

void ListViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    ScrollViewReader::applyBinaryProperties(widget, document, node);
}

void ButtonReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    WidgetReader::applyBinaryProperties(widget, document, node);
}

void CheckBoxReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    WidgetReader::applyBinaryProperties(widget, document, node);
}

void ImageViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    WidgetReader::applyBinaryProperties(widget, document, node);
}

}  // namespace studio
