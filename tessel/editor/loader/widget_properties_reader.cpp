/*
 * Builds widget trees from the older JSON and binary-JSON layout files. Each top-level reader
 * loads the listed sprite sheets and records the design size with GUIReader. It then builds the
 * tree and finally hands the animation section, with the root, to ActionManagerEx. Each tree node
 * gets its widget from the object factory by class name. Its properties come from the reader named
 * after the class, or else from the reader named after the widget together with custom JSON
 * properties. Children are attached through attachChild, which treats page views, list views and
 * layouts specially. Recursion stops at kMaxWidgetDepth.
 */
#include "tessel/editor/loader/widget_properties_reader.h"

#include <rapidjson/error/en.h>

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/core/object_factory.h"
#include "tessel/core/string_utils.h"
#include "tessel/editor/animation/actions/action_manager_ex.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/widget.h"

namespace studio {

using tessel::ui::Widget;

namespace {

JsonValueHelper& json() { return *JsonValueHelper::getInstance(); }

// A null result from the helper becomes an empty string, so a missing "classname" gives "" instead
// of a null pointer.
std::string stringOr(const rapidjson::Value& v, const char* key, const char* fallback = "") {
    const char* text = json().getStringValue(v, key, fallback);
    return text ? text : "";
}

}  // namespace

std::string WidgetPropertiesReader::getModernClassName(const std::string& className) {
    return tessel::CSLoader::getModernClassName(className);
}

// The dynamic_cast yields null when the factory object is not a Widget, and the callers then skip
// the node.
Widget* WidgetPropertiesReader::createWidgetOfClass(const std::string& className) {
    tessel::Ref* object = tessel::ObjectFactory::getInstance()->createObject(getModernClassName(className));
    return dynamic_cast<Widget*>(object);
}

// The reader name is the modern class name plus "Reader", so "Text" gives "TextReader".
std::string WidgetPropertiesReader::getReaderNameForClass(const std::string& className) {
    return getModernClassName(className) + "Reader";
}

// The result is null when the factory object does not implement WidgetReaderProtocol, which sends
// the callers to their fallback.
WidgetReaderProtocol* WidgetPropertiesReader::createReaderOfClass(const std::string& readerName) {
    return dynamic_cast<WidgetReaderProtocol*>(tessel::ObjectFactory::getInstance()->createObject(readerName));
}

std::string WidgetPropertiesReader::getWidgetReaderName(Widget* widget) {
    return tessel::CSLoader::getWidgetReaderName(widget);
}

void WidgetPropertiesReader0300::storeDesignSize(const std::string& fileName, const tessel::Size& designSize) {
    GUIReader* gui = GUIReader::getInstance();
    if (!gui) return;
    // A design size with a dimension of 0 or less is replaced by the window size. For example, 0
    // by 640 stores the window size.
    if (designSize.width <= 0 || designSize.height <= 0) {
        gui->storeFileDesignSize(fileName, tessel::Director::getInstance()->getWinSize());
    } else {
        gui->storeFileDesignSize(fileName, designSize);
    }
}

void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child) {
    // A page view takes only layouts as pages. Any other child is not attached at all.
    if (auto* pages = dynamic_cast<tessel::ui::PageView*>(parent)) {
        // Only layouts can be pages.
        if (auto* page = dynamic_cast<tessel::ui::Layout*>(child)) pages->addPage(page);
        return;
    }
    if (auto* list = dynamic_cast<tessel::ui::ListView*>(parent)) {
        // List items are appended without any position adjustment.
        list->appendItem(child);
        return;
    }
    // Children of a layout are shifted by the parent's anchor. For a 200 by 100 parent anchored at
    // (0.5, 0.5), a child at (10, 10) moves to (110, 60), and a percent position of (0.2, 0.3)
    // becomes (0.7, 0.8).
    if (dynamic_cast<tessel::ui::Layout*>(parent)) {
        // The older files place children from the parent's anchor.
        if (child->getPositionType() == Widget::PositionType::PERCENT) {
            child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
        }
        child->setPosition(child->getPosition() + parent->getAnchorPointInPoints());
    }
    // Parents of any other kind take the child with its position unchanged.
    parent->addChild(child);
}

void WidgetPropertiesReader0300::applyWidgetJsonProperties(WidgetReaderProtocol* reader, Widget* widget,
                                                           const rapidjson::Value& options) {
    if (reader && widget) reader->applyJsonProperties(widget, options);
}

