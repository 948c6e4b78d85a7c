// A game screen under test: a headless view in one of the three device
// profiles (pad 768 x 1024, phone 640 x 960, tall phone 750 x 1334) with the game's design
// resolution, the game's resources, player data in a scratch folder, sounds
// recorded, and the screens' trees built in code with the node names and
// kinds the screens look up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/manual_clock.h"
#include "support/scratch_dir.h"
#include "tessel/audio/simple_audio_engine.h"
#include "tessel/math/vec2.h"

namespace tessel {
class GLViewImpl;
class Node;
class Scene;
}  // namespace tessel

// Records the effects and tunes the game asks for.
class RecordingAudio : public tessel::sound::SimpleAudioEngine {
public:
    void preloadBackgroundMusic(const char*) override {}
    void playBackgroundMusic(const char* file, bool) override { calls.push_back(std::string("music ") + file); }
    void stopBackgroundMusic(bool) override { calls.push_back("stop music"); }
    void setBackgroundMusicVolume(float) override {}
    void setEffectsVolume(float) override {}
    void preloadEffect(const char*) override {}
    uint32_t playEffect(const char* file, bool, float, float, float) override {
        calls.push_back(file);
        return ++nextId;
    }
    void stopEffect(uint32_t) override {}
    int count(const std::string& file) const {
        int n = 0;
        for (const auto& c : calls) n += c == file ? 1 : 0;
        return n;
    }
    std::vector<std::string> calls;
    uint32_t nextId = 0;
};

enum class Profile { Pad, Phone, TallPhone };

// The profile's name in test names and screenshot files.
const char* profileName(Profile profile);

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override { setUpProfile(Profile::Pad); }
    void TearDown() override;
    // Starts the director and view in the profile; SetUp uses the pad.
    void setUpProfile(Profile profile);
    void tearDownDirector();

    // Level data searched before the game's own: Level.json and maps written
    // into the scratch resource folder.
    void writeLevelData(const std::string& levelJson, const std::string& paramJson);
    // A map of colour indexes (rows from the top), with its properties.
    void writeMap(int fileId, const std::vector<std::vector<int>>& grid,
                  const std::vector<std::pair<std::string, std::string>>& properties);

    // `areas` areas of nine levels (the last may hold fewer), all drawing
    // one small map, with the parameter "class_open".
    void writeAreas(int areas, int classOpen, int lastAreaLevels = 9);
    // A running scene holding `node`.
    tessel::Scene* runWith(tessel::Node* node);
    // Frames of `seconds` each until `total` seconds have passed.
    void advance(double total, double frame = 1.0 / 60);
    void stepFrame(double seconds = 1.0 / 60);
    // A touch down and up at a point of the design space (origin bottom left).
    void tap(const tessel::Vec2& world);
    void touchDown(const tessel::Vec2& world);
    void touchMove(const tessel::Vec2& world);
    void touchUp(const tessel::Vec2& world);
    // One phase of the finger `id` at a point of the design space: 0 began,
    // 1 moved, 2 ended, 3 cancelled.
    void finger(int phase, intptr_t id, const tessel::Vec2& world);
    // Began and ended of the finger `id` at one point.
    void tapWith(intptr_t id, const tessel::Vec2& world);
    // The centre of a node in the design space, wherever it is drawn.
    static tessel::Vec2 centre(tessel::Node* node);
    // A tap on the centre of a node, wherever it is drawn.
    void tapNode(tessel::Node* node);
    // The surface's pixels, RGBA, bottom row first.
    std::vector<uint8_t> readPixels();
    // Saves the surface as a PNG under $FLOOD_SCREENSHOT_DIR (when set).
    void screenshot(const std::string& name);

    tessel::GLViewImpl* view = nullptr;
    tessel::test::ManualClock clock;
    tessel::testing::ScratchDir dir;
    RecordingAudio audio;
    Profile profile = Profile::Pad;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
    bool _active = false;
};

// Builders of the screens' trees, installed as the screen loader by the fixture.
tessel::Node* buildScreenTree(const std::string& fileName);
