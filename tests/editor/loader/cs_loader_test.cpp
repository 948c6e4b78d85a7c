// The binary path of the scene loader: formats by suffix, verification of
// every buffer, nested scene files, unknown and custom classes with the
// callbacks they bind, the compiler's class lookup and the load callback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "scene_file_test.h"
#include "support/log_lines.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node_reader.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/editor/loader/widget_callback_handler.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace {

// Adds two sources of scene bytes that bypass the shared fixture's in-process compile helpers:
// running the separate compiler program, and building a flatbuffer tree by hand.
class CSLoaderTest : public test::SceneFileTest {
protected:
    // Compiles the scene with the scene compiler program, as the build
    // compiles the game's screens: a process that knows none of the classes
    // a test registers. The file's bytes, or none with the program's message.
    std::vector<uint8_t> compileWithProgram(const std::string& name, const std::string& xml, std::string& message) {
        const std::string input = _scratch.write(name + ".xml", xml);
        const std::string output = _scratch.path(name + ".csb");
        const std::string errors = _scratch.path(name + ".err");
        // Each path is wrapped in single quotes so that spaces survive the shell, and the
        // program's standard error goes to a file of its own.
        const std::string command =
            std::string("'") + TESSEL_SCENE_COMPILER + "' '" + input + "' '" + output + "' 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        // The message is read whether or not the program succeeds; a nonzero status returns no
        // bytes, and callers treat that as the failure.
        message = tessel::testing::ScratchDir::read(errors);
        if (status != 0) return {};
        const std::string bytes = tessel::testing::ScratchDir::read(output);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // A root "Node" whose one child has the given class and plain common
    // options as data (which is what "Node" reads, and wrong for others).
    std::vector<uint8_t> handBuiltTree(const std::string& childClass, const std::string& customClass = "") {
        flatbuffers::FlatBufferBuilder b;
        // Every common-options slot is filled explicitly, so the test does not depend on any
        // defaults.
        auto commonFor = [&](const char* name) {
            auto n = b.CreateString(name);
            auto custom = b.CreateString("");
            const studio::CsbVec2 zero(0, 0), one(1, 1);
            const studio::CsbColor white(255, 255, 255, 255);
            const studio::CsbSize size(0, 0);
            return studio::CreateCsbCommonOptions(b, n, 0, &zero, 0, true, 255, 0, &zero, &one, &zero, &white, &size,
                                                  false, false, false, false, 0, custom);
        };
        // FlatBuffers builds from the bottom up, so the child tree is finished before the root
        // tree that refers to it.
        auto childData = commonFor("child");
        // The common-options offset is reused as the untyped options data, which is the table a
        // Node reader reads and a table other classes' readers reject.
        auto childOptions = studio::CreateCsbNodeOptions(b, flatbuffers::Offset<studio::CsbAnyOptions>(childData.o));
        auto grandChildren = b.CreateVector(std::vector<flatbuffers::Offset<studio::CsbNodeTree>>{});
        auto child = studio::CreateCsbNodeTree(b, b.CreateString(childClass), grandChildren, childOptions,
                                               b.CreateString(customClass));
        auto rootData = commonFor("root");
        auto rootOptions = studio::CreateCsbNodeOptions(b, flatbuffers::Offset<studio::CsbAnyOptions>(rootData.o));
        auto children = b.CreateVector(std::vector<flatbuffers::Offset<studio::CsbNodeTree>>{child});
        auto tree = studio::CreateCsbNodeTree(b, b.CreateString("Node"), children, rootOptions, b.CreateString(""));
        auto sheets = b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{});
        b.Finish(studio::CreateCsbRoot(b, 0, sheets, 0, tree));
        return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
    }
};

// Only names ending in lowercase ".csb" take the binary path. The uppercase and suffix-less files
// exist yet still give null, and the other names fail whether they exist or not.
TEST_F(CSLoaderTest, FormatIsChosenByTheExactSuffix) {
    compileToFile("plain.csb", scene(R"(<Node Class="Node" Name="n"/>)"));
    compileToFile("PLAIN.CSB", scene(R"(<Node Class="Node" Name="n"/>)"));
    compileToFile("plaincsb", scene(R"(<Node Class="Node" Name="n"/>)"));
    EXPECT_NE(CSLoader::createNodeFromFile("plain.csb"), nullptr);
    for (const char* name : {"PLAIN.CSB", "plaincsb", "dir.csb/plain", "plain.csb.bak", "plain.xml"}) {
        EXPECT_EQ(CSLoader::createNodeFromFile(name), nullptr) << name;
    }
}

