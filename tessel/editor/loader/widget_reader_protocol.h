#pragma once

#include <rapidjson/document.h>

namespace tessel {
namespace ui {
class Widget;
}
}  // namespace tessel

namespace studio {

class BinaryJsonDocument;
class BinaryJsonNode;

// How the older widget files reach a widget reader: one widget object of a
// JSON widget file, or one widget node of its binary tree image.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                                       BinaryJsonNode* node) = 0;
};

}  // namespace studio
