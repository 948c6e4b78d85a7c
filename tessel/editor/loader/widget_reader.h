#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/color.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/math/vec2.h"

namespace studio {

struct CsbCommonOptions;

// Reads the properties every widget shares, in the four forms the editor
// stores them (its XML, the binary scene file's common table, the older JSON
// widget object and the older binary tree node), and builds plain widgets
// ("Widget"). Every widget reader derives from it and reaches the shared
// instance for the common part of its own table.
class WidgetReader : public tessel::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    static WidgetReader* getInstance();
    static tessel::Ref* createInstance();

    WidgetReader();
    ~WidgetReader() override;

    // The older JSON form: size and position types and percents, size,
    // tag, action tag, touch, name ("default" when missing), position,
    // scale, rotation, visibility, z order and the layout parameter.
    void applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) override;
    // Opacity, colour, anchor and flips of the same object.
    virtual void applyJsonColorProperties(tessel::ui::Widget* widget, const rapidjson::Value& options);
    void applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document,
                               BinaryJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(tessel::Node* node, const flatbuffers::Table* options) override;
    tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The file name of a resource reference of the older forms: a frame name
    // as it stands (type 1), a file name behind the widget file's directory
    // (type 0), nothing for other types. The binary form takes the resource
    // node's first child and refuses values of two characters or fewer.
    std::string getResourcePath(const rapidjson::Value& object, const std::string& key, int resourceType) const;
    std::string getResourcePath(BinaryJsonDocument* document, BinaryJsonNode* node, int resourceType) const;

    // Bracket one read of the older binary form: begin takes the widget's
    // position, opacity and anchor as the pending values (colour white);
    // end applies the pending percents, colour, opacity, size, position and
    // anchor.
    void beginBinaryProperties(tessel::ui::Widget* widget);
    void endBinaryProperties(tessel::ui::Widget* widget);

    // The layout-component record of the common options, when it has one.
    void applyLayoutComponent(tessel::ui::Widget* widget, const CsbCommonOptions* options);

    // The resource type of an XML "Type": "Normal" and "Default" are files
    // (0), anything else frames of a sprite sheet (1).
    static int getResourceType(const std::string& type);

    // The only conversions of the older binary form's texts: atoi, "1" as
    // the one true value, and the engine's atof.
    std::function<int(const std::string&)> stringToInt;
    std::function<bool(const std::string&)> stringToBool;
    std::function<float(const std::string&)> stringToFloat;

protected:
    // One key of the older binary form shared by every widget: the keys of
    // the base read and, with `colorKeys`, opacity, colour, flips and anchor.
    // True when the key was one of them.
    bool applyCommonBinaryKey(tessel::ui::Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* child,
                              bool colorKeys);
    // The resource type of a resource node of the older binary form: its
    // third child through stringToInt, 0 when it has none.
    int binaryResourceType(BinaryJsonDocument* document, BinaryJsonNode* node) const;

    // Pending values of the older binary form. They live in the shared
    // reader between reads: begin refreshes position, colour, opacity and
    // anchor only, so percents, size and the adapt-screen flag carry over to
    // the next widget read through the same reader until a node sets them.
    tessel::Vec2 _sizePercent;
    tessel::Vec2 _positionPercent;
    float _width = 0;
    float _height = 0;
    tessel::ColorRGB _color{0, 0, 0};
    uint8_t _opacity = 255;
    tessel::Vec2 _position;
    bool _isAdaptScreen = false;
    tessel::Vec2 _anchorPoint;
};

}  // namespace studio

// Declares the operations every widget reader class overrides.
#define STUDIO_WIDGET_READER_OPERATIONS(Reader)                                                                \
    static Reader* getInstance();                                                                              \
    static tessel::Ref* createInstance();                                                                      \
    void applyJsonProperties(tessel::ui::Widget* widget, const rapidjson::Value& options) override;            \
    void applyBinaryProperties(tessel::ui::Widget* widget, BinaryJsonDocument* document, BinaryJsonNode* node) \
        override;                                                                                              \
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,       \
                                                                 flatbuffers::FlatBufferBuilder* builder)      \
        override;                                                                                              \
    void applyOptions(tessel::Node* node, const flatbuffers::Table* options) override;                         \
    tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) override;                           \
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
