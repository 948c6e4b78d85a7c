#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <functional>
#include <thread>

#include "audio_test_support.h"
#include "tessel/audio/audio_manager.h"
#include "tessel/audio/audio_notifications.h"
#include "tessel/audio/audio_session.h"
#include "tessel/audio/long_audio_context.h"
#include "tessel/audio/simple_audio_engine_platform.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"

namespace tessel::test {

// Every test starts without an audio manager, with a fresh session and a
// director whose scheduler delivers the players' main-thread callbacks.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AuAudioSession::shared().reset();
        Director::getInstance();
    }
    void TearDown() override {
        SimpleAudioEngine::end();
        AuAudioManager::end();
        AuNotificationCenter::instance().reset();
        AuAudioSession::shared().reset();
        Director::getInstance()->purgeDirector();
        drainPool();
        AutoreleasePoolStack::destroyInstance();
        FileUtils::destroyInstance();
    }

    // Runs the functions the audio threads queued for the main thread.
    static void runMainThreadQueue() { Director::getInstance()->getScheduler()->update(0.0f); }

    // Polls (in real time: the null output mixes on its own clock) until the
    // condition holds or the time is up. `seconds` is what an idle machine
    // needs; other work on a busy one stretches the audio threads' time many
    // times over, so the wait gives up only after twenty times that. A
    // condition that holds returns at once, so passing runs take no longer.
    static bool waitFor(const std::function<bool()>& condition, double seconds) {
        constexpr double kBusyMachineFactor = 20.0;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * kBusyMachineFactor);
        while (std::chrono::steady_clock::now() < until) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
    static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// What is heard of a source: its gain times the listener gain of the context
// it plays in (music and effects play unpositioned: nothing else scales them).
inline float heardLevel(ALCcontext* context, ALuint source) {
    AuThreadContextScope scope(context);
    EXPECT_TRUE(scope.ok());
    float listener = -1.0f;
    float gain = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    alGetSourcef(source, AL_GAIN, &gain);
    return listener * gain;
}

}  // namespace tessel::test
