// The JSON path of the scene loader: older scene files whose nodes are built
// by a table of per-class loaders.
#include <algorithm>

#include <rapidjson/error/en.h>

#include "tessel/content/particle_system_quad.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/gui_reader.h"
#include "tessel/editor/animation/shared/json_value_helper.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/editor/animation/timelines/action_timeline_data.h"
#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/editor/loader/widget_reader_protocol.h"
#include "tessel/scene/component.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/widget.h"

namespace tessel {

namespace {

// Nesting of "children" deeper than this is not built.
constexpr int kMaxJsonNodeDepth = 64;

// Every use goes through the single shared helper, which is dereferenced without a null check.
studio::JsonValueHelper& json() { return *studio::JsonValueHelper::getInstance(); }

// Copies the helper's string and turns a null result into an empty string, so callers can test
// `empty()` rather than check for null.
std::string stringOr(const rapidjson::Value& v, const char* key, const char* fallback = "") {
    const char* text = json().getStringValue(v, key, fallback);
    return text ? text : "";
}

// Scenes older than "3.x" placed widget children of widgets other than
// layouts from the parent's anchor; their positions move into the parent's
// origin.
void moveFromParentAnchor(Node* parent, Node* child) {
    auto* childWidget = dynamic_cast<ui::Widget*>(child);
    auto* parentWidget = dynamic_cast<ui::Widget*>(parent);
    // Only widget children of widget parents move, and never under a layout. Any other pairing
    // keeps its stored position.
    if (!childWidget || !parentWidget || dynamic_cast<ui::Layout*>(parent)) return;
    const Vec2& anchor = parentWidget->getAnchorPoint();
    // Percent-placed children shift both their percent and their point position. Other children
    // shift by the anchor's share of the parent size: a 200x100 parent with anchor (0.5, 0.5)
    // moves a child at (10, 10) to (110, 60).
    if (childWidget->getPositionType() == ui::Widget::PositionType::PERCENT) {
        childWidget->setPositionPercent(childWidget->getPositionPercent() + anchor);
        childWidget->setPosition(childWidget->getPosition() + parentWidget->getAnchorPointInPoints());
    } else {
        const Size& size = parentWidget->getContentSize();
        childWidget->setPosition(childWidget->getPosition() + Vec2(size.width * anchor.x, size.height * anchor.y));
    }
}

}  // namespace

// Each loader is bound to `this`, so the tables are only usable while this loader lives. Every
// widget class shares `loadJsonWidget`, which reads the class name again from the node's options.
void CSLoader::init() {
    using namespace std::placeholders;
    _nodeLoaders["Node"] = std::bind(&CSLoader::loadJsonNode, this, _1);
    _nodeLoaders["SubGraph"] = std::bind(&CSLoader::loadJsonSubGraph, this, _1);
    _nodeLoaders["Sprite"] = std::bind(&CSLoader::loadJsonSprite, this, _1);
    _nodeLoaders["Particle"] = std::bind(&CSLoader::loadJsonParticle, this, _1);
    _nodeLoaders["TMXTiledMap"] = std::bind(&CSLoader::loadJsonTileMap, this, _1);
    for (const char* widgetClass : {"LabelAtlas", "LabelBMFont", "Panel", "Button", "CheckBox", "ImageView",
                                    "TextAtlas", "TextBMFont", "Text", "LoadingBar", "TextField", "Slider", "Layout",
                                    "ScrollView", "ListView", "PageView", "Widget", "Label"}) {
        _nodeLoaders[widgetClass] = std::bind(&CSLoader::loadJsonWidget, this, _1);
    }
    _componentLoaders["ComAudio"] = std::bind(&CSLoader::loadJsonComAudio, this, _1);
}

// `_filesInLoad` holds the full path only while the content is built and drops it afterwards, so
// two siblings may include the same file. For example, A including B including A refuses only the
// inner A, and a 17th level is refused because 16 paths are already held. An unreadable file
// yields empty content, which then fails to parse and gives null.
Node* CSLoader::loadNodeFromJsonFile(const std::string& filename) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    if (std::find(_filesInLoad.begin(), _filesInLoad.end(), fullPath) != _filesInLoad.end()) {
        log("CSLoader: %s includes itself; the nested copy is not loaded", filename.c_str());
        return nullptr;
    }
    if (static_cast<int>(_filesInLoad.size()) >= kMaxNestedFiles) {
        log("CSLoader: %s is nested more than %d files deep; not loaded", filename.c_str(), kMaxNestedFiles);
        return nullptr;
    }
    const std::string content = FileUtils::getInstance()->getStringFromFile(fullPath);
    _filesInLoad.push_back(fullPath);
    Node* node = loadNodeFromJsonContent(filename, content);
    _filesInLoad.pop_back();
    return node;
}

