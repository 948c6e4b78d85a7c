#pragma once

#include <string>

#include <rapidjson/document.h>

#include "tessel/core/ref.h"
#include "tessel/math/size.h"

namespace tessel {
namespace ui {
class Widget;
}
}  // namespace tessel

namespace studio {

class BinaryJsonDocument;
class BinaryJsonNode;
class WidgetReaderProtocol;

// The base of the older widget-file readers: the directory of the file being
// read and the rules that map a class name to its widget and its reader.
class WidgetPropertiesReader : public tessel::Ref {
public:
    // Older class names as the current ones ("Panel" is "Layout").
    static std::string getModernClassName(const std::string& className);
    // A new widget of the mapped class, or null when the factory makes none.
    static tessel::ui::Widget* createWidgetOfClass(const std::string& className);
    static std::string getReaderNameForClass(const std::string& className);
    static WidgetReaderProtocol* createReaderOfClass(const std::string& readerName);
    static std::string getWidgetReaderName(tessel::ui::Widget* widget);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

// Walks the widget trees of the older widget files, JSON or binary image, and
// hands each widget's options to the reader of its class.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    // Widget trees deeper than this are cut: the deeper widgets are not built.
    static constexpr int kMaxWidgetDepth = 64;

    // The root widget of a whole widget file (its sprite sheets loaded and
    // its design size stored), or null.
    virtual tessel::ui::Widget* createWidgetFromJson(const rapidjson::Value& document,
                                                     const std::string& fileDirectory, const std::string& fileName);
    virtual tessel::ui::Widget* widgetFromJsonObject(const rapidjson::Value& data);
    virtual void applyWidgetJsonProperties(WidgetReaderProtocol* reader, tessel::ui::Widget* widget,
                                           const rapidjson::Value& options);
    // The custom parse step a custom widget class registered, when it did.
    virtual void applyCustomWidgetJsonProperties(const std::string& className, tessel::ui::Widget* widget,
                                                 const rapidjson::Value& customOptions);

    virtual tessel::ui::Widget* createWidgetFromBinary(BinaryJsonDocument* document, BinaryJsonNode* root,
                                                       const std::string& fileName);
    virtual tessel::ui::Widget* widgetFromBinaryNode(BinaryJsonDocument* document, BinaryJsonNode* node);
    virtual void applyWidgetBinaryProperties(WidgetReaderProtocol* reader, tessel::ui::Widget* widget,
                                             BinaryJsonDocument* document, BinaryJsonNode* options);
    virtual void applyCustomWidgetBinaryProperties(const std::string&, tessel::ui::Widget*, BinaryJsonDocument*,
                                                   BinaryJsonNode*) {}

protected:
    // Stores the design size of a file: the window size when either side of
    // the stored one is not above 0.
    void storeDesignSize(const std::string& fileName, const tessel::Size& designSize);
    // A child as the older files attach it to its parent.
    void attachChild(tessel::ui::Widget* parent, tessel::ui::Widget* child);
    // Parses "customProperty" text and hands it to the custom step.
    void applyCustomText(const std::string& className, tessel::ui::Widget* widget, const char* text);

private:
    tessel::ui::Widget* widgetFromJsonObject(const rapidjson::Value& data, int depth);
    tessel::ui::Widget* widgetFromBinaryNode(BinaryJsonDocument* document, BinaryJsonNode* node, int depth);
};

}  // namespace studio
