// The older binary tree form of the container and leaf widget readers. Each
// runs its own pass over the node's keys between the base's bracket; the
// common keys come first in every pass.
#include <cstring>
#include <string>

#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/button_reader.h"
#include "tessel/editor/loader/check_box_reader.h"
#include "tessel/editor/loader/image_view_reader.h"
#include "tessel/editor/loader/layout_readers.h"
#include "tessel/editor/loader/widget_resources.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/scroll_view.h"

namespace studio {

using tessel::ui::Widget;

namespace {

// Exact, case-sensitive key match; both names must be non-null because strcmp reads them directly.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Calls `visit` with each child of `node` and its key, in file order.
template <typename Visit>
void forEachKey(BinaryJsonDocument* document, BinaryJsonNode* node, Visit visit) {
    // A null document or node visits nothing, and each reader then still runs its apply steps with
    // the defaults it set up before the pass.
    if (!document || !node) return;
    const int count = node->getChildNum(document);
    for (int i = 0; i < count; ++i) {
        // Each child is fetched by index as a value for this iteration; the visitor gets a
        // reference to that value and its name, which it compares against the key strings.
        BinaryJsonNode child = node->getChild(document, i);
        visit(child, child.getName(document));
    }
}

}  // namespace

// Runs the base widget pass first, then a second pass over the same keys, bracketed by
// beginBinaryProperties and endBinaryProperties. Color channels, the gradient vector, opacity, cap
// insets and the layout type are gathered into locals during the pass and applied only after it,
// so their key order in the file does not matter; the other setters take effect at once.
void LayoutReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::Layout;
    WidgetReader::applyBinaryProperties(widget, document, node);
    auto* panel = dynamic_cast<Layout*>(widget);
    // A widget that is not a Layout still gets the base pass but nothing from this one, and the
    // bracket is never opened.
    if (!panel) return;
    beginBinaryProperties(panel);
    // Starts from the panel's current opacity, so a node without bgColorOpacity keeps it; the
    // colors instead start from ColorRGB's default of 0,0,0 and are always applied.
    uint8_t opacity = panel->getBackGroundColorOpacity();
    tessel::ColorRGB background, start, end;
    tessel::Vec2 vector;
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    int layoutType = 0;
    // The int is narrowed to its low 8 bits with no clamping: 300 becomes 44 and -1 becomes 255.
    auto byte = [this](const std::string& v) { return static_cast<uint8_t>(stringToInt(v)); };
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        // Keys that the shared handler reports as taken go no further; the chain below sees only
        // the rest.
        if (applyCommonBinaryKey(panel, document, &child, /*colorKeys=*/true)) return;
        const std::string value = child.getValue(document);
        // Stored on the reader, not on the panel.
        if (is(key, "adaptScreen")) _isAdaptScreen = stringToBool(value);
        else if (is(key, "clipAble")) panel->setClippingEnabled(stringToBool(value));
        else if (is(key, "backGroundScale9Enable")) panel->setBackGroundImageScale9Enabled(stringToBool(value));
        else if (is(key, "bgColorR")) background.r = byte(value);
        else if (is(key, "bgColorG")) background.g = byte(value);
        else if (is(key, "bgColorB")) background.b = byte(value);
        else if (is(key, "bgStartColorR")) start.r = byte(value);
        else if (is(key, "bgStartColorG")) start.g = byte(value);
        else if (is(key, "bgStartColorB")) start.b = byte(value);
        else if (is(key, "bgEndColorR")) end.r = byte(value);
        else if (is(key, "bgEndColorG")) end.g = byte(value);
        else if (is(key, "bgEndColorB")) end.b = byte(value);
        else if (is(key, "vectorX")) vector.x = stringToFloat(value);
        else if (is(key, "vectorY")) vector.y = stringToFloat(value);
        else if (is(key, "bgColorOpacity")) opacity = byte(value);
        else if (is(key, "colorType")) panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(stringToInt(value)));
        else if (is(key, "backGroundImageData")) {
            // An image entry with no children sets no background image.
            if (child.getChildNum(document) > 0) {
                const int type = binaryResourceType(document, &child);
                panel->setBackGroundImage(getResourcePath(document, &child, type), textureResType(type));
            }
        } else if (is(key, "capInsetsX")) capX = stringToFloat(value);
        else if (is(key, "capInsetsY")) capY = stringToFloat(value);
        else if (is(key, "capInsetsWidth")) capWidth = stringToFloat(value);
        else if (is(key, "capInsetsHeight")) capHeight = stringToFloat(value);
        else if (is(key, "layoutType")) layoutType = stringToInt(value);
    });
    // The gradient pair is set before the solid color, each from its gathered channels.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(background);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(opacity);
    // _color and _opacity are reader fields rather than locals of this pass; their current values
    // go to the background image.
    panel->setBackGroundImageColor(_color);
    panel->setBackGroundImageOpacity(_opacity);
    // The scale9 flag is read back after the whole pass, so a backGroundScale9Enable key anywhere
    // in the node counts; with it off, the four capInsets values are dropped.
    if (panel->isBackGroundImageScale9Enabled()) {
        panel->setBackGroundImageCapInsets(tessel::Rect(capX, capY, capWidth, capHeight));
    }
    // Without a layoutType key, the stored 0 is cast to the type.
    panel->setLayoutType(static_cast<Layout::Type>(layoutType));
    endBinaryProperties(panel);
}