// The directory keeps its trailing slash, so "ui/main.json" gives "ui/" and a name with no slash
// gives "". It goes both to the GUI reader, which the widget readers use, and to `_jsonPath`,
// which the sheets and sprites here use.
Node* CSLoader::loadNodeFromJsonContent(const std::string& filename, const std::string& content) {
    const size_t slash = filename.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    studio::GUIReader::getInstance()->setFilePath(directory);
    _jsonPath = directory;

    rapidjson::Document document;
    // Iterative parsing: nesting in the file never deepens the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str(), content.size());
    if (document.HasParseError() || !document.IsObject()) {
        log("CSLoader: %s is not a JSON scene file (%s)", filename.c_str(),
            document.HasParseError() ? rapidjson::GetParseError_En(document.GetParseError()) : "no object");
        return nullptr;
    }
    // Read before the tree is built, because each child placement compares against it.
    _jsonVersion = stringOr(document, "tesselVersion");

    const rapidjson::Value& textures = json().getObjectValue(document, "textures");
    const rapidjson::Value& pngs = json().getObjectValue(document, "texturesPng");
    // The i-th plist pairs with the i-th png by index. A pair where either entry is not a string
    // is skipped, and the rest still load.
    if (textures.IsArray()) {
        for (rapidjson::SizeType i = 0; i < textures.Size(); ++i) {
            const rapidjson::Value& plist = textures[i];
            const rapidjson::Value& png = json().getElementAt(pngs, static_cast<int>(i));
            // A sheet without its texture entry cannot be added.
            if (!plist.IsString() || !png.IsString()) continue;
            SpriteFrameCache::getInstance()->addFramesFromPlist(_jsonPath + plist.GetString(),
                                                                _jsonPath + png.GetString());
        }
    }

    const rapidjson::Value& tree = json().getObjectValue(document, "nodeTree");
    // Each file's tree starts counting depth from zero. A nested sub-graph load saves and restores
    // the outer count around its own.
    _jsonDepth = 0;
    // A missing or non-object "nodeTree" gives a null root. The timeline below is registered even
    // then.
    Node* root = loadNodeFromJsonValue(tree);
    // The file's timeline is only registered: nothing runs it here.
    if (auto* actions = studio::timeline::ActionFileCache::getInstance()) actions->loadActionFromJson(filename, content);
    return root;
}

Node* CSLoader::loadNodeFromJsonValue(const rapidjson::Value& value) {
    if (!value.IsObject()) return nullptr;
    // The root is built at depth 0 and each level of "children" adds one, so levels 0 to 63 are
    // built. A node at level 64 is dropped along with everything under it.
    if (_jsonDepth >= kMaxJsonNodeDepth) {
        log("CSLoader: JSON node tree nested deeper than %d; the rest is not loaded", kMaxJsonNodeDepth);
        return nullptr;
    }
    // A missing "classname" reads as empty and matches no loader, so the node is dropped without a
    // log line.
    const std::string className = stringOr(value, "classname");
    auto loader = _nodeLoaders.find(className);
    if (loader == _nodeLoaders.end()) {
        if (!className.empty()) log("CSLoader: no loader for JSON class \"%s\"", className.c_str());
        return nullptr;
    }
    // Loaders see only the "options" object. Components are also read from options, but children
    // come from the node value itself.
    const rapidjson::Value& options = json().getObjectValue(value, "options");
    Node* node = loader->second(options);
    if (!node) return nullptr;

    const rapidjson::Value& components = json().getObjectValue(options, "components");
    if (components.IsArray()) {
        for (const rapidjson::Value& entry : components.GetArray()) {
            // Components whose type has no loader, or whose loader fails, come back null and are
            // skipped.
            if (Component* component = loadComponentFromJsonValue(entry)) node->addComponent(component);
        }
    }

    const rapidjson::Value& children = json().getObjectValue(value, "children");
    if (children.IsArray()) {
        ++_jsonDepth;
        for (const rapidjson::Value& entry : children.GetArray()) {
            Node* child = loadNodeFromJsonValue(entry);
            if (!child) continue;
            // Any version text other than exactly "3.x", including an empty one, gets the older
            // anchor placement.
            if (_jsonVersion != "3.x") moveFromParentAnchor(node, child);
            attachChild(node, child, false);
        }
        --_jsonDepth;
    }
    return node;
}

// Looks the loader up by "componentType". An unknown or missing type gives null, which the caller
// skips.
Component* CSLoader::loadComponentFromJsonValue(const rapidjson::Value& value) {
    const std::string type = stringOr(value, "componentType");
    auto loader = _componentLoaders.find(type);
    if (loader == _componentLoaders.end()) return nullptr;
    return loader->second(value);
}

