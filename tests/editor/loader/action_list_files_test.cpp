// What the scene files hand to the editor animation: a widget file's action
// lists in both older forms, and the audio components of audio nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "audio/audio_test_support.h"
#include "binary_json_writer.h"
#include "scene_file_test.h"
#include "tessel/audio/audio_manager.h"
#include "tessel/audio/simple_audio_engine_platform.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/animation/actions/action_manager_ex.h"
#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/editor/animation/shared/binary_json.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/widget_properties_reader.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace {

using studio::ActionManagerEx;
using studio::ActionNode;
using studio::ActionObject;

class ActionListFilesTest : public test::SceneFileTest {
protected:
    // Ends both audio singletons before the base fixture's teardown, so engines that an audio
    // component may have started don't carry into the next test.
    void TearDown() override {
        SimpleAudioEngine::end();
        AuAudioManager::end();
        test::SceneFileTest::TearDown();
    }

    // Reads a widget file in one of its two forms.
    ui::Widget* read(const std::string& text, bool binary, const std::string& fileName) {
        studio::WidgetPropertiesReader0300 reader;
        // In the binary form, the JSON text is turned into a binary image. The buffer and the
        // parsed document stay in members until the next read, and a failed parse returns null
        // before any widget is built.
        if (binary) {
            _image = test::binaryJsonImage(text);
            _document = std::make_unique<studio::BinaryJsonDocument>();
            if (!_document->parse(_image.data(), _image.size())) return nullptr;
            studio::BinaryJsonNode root = _document->getRoot();
            return reader.createWidgetFromBinary(_document.get(), &root, fileName);
        }
        // The JSON document is a member as well, so its tree outlives the call.
        _json.Parse(text.c_str());
        return reader.createWidgetFromJson(_json, "", fileName);
    }

    // Returns the one action object stored under the key. It returns null when the key has no list
    // or the list does not hold exactly one object. Keys are bare file names, so a file read as
    // "ui/screen.json" is looked up as "screen.json".
    static const ActionObject* onlyObject(const std::string& fileName) {
        const auto* list = ActionManagerEx::getInstance()->getActionList(fileName);
        return list && list->size() == 1 ? list->at(0) : nullptr;
    }

    // Bytes of the last binary image, kept alive together with the document parsed from them.
    std::vector<uint8_t> _image;
    std::unique_ptr<studio::BinaryJsonDocument> _document;
    rapidjson::Document _json;
};

// Members are stored in this order in the binary image too: the index and
// easing come first, and green and blue before red.
const char* const kWidgetFile = R"({
  "widgetTree": {"classname": "Panel", "options": {"width": 100, "height": 100}, "children": [
    {"classname": "Button", "options": {"name": "b", "actiontag": 7}}]},
  "animation": {"actionlist": [{"name": "intro", "loop": LOOP, "actionnodelist": [
    {"ActionTag": 7, "actionframelist": [
      {"frameid": 4, "tweenType": 2, "tweenParameter": [0.5], "positionx": 1, "positiony": 2, "opacity": 3,
       "colorg": 5, "colorb": 6, "colorr": 4},
      {"frameid": 14, "colorr": 9}]}]}]}
})";

// Puts the given loop value in place of the single "LOOP" in the template. This lets the value be
// written as JSON true or as the numbers 1 and 2.
std::string widgetFile(const std::string& loop) {
    std::string text = kWidgetFile;
    text.replace(text.find("LOOP"), 4, loop);
    return text;
}

