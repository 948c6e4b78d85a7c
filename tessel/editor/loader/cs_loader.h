#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "tessel/core/vector.h"
#include "tessel/scene/node.h"

namespace studio {
struct CsbNodeTree;
}

namespace tessel {

class Component;
class Node;
class Ref;

namespace ui {
class Widget;
}

// Turns the editor's scene files into trees of nodes and widgets: binary
// scene files (.csb) through the readers registered with the object factory,
// and the older JSON scene files through its own table of loaders.
class CSLoader {
public:
    using LoadCallback = std::function<void(Ref*)>;
    using NodeLoader = std::function<Node*(const rapidjson::Value&)>;
    using ComponentLoader = std::function<Component*(const rapidjson::Value&)>;

    // Nested scene files deeper than this stop the load of the innermost.
    static constexpr int kMaxNestedFiles = 16;

    static CSLoader* getInstance();
    static void destroyInstance();

    // By suffix: "csb" binary, "json" and "ExportJson" JSON, else null.
    static Node* createNodeFromFile(const std::string& filename);

    static Node* createNodeFromBinaryFile(const std::string& filename);
    static Node* createNodeFromBinaryFileWithCallback(const std::string& filename, const LoadCallback& callback);
    Node* createNodeFromBinaryFileImpl(const std::string& filename, const LoadCallback& callback);
    // Builds a verified tree; the load callback sees every child node.
    Node* createNodeFromNodeTree(const studio::CsbNodeTree* nodeTree, const LoadCallback& callback);
    bool bindWidgetCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* widget,
                            Node* handler);

    // The JSON path.
    Node* loadNodeFromJsonFile(const std::string& filename);
    Node* loadNodeFromJsonPath(const std::string& filename) { return loadNodeFromJsonFile(filename); }
    Node* loadNodeFromJsonContent(const std::string& filename, const std::string& content);
    Node* loadNodeFromJsonValue(const rapidjson::Value& json);
    Component* loadComponentFromJsonValue(const rapidjson::Value& json);
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& json);
    Node* loadJsonNode(const rapidjson::Value& options);
    Node* loadJsonSubGraph(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTileMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);
    Component* loadJsonComAudio(const rapidjson::Value& options);

    // Older widget class names as the current ones ("Panel" is "Layout").
    static std::string getModernClassName(const std::string& name);
    static std::string getWidgetReaderName(ui::Widget* widget);
    static bool isWidgetClassName(const std::string& name);
    static bool isWidget(const std::string& name);

    const std::string& getJsonDirectory() const { return _jsonPath; }
    const std::string& getJsonVersion() const { return _jsonVersion; }
    Node* getCurrentCallbackHandler() const { return _callbackHandler; }

private:
    CSLoader();
    void init();
    void pushCallbackHandler(Node* handler);
    void popCallbackHandler();
    Node* createProjectNode(const studio::CsbNodeTree* nodeTree, const LoadCallback& callback);
    Node* createSimpleAudioNode(const studio::CsbNodeTree* nodeTree);
    void attachChild(Node* parent, Node* child, bool movedByParentAnchor);

    std::unordered_map<std::string, NodeLoader> _nodeLoaders;
    std::unordered_map<std::string, ComponentLoader> _componentLoaders;
    std::string _jsonPath;
    std::string _jsonVersion;
    Vector<Node*> _callbackHandlers;
    Node* _callbackHandler = nullptr;
    // Full paths of the binary files being built, outermost first.
    std::vector<std::string> _filesInLoad;
    int _jsonDepth = 0;
};

}  // namespace tessel