// Each value is applied only when it differs from its default, so unset fields keep whatever the
// node was created with. The tag is always set, and an action-tag record is always attempted.
void CSLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& v) {
    const studio::JsonValueHelper& j = json();
    const float width = j.getFloatValue(v, "width"), height = j.getFloatValue(v, "height");
    const float x = j.getFloatValue(v, "x"), y = j.getFloatValue(v, "y");
    const float scaleX = j.getFloatValue(v, "scaleX", 1), scaleY = j.getFloatValue(v, "scaleY", 1);
    const float rotation = j.getFloatValue(v, "rotation");
    const float rotationSkewX = j.getFloatValue(v, "rotationSkewX");
    const float rotationSkewY = j.getFloatValue(v, "rotationSkewY");
    const float skewX = j.getFloatValue(v, "skewX"), skewY = j.getFloatValue(v, "skewY");
    const float anchorX = j.getFloatValue(v, "anchorPointX", 0.5f);
    const float anchorY = j.getFloatValue(v, "anchorPointY", 0.5f);
    const int opacity = j.getIntValue(v, "opacity", 255);
    const int r = j.getIntValue(v, "colorR", 255), g = j.getIntValue(v, "colorG", 255);
    const int b = j.getIntValue(v, "colorB", 255);
    const int zOrder = j.getIntValue(v, "ZOrder"), tag = j.getIntValue(v, "tag");
    const int actionTag = j.getIntValue(v, "actionTag");
    const bool visible = j.getBoolValue(v, "visible");

    if (x != 0 || y != 0) node->setPosition(Vec2(x, y));
    if (scaleX != 1) node->setScaleX(scaleX);
    if (scaleY != 1) node->setScaleY(scaleY);
    if (rotation != 0) node->setRotation(rotation);
    if (rotationSkewX != 0) node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) node->setRotationSkewY(rotationSkewY);
    if (skewX != 0) node->setSkewX(skewX);
    if (skewY != 0) node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    if (width != 0 || height != 0) node->setContentSize(Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    if (!visible) node->setVisible(false);
    // Only the low byte counts: 255 and 511 both leave the opacity alone, while 256 sets it to 0.
    if ((opacity & 0xFF) != 255) node->setOpacity(static_cast<uint8_t>(opacity));
    // The AND equals 255 only when all three low bytes are 255. For example, r=255, g=128, b=255
    // gives 128, so the color is set.
    if ((r & g & b & 0xFF) != 255) {
        node->setColor(ColorRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    }
    node->setTag(tag);
    // A bare tag record: timelines bind only to nodes of binary scene files.
    if (auto* data = studio::timeline::ActionTimelineData::create(actionTag)) node->setUserObject(data);
}

Node* CSLoader::loadJsonNode(const rapidjson::Value& options) {
    Node* node = Node::create();
    if (node) applyJsonNodeProperties(node, options);
    return node;
}

// `createNodeFromFile` resets depth and overwrites the path, version and GUI reader directory for
// the inner file, so all four are put back before the outer file goes on.
Node* CSLoader::loadJsonSubGraph(const rapidjson::Value& options) {
    const std::string fileName = stringOr(options, "fileName");
    Node* node = nullptr;
    if (!fileName.empty()) {
        // The nested load keeps the outer file's directory and version.
        const std::string directory = _jsonPath, version = _jsonVersion;
        const int depth = _jsonDepth;
        node = createNodeFromFile(fileName);
        _jsonPath = directory;
        _jsonVersion = version;
        _jsonDepth = depth;
        studio::GUIReader::getInstance()->setFilePath(directory);
    }
    // A missing name or a failed load leaves an empty node in place. The properties are then
    // applied on top of whatever root the nested file gave.
    if (!node) node = Node::create();
    if (node) applyJsonNodeProperties(node, options);
    return node;
}

// A frame of that name already in the sprite frame cache wins; otherwise the name is loaded as a
// file relative to the scene's directory. If both fail, an empty sprite still carries the node's
// properties, and flips are applied after them.
Node* CSLoader::loadJsonSprite(const rapidjson::Value& options) {
    Sprite* sprite = nullptr;
    if (const char* fileName = json().getStringValue(options, "fileName")) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getFrame(fileName)) {
            sprite = Sprite::createFromFrame(frame);
        } else {
            sprite = Sprite::create(_jsonPath + fileName);
        }
    }
    if (!sprite) sprite = Sprite::create();
    if (!sprite) return nullptr;
    applyJsonNodeProperties(sprite, options);
    if (json().getBoolValue(options, "flipX")) sprite->setFlippedX(true);
    if (json().getBoolValue(options, "flipY")) sprite->setFlippedY(true);
    return sprite;
}