TEST_F(ActionListFilesTest, WidgetFilesHandTheirAnimationsToTheManagerInBothForms) {
    // unitTime is 0 when read from JSON and 0.1 when read from binary. unreadPartners is the
    // colour of the second frame, which sets only red: green and blue come out 0 from JSON and 255
    // from binary.
    const struct {
        bool binary;
        const char* loop;
        bool expectedLoop;
        float unitTime;
        ColorRGB unreadPartners;
    } cases[] = {
        {false, "true", true, 0.0f, ColorRGB(9, 0, 0)},
        {true, "1", true, 0.1f, ColorRGB(9, 255, 255)},
        {true, "2", false, 0.1f, ColorRGB(9, 255, 255)},  // only 1 is true
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.binary ? "binary" : "json") + " loop " + c.loop);
        // The file is read under a folder but looked up below by its bare name.
        ui::Widget* root = read(widgetFile(c.loop), c.binary, "ui/screen.json");
        ASSERT_NE(root, nullptr);
        const ActionObject* object = onlyObject("screen.json");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getName(), "intro");
        EXPECT_EQ(object->getLoop(), c.expectedLoop);
        EXPECT_FLOAT_EQ(object->getUnitTime(), c.unitTime);
        // The frames run from id 4 to id 14, which is ten frames. The total is therefore ten unit
        // times: 1.0 from binary and 0 from JSON.
        EXPECT_FLOAT_EQ(object->getTotalTime(), 10 * c.unitTime);
        ASSERT_EQ(object->getActionNodes().size(), 1u);
        ActionNode* node = object->getActionNodes().at(0);
        // The node's ActionTag 7 matches the button's actiontag, which binds the animation to
        // child "b".
        EXPECT_EQ(node->getTargetNode(), root->getChildByName("b"));

        // One frame object, three frames of one index and easing.
        for (auto kind : {ActionNode::kMove, ActionNode::kFade, ActionNode::kTint}) {
            ASSERT_FALSE(node->getFrames(kind).empty()) << kind;
            const studio::ActionFrame* frame = node->getFrames(kind).at(0);
            EXPECT_EQ(frame->getFrameIndex(), 4) << kind;
            EXPECT_EQ(frame->getEasingType(), 2) << kind;
            EXPECT_EQ(frame->getEasingParameters(), std::vector<float>{0.5f}) << kind;
        }
        // The frame object has no scale keys, so no scale frame is made.
        EXPECT_TRUE(node->getFrames(ActionNode::kScale).empty());
        auto* move = dynamic_cast<studio::ActionMoveFrame*>(node->getFrames(ActionNode::kMove).at(0));
        EXPECT_EQ(move->getPosition(), Vec2(1, 2));
        auto* fade = dynamic_cast<studio::ActionFadeFrame*>(node->getFrames(ActionNode::kFade).at(0));
        EXPECT_EQ(fade->getOpacity(), 3.0f);
        const auto& tints = node->getFrames(ActionNode::kTint);
        // Both frame objects carry a colour key, so there are two tint frames.
        ASSERT_EQ(tints.size(), 2u);
        EXPECT_EQ(dynamic_cast<studio::ActionTintFrame*>(tints.at(0))->getColor(), ColorRGB(4, 5, 6));
        EXPECT_EQ(dynamic_cast<studio::ActionTintFrame*>(tints.at(1))->getColor(), c.unreadPartners);
    }
}

TEST_F(ActionListFilesTest, FilesOfOneNameShareAKey) {
    for (bool binary : {false, true}) {
        // Two files named panel.json in different folders map to the same key, "panel.json".
        read(widgetFile("true"), binary, "first/panel.json");
        read(R"({"widgetTree": {"classname": "Panel", "options": {}},
                 "animation": {"actionlist": [{"name": "one"}, {"name": "two"}]}})", binary, "second/panel.json");
        // The second file's list replaces the first. Its two actions stand where the first file's
        // single "intro" stood.
        const auto* list = ActionManagerEx::getInstance()->getActionList("panel.json");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(list->at(1)->getName(), "two");
        // A binary file without an action list stores an empty one.
        read(R"({"widgetTree": {"classname": "Panel", "options": {}}})", binary, "third/panel.json");
        // The same holds in the JSON form: the lookup yields a list, and that list is empty.
        EXPECT_TRUE(ActionManagerEx::getInstance()->getActionList("panel.json")->empty());
    }
}