// Runs the whole layout pass, which itself starts with the base widget pass, then its own pass
// over the same keys for the scroll-only ones. Every other key is ignored here, and this method
// opens no bracket.
void ScrollViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::ScrollView;
    LayoutReader::applyBinaryProperties(widget, document, node);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view) return;
    // A missing dimension is 0, which the scroll view raises to its own size.
    tessel::Size inner;
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        const std::string value = child.getValue(document);
        if (is(key, "innerWidth")) inner.width = stringToFloat(value);
        else if (is(key, "innerHeight")) inner.height = stringToFloat(value);
        else if (is(key, "direction")) view->setDirection(static_cast<ScrollView::Direction>(stringToInt(value)));
        else if (is(key, "bounceEnable")) view->setBounceEnabled(stringToBool(value));
    });
    // Applied once after the pass, so innerWidth and innerHeight may come in either order.
    view->setInnerContainerSize(inner);
}

// Runs the scroll view chain, then a third pass over the same keys for the list keys.
void ListViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::ListView;
    ScrollViewReader::applyBinaryProperties(widget, document, node);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) return;
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        const std::string value = child.getValue(document);
        // direction is applied again here through the ListView pointer, after the scroll view pass
        // already set it through ScrollView.
        if (is(key, "direction")) list->setDirection(static_cast<tessel::ui::ScrollView::Direction>(stringToInt(value)));
        else if (is(key, "gravity")) list->setGravity(static_cast<ListView::Gravity>(stringToInt(value)));
        else if (is(key, "itemMargin")) list->setItemMargin(stringToFloat(value));
    });
}

// Same shape as the layout reader: base pass, then its own bracketed pass with cap insets, scale9
// size and title color gathered into locals. Unlike the layout reader, those gathered values are
// applied after endBinaryProperties.
void ButtonReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::Button;
    WidgetReader::applyBinaryProperties(widget, document, node);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) return;
    beginBinaryProperties(button);
    // Cap insets and the scale9 size stay 0 when their keys are absent.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, width = 0, height = 0;
    // Title color starts white and is set unconditionally after the pass, so a node with no
    // textColor keys still sets white; one with only textColorR of 0 gives 0,255,255.
    tessel::ColorRGB titleColor(255, 255, 255);
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        if (applyCommonBinaryKey(button, document, &child, /*colorKeys=*/true)) return;
        const std::string value = child.getValue(document);
        if (is(key, "scale9Enable")) {
            button->setScale9Enabled(stringToBool(value));
        } else if (is(key, "normalData") || is(key, "pressedData") || is(key, "disabledData")) {
            const int type = binaryResourceType(document, &child);
            const std::string path = getResourcePath(document, &child, type);
            const auto resType = textureResType(type);
            if (is(key, "normalData")) button->loadTextureNormal(path, resType);
            else if (is(key, "pressedData")) button->loadTexturePressed(path, resType);
            else button->loadTextureDisabled(path, resType);
        } else if (is(key, "text")) {
            button->setTitleText(value);
        } else if (is(key, "capInsetsX")) capX = stringToFloat(value);
        else if (is(key, "capInsetsY")) capY = stringToFloat(value);
        else if (is(key, "capInsetsWidth")) capWidth = stringToFloat(value);
        else if (is(key, "capInsetsHeight")) capHeight = stringToFloat(value);
        else if (is(key, "scale9Width")) width = stringToFloat(value);
        else if (is(key, "scale9Height")) height = stringToFloat(value);
        else if (is(key, "textColorR")) titleColor.r = static_cast<uint8_t>(stringToInt(value));
        else if (is(key, "textColorG")) titleColor.g = static_cast<uint8_t>(stringToInt(value));
        else if (is(key, "textColorB")) titleColor.b = static_cast<uint8_t>(stringToInt(value));
        else if (is(key, "fontSize")) button->setTitleFontSize(stringToFloat(value));
        else if (is(key, "fontName")) button->setTitleFontName(value);
    });
    endBinaryProperties(button);
    // With scale9 on, the content size is the gathered scale9Width by scale9Height, or 0 by 0 when
    // neither key is present; with it off, neither the insets nor the size are touched.
    if (button->isScale9Enabled()) {
        button->setCapInsets(tessel::Rect(capX, capY, capWidth, capHeight));
        button->setContentSize(tessel::Size(width, height));
    }
    button->setTitleColor(titleColor);
}