Node* CSLoader::loadJsonParticle(const rapidjson::Value& options) {
    const char* plist = json().getStringValue(options, "plistFile");
    // With no plist, or a failed system, the node and all its children are dropped.
    if (!plist) return nullptr;
    ParticleSystemQuad* particles = ParticleSystemQuad::create(plist);
    if (!particles) return nullptr;
    particles->setTotalParticles(json().getIntValue(options, "particleNum"));
    applyJsonNodeProperties(particles, options);
    return particles;
}

// "tmxFile" takes precedence. The inline form needs both the XML and a resource path, and
// otherwise gives null.
Node* CSLoader::loadJsonTileMap(const rapidjson::Value& options) {
    const std::string tmxFile = stringOr(options, "tmxFile");
    if (!tmxFile.empty()) return TMXTiledMap::create(tmxFile);
    const std::string tmxString = stringOr(options, "tmxString");
    const std::string resourcePath = stringOr(options, "resourcePath");
    if (!tmxString.empty() && !resourcePath.empty()) return TMXTiledMap::createWithXML(tmxString, resourcePath);
    return nullptr;
}

Component* CSLoader::loadJsonComAudio(const rapidjson::Value& options) {
    const char* name = json().getStringValue(options, "componentName");
    // The name is required. The other fields fall back to the helper's defaults when absent.
    if (!name) {
        log("CSLoader: a \"ComAudio\" component without \"componentName\" is skipped");
        return nullptr;
    }
    studio::ComAudio* component = studio::ComAudio::create();
    if (!component) return nullptr;
    component->setName(name);
    component->setEnabled(json().getBoolValue(options, "componentEnabled"));
    component->setFile(stringOr(options, "comAudioFilePath"));
    component->setLoop(json().getBoolValue(options, "comAudioloop"));
    return component;
}

// The class name is read from the options, not from the node's "classname". Built-in names find
// their reader by the modern name plus "Reader", so "Panel" looks for "LayoutReader". Other names
// are made by the object factory and use the widget's own reader name.
Node* CSLoader::loadJsonWidget(const rapidjson::Value& options) {
    const char* classNameText = json().getStringValue(options, "classname");
    if (!classNameText) return nullptr;
    const std::string className = classNameText;
    // Made for this widget alone, as each older widget file gets its own.
    studio::WidgetPropertiesReader0300 reader;
    ui::Widget* widget = nullptr;
    if (isWidgetClassName(className)) {
        widget = studio::WidgetPropertiesReader::createWidgetOfClass(className);
        studio::WidgetReaderProtocol* widgetReader =
            studio::WidgetPropertiesReader::createReaderOfClass(getModernClassName(className) + "Reader");
        // A widget made without a matching reader is still returned, just without its
        // reader-applied properties.
        if (widget && widgetReader) reader.applyWidgetJsonProperties(widgetReader, widget, options);
    } else if (isWidget(className)) {
        // An object that is not a widget casts to null, and the node is dropped at the check
        // below.
        widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(className));
        studio::WidgetReaderProtocol* widgetReader =
            studio::WidgetPropertiesReader::createReaderOfClass(getWidgetReaderName(widget));
        if (widget && widgetReader) {
            reader.applyWidgetJsonProperties(widgetReader, widget, options);
            const rapidjson::Value& custom = json().getObjectValue(options, "customProperty");
            // "customProperty" holds JSON as a string; it is parsed on its own and skipped when it
            // fails to parse.
            if (custom.IsString()) {
                rapidjson::Document parsed;
                parsed.Parse<rapidjson::kParseIterativeFlag>(custom.GetString(), custom.GetStringLength());
                if (!parsed.HasParseError()) reader.applyCustomWidgetJsonProperties(className, widget, parsed);
            }
        }
    }
    if (!widget) return nullptr;

    // Skews go on after the reader has run, and only when they are non-zero.
    const float rotationSkewX = json().getFloatValue(options, "rotationSkewX");
    const float rotationSkewY = json().getFloatValue(options, "rotationSkewY");
    const float skewX = json().getFloatValue(options, "skewX"), skewY = json().getFloatValue(options, "skewY");
    if (rotationSkewX != 0) widget->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) widget->setRotationSkewY(rotationSkewY);
    if (skewX != 0) widget->setSkewX(skewX);
    if (skewY != 0) widget->setSkewY(skewY);
    if (auto* data = studio::timeline::ActionTimelineData::create(json().getIntValue(options, "actionTag"))) {
        widget->setUserObject(data);
    }
    return widget;
}

}  // namespace tessel