TEST_F(ActionListFilesTest, AudioNodesAndComponentsBuildAudioComponents) {
    // Each SimpleAudio node gets a ComAudio component named after the node, with Loop and
    // FileData's Path copied in. A node without attributes still gets a component, and it does not
    // loop.
    Node* root = load(scene(R"(<Node Class="Node" Name="root"><Children>
        <Node Class="SimpleAudio" Name="music" Loop="True" Volume="40" Tag="5">
          <FileData Type="Normal" Path="sound/tap.mp3"/></Node>
        <Node Class="SimpleAudio" Name="quiet"/>
        </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    Node* music = root->getChildByTag(5);
    ASSERT_NE(music, nullptr);
    auto* component = dynamic_cast<studio::ComAudio*>(music->getComponent("music"));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isLoop());
    EXPECT_EQ(component->getFile(), "sound/tap.mp3");
    auto* quiet = dynamic_cast<studio::ComAudio*>(root->getChildByName("quiet")->getComponent("quiet"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->isLoop());

    // The JSON node tree lists components under options. A component's name comes from
    // componentName, and the entry without one is skipped.
    _scratch.write("audio.json", R"({"nodeTree": {"classname": "Node", "options": {"components": [
        {"componentType": "ComAudio", "componentName": "bgm", "componentEnabled": true,
         "comAudioFilePath": "a.mp3", "comAudioloop": true},
        {"componentType": "ComAudio", "comAudioFilePath": "unnamed.mp3"}]}}})");
    Node* json = CSLoader::createNodeFromFile("audio.json");
    ASSERT_NE(json, nullptr);
    auto* bgm = dynamic_cast<studio::ComAudio*>(json->getComponent("bgm"));
    ASSERT_NE(bgm, nullptr);
    EXPECT_TRUE(bgm->isEnabled());
    EXPECT_TRUE(bgm->isLoop());
    EXPECT_EQ(bgm->getFile(), "a.mp3");
    EXPECT_EQ(json->getComponent("ComAudio"), nullptr);  // no name: skipped
}

TEST_F(ActionListFilesTest, AudioComponentsReadTheLegacyBinaryRowsByPosition) {
    // The rows name their tone files by bare name, so the folder from test::audioData goes on the
    // search paths first.
    FileUtils::getInstance()->addSearchPath(test::audioData(""));
    // Only the first two rows are accepted. resourceType 1 is refused, and so is file data missing
    // plistFile and resourceType. A ComAudio row's loop 1 still reads false, while
    // BackgroundAudio's reads true. A refused component keeps the name "ComAudio".
    const struct {
        const char* json;
        bool accepted;
        const char* name;
        bool loop;
    } cases[] = {
        {R"({"type": "x", "classname": "ComAudio", "name": "tap", "enabled": 1,
             "fileData": {"path": "tone.WAV", "plistFile": "", "resourceType": 0}, "loop": 1})", true, "tap", false},
        {R"({"type": "x", "classname": "BackgroundAudio", "name": "bgm", "enabled": 1,
             "fileData": {"path": "tone.mp3", "plistFile": "", "resourceType": 0}, "loop": 1})", true, "bgm", true},
        {R"({"type": "x", "classname": "ComAudio", "name": "tap", "enabled": 1,
             "fileData": {"path": "tone.WAV", "plistFile": "", "resourceType": 1}, "loop": 1})", false, "ComAudio", false},
        {R"({"type": "x", "classname": "ComAudio", "name": "tap", "enabled": 1,
             "fileData": {"path": "tone.WAV"}})", false, "ComAudio", false},  // no resource type
        {R"({"type": "x", "classname": "ComAudio"})", false, "ComAudio", false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = test::binaryJsonImage(c.json);
        studio::BinaryJsonDocument document;
        ASSERT_TRUE(document.parse(image.data(), image.size()));
        studio::BinaryJsonNode node = document.getRoot();
        // The record only points at the node and document, which are locals of this round, so
        // serialize must run before they go out of scope.
        studio::ComAudioRecord record;
        record.node = &node;
        record.document = &document;
        studio::ComAudio* component = studio::ComAudio::create();
        EXPECT_EQ(component->serialize(&record), c.accepted) << c.json;
        EXPECT_EQ(component->getName(), c.name) << c.json;
        EXPECT_EQ(component->isLoop(), c.loop) << c.json;
    }
}

}  // namespace
}  // namespace tessel
