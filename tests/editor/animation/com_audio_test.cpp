// The audio component of editor scene files, over OpenAL Soft's null output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "audio/audio_fixture.h"
#include "tessel/audio/simple_audio_engine.h"
#include "tessel/core/object_factory.h"
#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/scene/node.h"

namespace tessel::test {
namespace {

using studio::ComAudio;
using studio::ComAudioRecord;

// The audio data folder is added to the search path, so the bare names "tone.mp3" and "tone.WAV"
// in records resolve to full paths.
class ComAudioTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        FileUtils::getInstance()->addSearchPath(audioData(""));
    }

    // serialize with the JSON text as the record.
    static bool read(ComAudio* component, const std::string& json) {
        // The document lives only for this call. The record's pointer to it is valid only while
        // serialize runs.
        rapidjson::Document document;
        document.Parse(json.c_str());
        ComAudioRecord record;
        record.json = &document;
        return component->serialize(&record);
    }

    // One shared engine: whatever is playing is seen by every component and every case within a
    // test.
    static sound::SimpleAudioEngine* audio() { return sound::SimpleAudioEngine::getInstance(); }
};

// The factory creates the component from its class-name string. A new component is named
// "ComAudio", with looping off.
TEST_F(ComAudioTest, TheFactoryMakesItByName) {
    auto* component = dynamic_cast<ComAudio*>(ObjectFactory::getInstance()->createObject("ComAudio"));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "ComAudio");
    EXPECT_FALSE(component->isLoop());
}

// A record is refused when the resource type is not 0, or when the path, fileData or classname is
// missing or the path is empty. A classname or "name" read before the refusal still renames the
// component, but no file is set.
TEST_F(ComAudioTest, RecordsWithoutAPlainFileAreRefused) {
    const struct {
        const char* json;
        const char* nameAfter;
    } cases[] = {
        {R"({"classname": "ComAudio", "fileData": {"path": "tone.WAV", "resourceType": 1}})", "ComAudio"},
        {R"({"classname": "ComAudio", "fileData": {"path": "tone.WAV"}})", "ComAudio"},  // type defaults to -1
        {R"({"classname": "ComAudio", "fileData": {"resourceType": 0}})", "ComAudio"},
        {R"({"classname": "ComAudio"})", "ComAudio"},
        {R"({"fileData": {"path": "tone.WAV", "resourceType": 0}})", "ComAudio"},
        {R"({"classname": "ComAudio", "name": "n", "fileData": {"path": "", "resourceType": 0}})", "n"},
        // An unknown class is refused after the name is taken.
        {R"({"classname": "Other", "fileData": {"path": "tone.WAV", "resourceType": 0}})", "Other"},
    };
    for (const auto& c : cases) {
        ComAudio* component = ComAudio::create();
        EXPECT_FALSE(read(component, c.json)) << c.json;
        EXPECT_EQ(component->getName(), c.nameAfter) << c.json;
        EXPECT_EQ(component->getFile(), "") << c.json;
    }
    ComAudio* component = ComAudio::create();
    // A null record is refused, as is a record with nothing set.
    EXPECT_FALSE(component->serialize(nullptr));
    ComAudioRecord empty;
    EXPECT_FALSE(component->serialize(&empty));
    // No refused record started music.
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

// A "BackgroundAudio" record starts its music as soon as it is read and keeps the record's loop
// flag. A "ComAudio" record takes its name from "name" and stores the resolved full path.
TEST_F(ComAudioTest, BackgroundMusicPlaysAtOnceAndEffectsArePreloadedWithoutLoop) {
    ComAudio* music = ComAudio::create();
    ASSERT_TRUE(read(music, R"({"classname": "BackgroundAudio", "loop": 1,
                               "fileData": {"path": "tone.mp3", "resourceType": 0}})"));
    EXPECT_EQ(music->getName(), "BackgroundAudio");
    EXPECT_EQ(music->getFile(), FileUtils::getInstance()->fullPathForFilename("tone.mp3"));
    EXPECT_TRUE(music->isLoop());
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

    ComAudio* effect = ComAudio::create();
    ASSERT_TRUE(read(effect, R"({"classname": "ComAudio", "name": "click", "loop": 1,
                                "fileData": {"path": "tone.WAV", "resourceType": 0}})"));
    EXPECT_EQ(effect->getName(), "click");
    // The effect's loop of 1 in the record is not taken: the component does not loop.
    EXPECT_FALSE(effect->isLoop());
    EXPECT_EQ(effect->getFile(), FileUtils::getInstance()->fullPathForFilename("tone.WAV"));
}

// A file that is not there is named as the scene file wrote it, in one line;
// the component still reads the record, and nothing plays.
TEST_F(ComAudioTest, AMissingFileIsNamedInOneLine) {
    const struct {
        const char* json;
        const char* line;  // null: no line
        bool playing;
    } cases[] = {
        {R"({"classname": "BackgroundAudio", "loop": 1, "fileData": {"path": "tone.mp3", "resourceType": 0}})",
         nullptr, true},
        {R"({"classname": "BackgroundAudio", "loop": 1, "fileData": {"path": "music/gone.mp3", "resourceType": 0}})",
         "ComAudio: the sound file \"music/gone.mp3\" is not found", false},
        {R"({"classname": "ComAudio", "fileData": {"path": "tone.WAV", "resourceType": 0}})", nullptr, false},
        {R"({"classname": "ComAudio", "fileData": {"path": "sound/gone.wav", "resourceType": 0}})",
         "ComAudio: the sound file \"sound/gone.wav\" is not found", false},
    };
    // Music is stopped first, so the playing check reflects only this case's record. Each case
    // gets its own log capture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        audio()->stopBackgroundMusic(true);
        LogCapture logs;
        ComAudio* component = ComAudio::create();
        // A missing file does not refuse the record: serialize still succeeds.
        EXPECT_TRUE(read(component, c.json));
        if (c.line) {
            // Exactly one line, ending in a newline, with the path as written in the record rather
            // than resolved.
            EXPECT_EQ(LogCapture::lines(), std::vector<std::string>{std::string(c.line) + "\n"});
            EXPECT_EQ(component->getFile(), "");
        } else {
            EXPECT_EQ(logs.count(), 0u);
            EXPECT_NE(component->getFile(), "");
        }
        // Only the background record whose file exists plays. An effect record never starts
        // playback.
        EXPECT_EQ(audio()->isBackgroundMusicPlaying(), c.playing);
    }
}

// The component that leaves need not be the one playing: `quiet` never read a record.
TEST_F(ComAudioTest, TheFirstComponentToLeaveSilencesEveryone) {
    Node* first = Node::create();
    Node* second = Node::create();
    ComAudio* quiet = ComAudio::create();
    ComAudio* music = ComAudio::create();
    quiet->setName("quiet");
    first->addComponent(quiet);
    second->addComponent(music);
    // The record is read after the component is attached to its node.
    ASSERT_TRUE(read(music, R"({"classname": "BackgroundAudio", "fileData": {"path": "tone.mp3", "resourceType": 0}})"));
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    first->removeComponent(quiet);  // the component leaves: all music and effects stop
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

}  // namespace
}  // namespace tessel::test