TEST_F(CSLoaderTest, CorruptOrTruncatedFilesGiveNullNeverACrash) {
    const std::vector<uint8_t> good = compile(scene(R"(<Node Class="Node" Name="root"><Children>
        <Node Class="Sprite" Name="s"><FileData Type="Normal" Path="1.png"/></Node>
        <Node Class="SingleNode" Name="single"/></Children></Node>)"));
    writeBytes("good.csb", good);
    ASSERT_NE(CSLoader::createNodeFromFile("good.csb"), nullptr);

    // Every prefix is tried, from the empty file up to one byte short of the whole, and each must
    // be refused.
    for (size_t length = 0; length < good.size(); ++length) {
        writeBytes("cut.csb", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
        EXPECT_EQ(CSLoader::createNodeFromFile("cut.csb"), nullptr) << "truncated to " << length;
    }
    // Flipped bytes: either still a valid file or refused; never a crash
    // (the sanitizers watch every read).
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        // Masks run from 1 to 255, so each chosen byte changes unless the same byte is picked
        // twice.
        for (int flips = 0; flips < 3; ++flips) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        writeBytes("flipped.csb", bytes);
        // The result is ignored: only the absence of a crash or a sanitizer report matters here.
        CSLoader::createNodeFromFile("flipped.csb");
    }
    EXPECT_EQ(CSLoader::createNodeFromFile("no-such-file.csb"), nullptr);
}

TEST_F(CSLoaderTest, OptionsOfTheWrongShapeForTheirClassAreRefused) {
    // Plain common options where a sprite table belongs: the sprite reader's
    // check finds a string where its common-options table should be.
    writeBytes("wrong.csb", handBuiltTree("Sprite"));
    EXPECT_EQ(CSLoader::createNodeFromFile("wrong.csb"), nullptr);
    writeBytes("right.csb", handBuiltTree("Node"));
    // A Node reader reads exactly the common-options table, so the same hand-built child loads
    // when its class is Node.
    Node* root = CSLoader::createNodeFromFile("right.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("child")->getName(), "child");
}

TEST_F(CSLoaderTest, UnknownClassesDropTheirSubtreeAndTheRestLoads) {
    writeBytes("unknown.csb", handBuiltTree("NoSuchNode"));
    Node* root = CSLoader::createNodeFromFile("unknown.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // A custom class name wins over the class name.
    writeBytes("custom.csb", handBuiltTree("NoSuchNode", "Node"));
    root = CSLoader::createNodeFromFile("custom.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);
}

// A game's root class that supplies its buttons' callbacks by name, built
// by its own reader from the plain node options the compiler wrote.
class CallbackRoot : public Node, public studio::WidgetCallBackHandlerProtocol {
public:
    // Callbacks append here, so a case can compare the exact sequence of taps.
    std::vector<std::string> heard;

    ui::Widget::TouchCallback findTouchCallback(const std::string& name) override {
        // Any other name gets an empty callback, so tapping the stray button records nothing.
        if (name != "onDrag") return {};
        return [this](Ref*, ui::Widget::TouchEventType type) {
            // The event type is recorded as its number; in the expected lists a drag tap gives 0
            // for touch down and 2 for touch up.
            heard.push_back("onDrag " + std::to_string(static_cast<int>(type)));
        };
    }
    ui::Widget::ClickCallback findClickCallback(const std::string& name) override {
        if (name != "onPlay") return {};
        return [this](Ref*) { heard.push_back("onPlay"); };
    }
    ui::Widget::EditorEventCallback findEventCallback(const std::string&) override { return {}; }
};

class CallbackRootReader : public studio::NodeReader {
public:
    // The loader finds this reader for custom class "CallbackRoot" by appending "Reader", as the
    // log line for an unknown custom class shows.
    static Ref* createInstance() { return studio::sharedReader<CallbackRootReader>(); }
    Node* createNodeFromOptions(const flatbuffers::Table* options) override {
        // With nothrow new, a failed allocation gives null instead of throwing, and a failed init
        // deletes the node; in both cases the loader receives null.
        auto* node = new (std::nothrow) CallbackRoot();
        if (!node || !node->init()) {
            delete node;
            return nullptr;
        }
        // The node goes to the autorelease pool, so it outlives the frame only once something
        // retains it, such as addChild on the stage.
        node->autorelease();
        // applyOptions reads the plain node options the compiler wrote for class Node, which gives
        // the root its name and size.
        applyOptions(node, options);
        return node;
    }
};

void registerCallbackRoot() {
    ObjectFactory::TypeInfo info;
    info._class = "CallbackRootReader";
    info._fun = &CallbackRootReader::createInstance;
    // The registration is process-wide, so the reader is also found for files the separate
    // compiler program wrote.
    ObjectFactory::getInstance()->registerType(info);
}

// Two buttons naming callbacks (one click, one touch) and one naming a
// callback no handler has.
std::string buttonsUnder(const std::string& rootAttributes) {
    // Each button is 12 by 12 with a centred anchor at y 24, so it covers x - 6 to x + 6; at 8, 32
    // and 56 the buttons do not overlap, and a tap at one x hits only that button.
    auto button = [](const char* name, const char* type, const char* callback, int x) {
        return std::string(R"(<Node Class="Button" Name=")") + name + R"(" TouchEnable="True" Scale9Enable="True" )" +
               R"(CallBackType=")" + type + R"(" CallBackName=")" + callback + R"("><Position X=")" +
               std::to_string(x) + R"(" Y="24"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/><Size X="12" Y="12"/></Node>)";
    };
    // The root attributes are spliced in ahead of Name, so each case sets Class and CustomClass
    // itself.
    return "<Node " + rootAttributes + R"( Name="root"><Size X="64" Y="48"/><Children>)" +
           button("play", "Click", "onPlay", 8) + button("drag", "Touch", "onDrag", 32) +
           button("stray", "Click", "noSuchCallback", 56) + "</Children></Node>";
}

TEST_F(CSLoaderTest, CustomClassesAreBuiltByTheirReadersAndBindTheCallbacksBelowThem) {
    registerCallbackRoot();
    struct Case {
        const char* what;
        const char* rootAttributes;
        bool loads;
        std::vector<std::string> heard;  // after tapping play, drag and stray
        const char* logged;
    };
    // Only the registered custom class yields a CallbackRoot. Its expected list is play's click
    // followed by drag's touch down and touch up, and stray adds nothing.
    const Case cases[] = {
        {"a plain root", R"(Class="Node")", true, {}, nullptr},
        {"a registered custom class", R"(Class="Node" CustomClass="CallbackRoot")", true,
         {"onPlay", "onDrag 0", "onDrag 2"}, nullptr},
        {"an unknown custom class", R"(Class="Node" CustomClass="NoSuchRoot")", false, {},
         "CSLoader: no reader \"NoSuchRootReader\""},
    };
    // One stage runs for all cases; each loaded root is added, tapped and removed before the next
    // case begins.
    Scene* stage = Scene::create();
    director()->runWithScene(stage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::LogLines log;
        std::string message;
        // Every case overwrites custom.csb, and the loader then opens it by that bare name.
        const std::vector<uint8_t> bytes = compileWithProgram("custom", scene(buttonsUnder(c.rootAttributes)), message);
        if (bytes.empty()) {
            ADD_FAILURE() << message;
            continue;
        }
        const studio::CsbNodeTree* tree = studio::GetCsbRoot(bytes.data())->nodeTree();
        // The custom class is kept in a separate field, so the class name stays "Node".
        EXPECT_EQ(tree->className()->str(), "Node") << "the class stays the class";
        Node* root = CSLoader::createNodeFromFile("custom.csb");
        if (c.logged) EXPECT_EQ(log.count(c.logged), 1u);
        // An unknown custom class on the root fails the whole load, unlike the nested case at the
        // end of this test.
        if (!c.loads) {
            EXPECT_EQ(root, nullptr);
            continue;
        }
        if (!root) {
            ADD_FAILURE() << "no root";
            continue;
        }
        // The reader applied the options the class's reader wrote.
        EXPECT_EQ(root->getName(), "root");
        EXPECT_EQ(root->getContentSize(), Size(64, 48));
        ASSERT_EQ(root->getChildrenCount(), 3u);
        stage->addChild(root);
        stepFrame();
        for (const float x : {8.0f, 32.0f, 56.0f}) {
            intptr_t id = 1;
            const float vx = x;
            // The taps use kHeight - 24 as y, which is the buttons' y of 24 measured from the
            // other edge of the view.
            const float vy = static_cast<float>(kHeight) - 24;
            view()->handleTouchesBegin(1, &id, &vx, &vy);
            // Each tap is a touch that begins and ends at the same point with the same id.
            view()->handleTouchesEnd(1, &id, &vx, &vy);
        }
        auto* handler = dynamic_cast<CallbackRoot*>(root);
        // A handler exists exactly when callbacks are expected, so the plain root must not be a
        // CallbackRoot.
        EXPECT_EQ(handler != nullptr, !c.heard.empty());
        if (handler) EXPECT_EQ(handler->heard, c.heard);
        // Removing the root leaves the stage empty for the next case.
        root->removeFromParent();
    }

    // An unknown custom class further down drops its node and children only.
    const test::LogLines log;
    // "gone" is dropped together with its child "inner", "kept" stays, and the missing reader is
    // logged once.
    Node* root = load(scene(R"(<Node Class="Node" Name="root"><Children>
        <Node Class="Node" CustomClass="NoSuchPanel" Name="gone">
          <Children><Node Class="Node" Name="inner"/></Children></Node>
        <Node Class="Node" Name="kept"/></Children></Node>)"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_NE(root->getChildByName("kept"), nullptr);
    EXPECT_EQ(log.count("CSLoader: no reader \"NoSuchPanelReader\""), 1u);
}

TEST_F(CSLoaderTest, TheCompilerConvertsByTheClassAndNamesTheReaderItLookedFor) {
    struct Case {
        const char* node;
        const char* error;  // null: compiles
        const char* custom;
    };
    const Case cases[] = {
        {R"(<Node Class="Node"/>)", nullptr, ""},
        {R"(<Node Class="Node" CustomClass="MyRoot"/>)", nullptr, "MyRoot"},
        {R"(<Node Class="Panel" CustomClass="MyPanel"/>)", nullptr, "MyPanel"},
        {R"(<Node Class="NoSuchThing"/>)",
         R"(line 1: no reader for class "NoSuchThing" (looked for NoSuchThingReader))", nullptr},
        // The custom class converts nothing: the class must have a reader.
        {R"(<Node Class="NoSuchThing" CustomClass="Node"/>)",
         R"(line 1: no reader for class "NoSuchThing" (looked for NoSuchThingReader))", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        std::vector<uint8_t> bytes;
        std::string error;
        // compileScene is the in-process compiler. A refused class is reported with its line and
        // the reader name tried, which is the class name plus "Reader".
        const bool compiled = scenecompiler::compileScene(scene(c.node), bytes, error);
        if (c.error) {
            EXPECT_FALSE(compiled);
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_TRUE(compiled) << error;
        if (!compiled) continue;
        // The custom class name is stored as written, or as an empty string when it is absent.
        EXPECT_EQ(studio::GetCsbRoot(bytes.data())->nodeTree()->customClassName()->str(), c.custom);
    }
    // The program fails with the same words.
    std::string message;
    EXPECT_TRUE(compileWithProgram("refused", scene(R"(<Node Class="NoSuchThing" CustomClass="Node"/>)"), message)
                    .empty());
    EXPECT_NE(message.find(R"(: line 1: no reader for class "NoSuchThing" (looked for NoSuchThingReader))"),
              std::string::npos)
        << message;
}

TEST_F(CSLoaderTest, LoadCallbackSeesEveryChildButNotTheRoot) {
    compileToFile("inner.csb", scene(R"(<Node Class="Node" Name="inner"><Children>
        <Node Class="Node" Name="deep"/></Children></Node>)"));
    compileToFile("outer.csb", scene(R"(<Node Class="Node" Name="outer"><Children>
        <Node Class="Node" Name="a"><Children><Node Class="Node" Name="b"/></Children></Node>
        <Node Class="ProjectNode" Name="p"><FileData Path="inner.xml"/></Node></Children></Node>)"));
    std::vector<std::string> seen;
    // Neither root appears: not "outer", and not "inner", the nested file's root. The ProjectNode
    // path inner.xml is loaded as inner.csb.
    Node* root = CSLoader::createNodeFromBinaryFileWithCallback(
        "outer.csb", [&](Ref* ref) { seen.push_back(static_cast<Node*>(ref)->getName()); });
    ASSERT_NE(root, nullptr);
    // Children before their parents; the nested file's children too.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "deep", "p"}));
}

TEST_F(CSLoaderTest, NestedFilesThatIncludeThemselvesStop) {
    // a includes b, b includes a; and c includes itself.
    compileToFile("a.csb", scene(R"(<Node Class="Node" Name="a"><Children>
        <Node Class="ProjectNode" Name="to_b"><FileData Path="b.csd"/></Node></Children></Node>)"));
    compileToFile("b.csb", scene(R"(<Node Class="Node" Name="b"><Children>
        <Node Class="ProjectNode" Name="to_a" Tag="9"><FileData Path="a.csd"/></Node></Children></Node>)"));
    // The bare path "c" becomes c.csb, which is the file being loaded.
    compileToFile("c.csb", scene(R"(<Node Class="Node" Name="c"><Children>
        <Node Class="ProjectNode" Name="self"><FileData Path="c"/></Node></Children></Node>)"));
    // Loading a enters b through to_b, then stops at to_a because a is already being loaded; to_a
    // keeps its tag 9 but gets no children.
    Node* a = CSLoader::createNodeFromFile("a.csb");
    ASSERT_NE(a, nullptr);
    Node* b = a->getChildByName("to_b");
    ASSERT_NE(b, nullptr);
    Node* back = b->getChildByName("to_a");
    ASSERT_NE(back, nullptr) << "the node that would recurse is an empty node with its common options";
    EXPECT_EQ(back->getChildrenCount(), 0u);
    EXPECT_EQ(back->getTag(), 9);

    Node* c = CSLoader::createNodeFromFile("c.csb");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getChildByName("self"), nullptr);
    EXPECT_EQ(c->getChildByName("self")->getChildrenCount(), 0u);
    // The loader is ready for the next file.
    EXPECT_NE(CSLoader::createNodeFromFile("a.csb"), nullptr);
}

TEST_F(CSLoaderTest, ProjectNodesWithoutAFileAreEmptyNodesWithTheirOptions) {
    // An empty path and a path to a file that does not exist both give a childless node that keeps
    // its tag.
    Node* root = load(scene(R"(<Node Class="Node"><Children>
        <Node Class="ProjectNode" Name="empty" Tag="4"><FileData Path=""/></Node>
        <Node Class="ProjectNode" Name="gone" Tag="5"><FileData Path="missing.csd"/></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    for (const char* name : {"empty", "gone"}) {
        Node* node = root->getChildByName(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->getChildrenCount(), 0u);
    }
    EXPECT_EQ(root->getChildByName("empty")->getTag(), 4);
    EXPECT_EQ(root->getChildByName("gone")->getTag(), 5);
}

TEST_F(CSLoaderTest, ProjectNodePathsBecomeCompiledSceneNames) {
    struct Case {
        const char* path;
        const char* fileName;
    };
    // Only the last extension is replaced: "a.b.c" becomes "a.b.csb", "plain" gains ".csb", the
    // empty path becomes ".csb", and the dot in "scenes.v2" is left alone.
    const Case cases[] = {{"ui/dialog.csd", "ui/dialog.csb"}, {"scenes.v2/main.csd", "scenes.v2/main.csb"},
                          {"plain", "plain.csb"}, {"", ".csb"}, {"a.b.c", "a.b.csb"}};
    for (const Case& c : cases) {
        const auto bytes = compile(scene(std::string(R"(<Node Class="ProjectNode"><FileData Path=")") + c.path +
                                         "\"/></Node>"));
        const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
        // The options arrive untyped and are viewed as ProjectNode options.
        const auto* options = studio::asTable<studio::CsbProjectNodeOptions>(
            studio::untyped(root->nodeTree()->options()->data()));
        EXPECT_EQ(options->fileName()->str(), c.fileName) << c.path;
        // The inner action speed is 1 when the scene gives none.
        EXPECT_FLOAT_EQ(options->innerActionSpeed(), 1.0f);
    }
}

TEST_F(CSLoaderTest, LoadingLeavesTheSearchPathsAsTheyWere) {
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    ASSERT_NE(load(scene(R"(<Node Class="Node"/>)")), nullptr);
    // Vector equality also checks order, so the loader must restore the list exactly, not just its
    // contents.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), before);
}

// A reader that adds a folder to the search paths for its own lookups, as
// readers of some node kinds may.
class SearchPathAddingReader : public studio::NodeReader {
public:
    static Ref* createInstance() { return studio::sharedReader<SearchPathAddingReader>(); }
    Node* createNodeFromOptions(const flatbuffers::Table* options) override {
        // The reader adds its folder first and then builds a plain node with the base reader.
        FileUtils::getInstance()->addSearchPath("/reader/own/folder/");
        return NodeReader::createNodeFromOptions(options);
    }
};

TEST_F(CSLoaderTest, SearchPathsAReaderAddsAreTakenBackAfterTheLoad) {
    ObjectFactory::TypeInfo info;
    info._class = "SearchPathAddingReader";
    info._fun = &SearchPathAddingReader::createInstance;
    // Class "SearchPathAdding" finds this reader by its name plus "Reader".
    ObjectFactory::getInstance()->registerType(info);
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    std::vector<std::string> during;
    compileToFile("adding.csb", scene(R"(<Node Class="Node"><Children><Node Class="SearchPathAdding" Name="a"/>
        <Node Class="Node" Name="b"/></Children></Node>)"));
    Node* root = CSLoader::createNodeFromBinaryFileWithCallback(
        "adding.csb", [&](Ref*) { during = FileUtils::getInstance()->getSearchPaths(); });
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getChildByName("a"), nullptr);
    EXPECT_EQ(during.size(), before.size() + 1) << "the reader's folder counts while the file loads";
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), before);
}

TEST_F(CSLoaderTest, CommonTablesWithoutOptionalSlotsReadTheirDefaults) {
    // Only the fields readers take unasked are written.
    flatbuffers::FlatBufferBuilder b;
    // Strings are created before the table builder starts, because FlatBuffers cannot create
    // objects while a table is open.
    auto name = b.CreateString("bare");
    auto custom = b.CreateString("");
    studio::CsbCommonOptionsBuilder common(b);
    const studio::CsbVec2 zero(0, 0), one(1, 1), half(0.5f, 0.5f);
    const studio::CsbColor white(255, 255, 255, 255);
    const studio::CsbSize size(0, 0);
    common.add_name(name);
    common.add_customProperty(custom);
    common.add_rotationSkew(&zero);
    common.add_position(&zero);
    common.add_scale(&one);
    common.add_anchorPoint(&half);
    common.add_color(&white);
    common.add_size(&size);
    // Visibility, opacity, tag and z order are never added, so they are absent from the table and
    // the loader must fall back to its defaults.
    auto data = common.Finish();
    auto options = studio::CreateCsbNodeOptions(b, flatbuffers::Offset<studio::CsbAnyOptions>(data.o));
    // The custom class name is left out entirely here, not given as an empty string.
    auto tree = studio::CreateCsbNodeTree(b, b.CreateString("Node"),
                                          b.CreateVector(std::vector<flatbuffers::Offset<studio::CsbNodeTree>>{}),
                                          options);
    b.Finish(studio::CreateCsbRoot(b, 0, b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{}), 0,
                                   tree));
    writeBytes("bare.csb", std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()));
    Node* node = CSLoader::createNodeFromFile("bare.csb");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "bare");
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getTag(), 0);
    EXPECT_EQ(node->getLocalZOrder(), 0);
    EXPECT_EQ(node->getComponent("__ui_layout"), nullptr) << "no layout record, no layout component";
}

}  // namespace
}  // namespace tessel
