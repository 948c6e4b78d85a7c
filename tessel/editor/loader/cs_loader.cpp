/*
 * Builds node trees from binary scene files through one shared loader. Each load rejects
 * self-including files and files nested too deep, verifies the buffer and every node's options,
 * and preloads the sprite sheets the file lists. It then walks the node tree depth first: project
 * nodes recurse into their own files, simple-audio nodes are built here, and every other class
 * goes to the reader the object factory returns for its modern class name plus "Reader". Widgets
 * built along the way bind their callbacks to the current handler, which is the top of a stack of
 * handler nodes. Search paths changed during a load are put back when the outermost load ends.
 */
#include "tessel/editor/loader/cs_loader.h"

#include <algorithm>
#include <new>

#include "tessel/core/data.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/object_factory.h"
#include "tessel/core/reset_purges.h"
#include "tessel/editor/animation/timelines/action_timeline_cache.h"
#include "tessel/editor/loader/content_readers.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node_reader_protocol.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/reader_registry.h"
#include "tessel/editor/loader/widget_callback_handler.h"
#include "tessel/scene/component.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/button.h"
#include "tessel/ui/check_box.h"
#include "tessel/ui/image_view.h"
#include "tessel/ui/layout.h"
#include "tessel/ui/list_view.h"
#include "tessel/ui/loading_bar.h"
#include "tessel/ui/page_view.h"
#include "tessel/ui/scroll_view.h"
#include "tessel/ui/slider.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"
#include "tessel/ui/text_field.h"
#include "tessel/ui/widget.h"