void WidgetPropertiesReader0300::applyCustomWidgetJsonProperties(const std::string& className, Widget* widget,
                                                                 const rapidjson::Value& customOptions) {
    GUIReader* gui = GUIReader::getInstance();
    if (!gui) return;
    // The custom parser is the one registered with GUIReader for this class name. If none is
    // registered, nothing happens.
    if (const GUIReader::CustomParse* parse = gui->findCustomParse(className)) (*parse)(className, widget, customOptions);
}

void WidgetPropertiesReader0300::applyCustomText(const std::string& className, Widget* widget, const char* text) {
    if (!text || !*text) return;
    rapidjson::Document custom;
    // Iterative parsing keeps deeply nested custom JSON off the call stack.
    custom.Parse<rapidjson::kParseIterativeFlag>(text);
    // Invalid JSON is only logged. The widget keeps the properties its reader already applied.
    if (custom.HasParseError()) {
        tessel::log("WidgetPropertiesReader: custom properties of %s are not JSON (%s)", className.c_str(),
                    rapidjson::GetParseError_En(custom.GetParseError()));
        return;
    }
    applyCustomWidgetJsonProperties(className, widget, custom);
}

Widget* WidgetPropertiesReader0300::createWidgetFromJson(const rapidjson::Value& document,
                                                         const std::string& fileDirectory,
                                                         const std::string& fileName) {
    // The file directory is stored before the sheets load, because their paths are resolved
    // against it.
    _filePath = fileDirectory;
    const rapidjson::Value& textures = json().getObjectValue(document, "textures");
    if (textures.IsArray()) {
        for (const rapidjson::Value& sheet : textures.GetArray()) {
            if (sheet.IsString()) tessel::SpriteFrameCache::getInstance()->addFramesFromPlist(_filePath + sheet.GetString());
        }
    }
    const tessel::Size designSize(json().getFloatValue(document, "designWidth"),
                                  json().getFloatValue(document, "designHeight"));
    // The design size is recorded before the tree is built.
    storeDesignSize(fileName, designSize);

    Widget* root = widgetFromJsonObject(json().getObjectValue(document, "widgetTree"));
    // A root without a content size of its own takes the design size.
    if (root && root->getContentSize().equals(tessel::Size::ZERO)) root->setContentSize(designSize);
    if (ActionManagerEx* actions = ActionManagerEx::getInstance()) {
        // The animation is loaded after the tree so that its actions can bind to the widgets under
        // the root, and root may be null here.
        actions->loadActionsFromJson(fileName, json().getObjectValue(document, "animation"), root);
    }
    return root;
}

Widget* WidgetPropertiesReader0300::widgetFromJsonObject(const rapidjson::Value& data) {
    return widgetFromJsonObject(data, 0);
}