// Reads its common keys and five state textures in a single bracketed pass, with no base pass
// before it; a widget that is not a CheckBox is left untouched.
void CheckBoxReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::CheckBox;
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box) return;
    // This reader runs no base pass: its one pass reads the common keys too.
    beginBinaryProperties(box);
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        if (applyCommonBinaryKey(box, document, &child, /*colorKeys=*/true)) return;
        // Each texture key picks a member-function pointer to its loader; any other key leaves the
        // pointer null and returns at the check below, so unknown keys are skipped.
        void (CheckBox::*load)(const std::string&, tessel::ui::TextureResType) = nullptr;
        if (is(key, "backGroundBoxData")) load = &CheckBox::loadTextureBackGroundBox;
        else if (is(key, "backGroundBoxSelectedData")) load = &CheckBox::loadTextureBackGroundBoxSelected;
        else if (is(key, "frontCrossData")) load = &CheckBox::loadTextureFrontCross;
        else if (is(key, "backGroundBoxDisabledData")) load = &CheckBox::loadTextureBackGroundBoxDisabled;
        else if (is(key, "frontCrossDisabledData")) load = &CheckBox::loadTextureFrontCrossDisabled;
        if (!load) return;
        const int type = binaryResourceType(document, &child);
        (box->*load)(getResourcePath(document, &child, type), textureResType(type));
    });
    endBinaryProperties(box);
}

// Base pass, then a bracketed pass; cap insets are gathered and applied after the pass but before
// the bracket closes.
void ImageViewReader::applyBinaryProperties(Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) {
    using tessel::ui::ImageView;
    WidgetReader::applyBinaryProperties(widget, document, node);
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view) return;
    beginBinaryProperties(view);
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
    forEachKey(document, node, [&](BinaryJsonNode& child, const char* key) {
        if (applyCommonBinaryKey(view, document, &child, /*colorKeys=*/true)) return;
        const std::string value = child.getValue(document);
        if (is(key, "scale9Enable")) {
            view->setScale9Enabled(stringToBool(value));
        } else if (is(key, "fileNameData")) {
            const int type = binaryResourceType(document, &child);
            view->loadTexture(getResourcePath(document, &child, type), textureResType(type));
        } else if (is(key, "scale9Width")) {
            // Each scale9 dimension resizes the view at once and keeps the other dimension from
            // the current content size, so the two keys combine in either order and apply whether
            // or not scale9 is enabled.
            view->setContentSize(tessel::Size(stringToFloat(value), view->getContentSize().height));
        } else if (is(key, "scale9Height")) {
            view->setContentSize(tessel::Size(view->getContentSize().width, stringToFloat(value)));
        } else if (is(key, "capInsetsX")) capX = stringToFloat(value);
        else if (is(key, "capInsetsY")) capY = stringToFloat(value);
        else if (is(key, "capInsetsWidth")) capWidth = stringToFloat(value);
        else if (is(key, "capInsetsHeight")) capHeight = stringToFloat(value);
    });
    // Cap insets use the scale9 flag as it stands after the whole pass.
    if (view->isScale9Enabled()) view->setCapInsets(tessel::Rect(capX, capY, capWidth, capHeight));
    endBinaryProperties(view);
}

}  // namespace studio