namespace tessel {

namespace {

// Created on first getInstance and cleared by destroyInstance.
CSLoader* s_loader = nullptr;

// Limits for the verifier: nesting of tables (a node tree level costs one)
// and the number of tables a file may hold.
constexpr flatbuffers::uoffset_t kMaxTableDepth = 128;
constexpr flatbuffers::uoffset_t kMaxTables = 1000000;

// Puts the file search paths back as a load found them: readers of some
// node kinds add the folders of their files for their own lookups.
class SearchPathsRestorer {
public:
    // Only the outermost load snapshots the paths, so nested loads keep the folders that earlier
    // readers added.
    explicit SearchPathsRestorer(bool active) : _active(active) {
        if (_active) _paths = FileUtils::getInstance()->getSearchPaths();
    }
    // Written back only when the paths actually changed.
    ~SearchPathsRestorer() {
        if (_active && FileUtils::getInstance()->getSearchPaths() != _paths) {
            FileUtils::getInstance()->setSearchPaths(_paths);
        }
    }

private:
    bool _active;
    std::vector<std::string> _paths;
};

// A non-empty custom class name overrides the stored class name, so custom classes get their own
// reader.
std::string classNameOf(const studio::CsbNodeTree* tree) {
    std::string name = tree->className()->str();
    if (tree->customClassName() && tree->customClassName()->size() > 0) name = tree->customClassName()->str();
    return name;
}

// The reader of a class through the object factory, or null.
studio::NodeReaderProtocol* readerForClass(const std::string& className) {
    // Legacy names are mapped first, so "Panel" looks up "LayoutReader".
    Ref* object = ObjectFactory::getInstance()->createObject(CSLoader::getModernClassName(className) + "Reader");
    return dynamic_cast<studio::NodeReaderProtocol*>(object);
}

// Checks every node's class options with the reader that will read them.
// Nodes whose class has no reader are dropped unread and need no check.
bool verifyNodeOptions(flatbuffers::Verifier& verifier, const studio::CsbNodeTree* tree) {
    // The two classes the loader builds itself are matched on the stored class name and use their
    // shared readers; every other class goes through the custom name and the factory, just as
    // createNodeFromNodeTree does.
    const std::string className = tree->className()->str();
    const flatbuffers::Table* data = studio::untyped(tree->options()->data());
    studio::NodeReaderProtocol* reader = nullptr;
    if (className == "ProjectNode") reader = studio::ProjectNodeReader::getInstance();
    else if (className == "SimpleAudio") reader = studio::ComAudioReader::getInstance();
    else reader = readerForClass(classNameOf(tree));
    if (reader && !reader->verifyOptions(verifier, data)) return false;
    // Children are checked depth first, and the first failure stops the walk.
    for (const studio::CsbNodeTree* child : *tree->children()) {
        if (!verifyNodeOptions(verifier, child)) return false;
    }
    return true;
}

}  // namespace

CSLoader* CSLoader::getInstance() {
    if (!s_loader) {
        // With nothrow new a failed allocation leaves the pointer null; init runs only on a built
        // loader, and the reset purge is registered either way.
        s_loader = new (std::nothrow) CSLoader();
        if (s_loader) s_loader->init();
        registerResetPurge(&CSLoader::destroyInstance);
    }
    return s_loader;
}

void CSLoader::destroyInstance() {
    delete s_loader;
    s_loader = nullptr;
}

// Every reader is registered before any load can ask the factory for one.
CSLoader::CSLoader() { studio::registerNodeReaders(); }

Node* CSLoader::createNodeFromFile(const std::string& filename) {
    // The suffix is the text after the last dot, or the whole name when there is none, so
    // "ui/main.csb" loads as binary and "ui/main" loads nothing.
    const size_t dot = filename.rfind('.');
    const std::string suffix = dot == std::string::npos ? filename : filename.substr(dot + 1);
    CSLoader* loader = getInstance();
    if (!loader) return nullptr;
    if (suffix == "csb") return createNodeFromBinaryFile(filename);
    if (suffix == "json" || suffix == "ExportJson") return loader->loadNodeFromJsonFile(filename);
    return nullptr;
}

Node* CSLoader::createNodeFromBinaryFile(const std::string& filename) {
    return createNodeFromBinaryFileWithCallback(filename, nullptr);
}

Node* CSLoader::createNodeFromBinaryFileWithCallback(const std::string& filename, const LoadCallback& callback) {
    CSLoader* loader = getInstance();
    if (!loader) return nullptr;
    Node* root = loader->createNodeFromBinaryFileImpl(filename, callback);
    // A root that is a callback handler was pushed while its tree was built; popping it here makes
    // the enclosing file's handler current again.
    if (dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(root)) loader->popCallbackHandler();
    return root;
}

Node* CSLoader::createNodeFromBinaryFileImpl(const std::string& filename, const LoadCallback& callback) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filename);
    // A full path already being loaded means the file includes itself, directly or through other
    // files, so the nested copy returns null.
    if (std::find(_filesInLoad.begin(), _filesInLoad.end(), fullPath) != _filesInLoad.end()) {
        log("CSLoader: %s includes itself; the nested copy is not loaded", filename.c_str());
        return nullptr;
    }
    if (static_cast<int>(_filesInLoad.size()) >= kMaxNestedFiles) {
        log("CSLoader: %s is nested more than %d files deep; not loaded", filename.c_str(), kMaxNestedFiles);
        return nullptr;
    }
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        log("CSLoader: cannot read scene file %s", filename.c_str());
        return nullptr;
    }
    // The depth and table limits bound the verifier's work on deep or huge trees.
    flatbuffers::Verifier verifier(data.getBytes(), static_cast<size_t>(data.getSize()), kMaxTableDepth, kMaxTables);
    if (!studio::VerifyCsbRootBuffer(verifier) ||
        !verifyNodeOptions(verifier, studio::GetCsbRoot(data.getBytes())->nodeTree())) {
        log("CSLoader: %s is not a valid scene file", filename.c_str());
        return nullptr;
    }
    const studio::CsbRoot* root = studio::GetCsbRoot(data.getBytes());

    // Constructed before the push, so only the load that starts with an empty stack restores the
    // paths, after the whole tree including nested files is built.
    const SearchPathsRestorer restorer(_filesInLoad.empty());
    _filesInLoad.push_back(fullPath);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Sheets already loaded are skipped, so a file nested several times adds its frames only once.
    for (const flatbuffers::String* sheet : *root->spriteSheets()) {
        if (frames && !frames->isPlistLoaded(sheet->str())) frames->addFramesFromPlist(sheet->str());
    }
    Node* node = createNodeFromNodeTree(root->nodeTree(), callback);
    _filesInLoad.pop_back();
    return node;
}