// The root is at depth 0 and each child level adds one. A node at depth kMaxWidgetDepth or deeper
// is dropped together with its subtree.
Widget* WidgetPropertiesReader0300::widgetFromJsonObject(const rapidjson::Value& data, int depth) {
    if (!data.IsObject()) return nullptr;
    if (depth >= kMaxWidgetDepth) {
        tessel::log("WidgetPropertiesReader: widgets nested deeper than %d are not built", kMaxWidgetDepth);
        return nullptr;
    }
    const std::string className = stringOr(data, "classname");
    const rapidjson::Value& options = json().getObjectValue(data, "options");
    Widget* widget = createWidgetOfClass(className);
    // An unknown class yields null, and the parent's loop skips such a child.
    if (!widget) return nullptr;

    // A reader named after the class is preferred. Only when there is none does the widget's own
    // reader apply, followed by the "customProperty" text.
    if (WidgetReaderProtocol* reader = createReaderOfClass(getReaderNameForClass(className))) {
        applyWidgetJsonProperties(reader, widget, options);
    } else if (WidgetReaderProtocol* custom = createReaderOfClass(getWidgetReaderName(widget))) {
        applyWidgetJsonProperties(custom, widget, options);
        applyCustomText(className, widget, json().getStringValue(options, "customProperty", ""));
    }

    const rapidjson::Value& children = json().getObjectValue(data, "children");
    if (children.IsArray()) {
        for (const rapidjson::Value& entry : children.GetArray()) {
            // Children that fail to build are left out, and the rest keep their order.
            if (Widget* child = widgetFromJsonObject(entry, depth + 1)) attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::applyWidgetBinaryProperties(WidgetReaderProtocol* reader, Widget* widget,
                                                             BinaryJsonDocument* document, BinaryJsonNode* options) {
    if (reader && widget && document && options) reader->applyBinaryProperties(widget, document, options);
}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(BinaryJsonDocument* document, BinaryJsonNode* root,
                                                           const std::string& fileName) {
    // Members are handled in file order, so what the tree sees depends on what came before it.
    if (!document || !root) return nullptr;
    const int members = root->getChildNum(document);
    if (members == 0) return nullptr;
    tessel::Size designSize;
    Widget* widget = nullptr;
    BinaryJsonNode animation;
    for (int i = 0; i < members; ++i) {
        BinaryJsonNode member = root->getChild(document, i);
        const std::string key = member.getName(document);
        if (key == "animation") {
            // Only the first "animation" member is kept.
            if (!animation.isValid()) animation = member;
        } else if (key == "textures") {
            const int count = member.getChildNum(document);
            for (int t = 0; t < count; ++t) {
                const char* sheet = member.getChild(document, t).getValue(document);
                // Sheet names are used as stored, without the file directory that the JSON form
                // adds.
                if (*sheet) tessel::SpriteFrameCache::getInstance()->addFramesFromPlist(sheet);
            }
        } else if (key == "designWidth") {
            // For example, a designWidth that appears after widgetTree is never stored, so the
            // tree sees width 0 and storeDesignSize falls back to the window size.
            designSize.width = static_cast<float>(tessel::utils::atof(member.getValue(document)));
        } else if (key == "designHeight") {
            designSize.height = static_cast<float>(tessel::utils::atof(member.getValue(document)));
        } else if (key == "widgetTree") {
            // The design keys count only when they come before the tree.
            storeDesignSize(fileName, designSize);
            // A widgetTree that is not an object is skipped, but the design size is still stored.
            if (member.getType(document) == BinaryJsonNode::kObject) {
                widget = widgetFromBinaryNode(document, &member, 0);
                if (widget && widget->getContentSize().equals(tessel::Size::ZERO)) widget->setContentSize(designSize);
            }
        }
    }
    if (ActionManagerEx* actions = ActionManagerEx::getInstance()) {
        // The animation is passed even when none was found and the widget is null. Reading it is
        // left to ActionManagerEx.
        actions->loadActionsFromBinary(fileName, widget, document, &animation);
    }
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromBinaryNode(BinaryJsonDocument* document, BinaryJsonNode* node) {
    return widgetFromBinaryNode(document, node, 0);
}

Widget* WidgetPropertiesReader0300::widgetFromBinaryNode(BinaryJsonDocument* document, BinaryJsonNode* node,
                                                         int depth) {
    if (!document || !node) return nullptr;
    if (depth >= kMaxWidgetDepth) {
        tessel::log("WidgetPropertiesReader: widgets nested deeper than %d are not built", kMaxWidgetDepth);
        return nullptr;
    }
    std::string className;
    BinaryJsonNode options, children;
    const int members = node->getChildNum(document);
    // If a key repeats, the later member overwrites the earlier one.
    for (int i = 0; i < members; ++i) {
        BinaryJsonNode member = node->getChild(document, i);
        const std::string key = member.getName(document);
        if (key == "classname") className = member.getValue(document);
        else if (key == "options") options = member;
        else if (key == "children") children = member;
    }
    // A node without a class name builds nothing.
    Widget* widget = className.empty() ? nullptr : createWidgetOfClass(className);
    if (!widget) return nullptr;

    if (WidgetReaderProtocol* reader = createReaderOfClass(getReaderNameForClass(className))) {
        applyWidgetBinaryProperties(reader, widget, document, &options);
    } else if (WidgetReaderProtocol* custom = createReaderOfClass(getWidgetReaderName(widget))) {
        applyWidgetBinaryProperties(custom, widget, document, &options);
        // The custom text is looked up among the node's options, and an empty value makes
        // applyCustomText return early.
        BinaryJsonNode customProperty = options.findMember(document, "customProperty");
        applyCustomText(className, widget, customProperty.getValue(document));
    }

    if (children.getType(document) == BinaryJsonNode::kArray) {
        const int count = children.getChildNum(document);
        for (int i = 0; i < count; ++i) {
            BinaryJsonNode entry = children.getChild(document, i);
            // Array entries that are not objects are skipped, and failed children are left out.
            if (entry.getType(document) != BinaryJsonNode::kObject) continue;
            if (Widget* child = widgetFromBinaryNode(document, &entry, depth + 1)) attachChild(widget, child);
        }
    }
    return widget;
}

}  // namespace studio