Node* CSLoader::createProjectNode(const studio::CsbNodeTree* nodeTree, const LoadCallback& callback) {
    // The option tables were checked by verifyNodeOptions during the file load, so they can be
    // read without checks here.
    const auto* options = studio::asTable<studio::CsbProjectNodeOptions>(studio::untyped(nodeTree->options()->data()));
    const std::string fileName = options->fileName()->str();
    Node* node = nullptr;
    studio::timeline::ActionTimeline* action = nullptr;
    // Nested files load through the callback variant, so a nested root handler is popped when its
    // file is done.
    if (!fileName.empty() && FileUtils::getInstance()->isFileExist(fileName)) {
        node = createNodeFromBinaryFileWithCallback(fileName, callback);
        auto* actions = studio::timeline::ActionFileCache::getInstance();
        if (node && actions) action = actions->createAction(fileName);
    }
    // A missing, broken or self-including file leaves an empty node.
    if (!node) node = Node::create();
    if (!node) return nullptr;
    // The project options apply whether the nested file loaded or the node is empty.
    studio::ProjectNodeReader::getInstance()->applyOptions(node, studio::untyped(options));
    if (action) {
        // Each nested copy plays its own clone of the file's timeline.
        action->setTimeSpeed(options->innerActionSpeed());
        node->runAction(action);
        action->playFrom(0);
    }
    return node;
}

Node* CSLoader::createSimpleAudioNode(const studio::CsbNodeTree* nodeTree) {
    Node* node = Node::create();
    if (!node) return nullptr;
    const auto* options = studio::asTable<studio::CsbComAudioOptions>(studio::untyped(nodeTree->options()->data()));
    studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
    // The audio options apply only when the reader gives back a component; otherwise the node
    // keeps its defaults.
    if (auto* component = dynamic_cast<Component*>(reader->createComAudioFromOptions(options))) {
        node->addComponent(component);
        reader->applyOptions(node, studio::untyped(options));
    }
    return node;
}

Node* CSLoader::createNodeFromNodeTree(const studio::CsbNodeTree* nodeTree, const LoadCallback& callback) {
    if (!nodeTree) return nullptr;
    const std::string className = nodeTree->className()->str();
    Node* node = nullptr;
    if (className == "ProjectNode") {
        node = createProjectNode(nodeTree, callback);
    } else if (className == "SimpleAudio") {
        node = createSimpleAudioNode(nodeTree);
    } else {
        // The same lookup as readerForClass: custom class name first, then the legacy mapping,
        // then "Reader".
        const std::string readerName = getModernClassName(classNameOf(nodeTree)) + "Reader";
        auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
        if (!reader) {
            log("CSLoader: no reader \"%s\"; the node and its children are not loaded", readerName.c_str());
            return nullptr;
        }
        // A reader that returns null drops this node and its whole subtree.
        node = reader->createNodeFromOptions(studio::untyped(nodeTree->options()->data()));
        if (!node) return nullptr;
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            // The binding uses the handler current before this node, so a handler node's own
            // callbacks go to the enclosing handler.
            bindWidgetCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _callbackHandler);
        }
        // A handler is pushed before its children are built, so their widgets bind to it.
        if (dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(node)) pushCallbackHandler(node);
    }
    if (!node) return nullptr;

    // A child that fails to load is skipped, and its siblings still load; the callback sees only
    // children that were built.
    for (const studio::CsbNodeTree* childTree : *nodeTree->children()) {
        Node* child = createNodeFromNodeTree(childTree, callback);
        if (!child) continue;
        attachChild(node, child, false);
        if (callback) callback(child);
    }
    return node;
}

void CSLoader::attachChild(Node* parent, Node* child, bool movedByParentAnchor) {
    (void)movedByParentAnchor;
    // Page views take panels as pages and list views widgets as items; a
    // child either of them refuses is left out of the tree.
    if (auto* pageView = dynamic_cast<ui::PageView*>(parent)) {
        // A child a page view or list view refuses is not added anywhere, so it goes to no parent.
        if (auto* page = dynamic_cast<ui::Layout*>(child)) pageView->addPage(page);
        return;
    }
    if (auto* listView = dynamic_cast<ui::ListView*>(parent)) {
        if (auto* item = dynamic_cast<ui::Widget*>(child)) listView->appendItem(item);
        return;
    }
    parent->addChild(child);
}

bool CSLoader::bindWidgetCallback(const std::string& callbackName, const std::string& callbackType,
                                  ui::Widget* widget, Node* handler) {
    // Binding needs a handler that implements the callback protocol; with no current handler
    // nothing binds.
    auto* callbacks = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    if (!callbacks || !widget) return false;
    // Only "Click", "Touch" and "Event" bind; any other type, or a name the handler cannot find,
    // returns false.
    if (callbackType == "Click") {
        auto callback = callbacks->findClickCallback(callbackName);
        if (!callback) return false;
        widget->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        auto callback = callbacks->findTouchCallback(callbackName);
        if (!callback) return false;
        widget->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        auto callback = callbacks->findEventCallback(callbackName);
        if (!callback) return false;
        widget->addEditorEventListener(callback);
        return true;
    }
    return false;
}

void CSLoader::pushCallbackHandler(Node* handler) {
    // The stack and the current handler change together, so the current handler is always the top
    // of the stack.
    _callbackHandlers.pushBack(handler);
    _callbackHandler = handler;
}

void CSLoader::popCallbackHandler() {
    if (!_callbackHandlers.empty()) _callbackHandlers.popBack();
    // After a pop the next handler down becomes current, or null when the stack is empty.
    _callbackHandler = _callbackHandlers.empty() ? nullptr : _callbackHandlers.back();
}

std::string CSLoader::getModernClassName(const std::string& name) {
    // Legacy widget names map to current ones; "Label" and "TextArea" both become "Text", and
    // other names pass through unchanged.
    if (name == "Panel") return "Layout";
    if (name == "TextArea" || name == "Label") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

std::string CSLoader::getWidgetReaderName(ui::Widget* widget) {
    // Casts are tried in order and the first match wins, so a widget matching several casts gets
    // the earliest name; a widget matching none gets "WidgetReader".
    if (!widget) return "";
    if (dynamic_cast<ui::Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<ui::CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ui::ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<ui::TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<ui::TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<ui::Text*>(widget)) return "TextReader";
    if (dynamic_cast<ui::LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<ui::Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<ui::TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ui::ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<ui::PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ui::ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<ui::Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

bool CSLoader::isWidgetClassName(const std::string& name) {
    static const char* const kNames[] = {"LabelAtlas", "LabelBMFont", "Panel",     "Button",     "CheckBox",
                                         "ImageView",  "TextAtlas",   "TextBMFont", "Text",      "LoadingBar",
                                         "TextField",  "Slider",      "Layout",    "ScrollView", "ListView",
                                         "PageView",   "Widget",      "Label"};
    // Exact, case-sensitive match against the listed names, legacy names included.
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool CSLoader::isWidget(const std::string& name) {
    // Answers by making an object of that class through the factory and checking whether it is a
    // widget.
    Ref* object = ObjectFactory::getInstance()->createObject(name);
    return dynamic_cast<ui::Widget*>(object) != nullptr;
}

}  // namespace tessel
