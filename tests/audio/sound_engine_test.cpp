/*
 * Tests AuSoundEngine directly on OpenAL's null output, which mixes in real time. The fixture
 * creates and retains one engine. It loads buffer 0 with one second of silent 16-bit mono at 44.1
 * kHz and buffer 1 with a 20 ms blip, and most tests play these. playSound takes a buffer, group,
 * pitch, pan, gain and loop flag and returns an OpenAL source name, kAuSoundMuted or
 * kAuSoundNoSource, so each result is read back with alGetSource. The tests cover source rotation
 * and groups, the growing buffer table, master gain and mute, held sound sources, and two engines
 * at once. They also cover the buffer manager, loading on a thread and running with no device.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <set>
#include <thread>

#include "audio_test_support.h"
#include "tessel/audio/audio_notifications.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/audio/sound_source.h"
#include "tests/support/scratch_dir.h"

namespace tessel::test {
namespace {

// Asks OpenAL for the state directly rather than the engine, and returns 0 if the query sets
// nothing.
ALint sourceState(uint32_t source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Waits (a little, in real time: the null output mixes on its own clock)
// until the source has stopped.
bool waitUntilStopped(uint32_t source, double seconds) {
    // Polls every 5 ms until the deadline, so a stop is noticed within about 5 ms.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (sourceState(source) == AL_STOPPED) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = AuSoundEngine::create();
        // Retained before drainPool so the engine outlives the drain; TearDown releases it.
        engine->retain();
        drainPool();
        ASSERT_TRUE(engine->functioning()) << "OpenAL null output did not open";
        // One second of 16-bit mono at 44.1 kHz, and a 20 ms blip.
        std::vector<uint8_t> second(88200, 0);
        ASSERT_TRUE(engine->loadBufferFromData(0, second.data(), kAuFormatMono16, 88200, 44100));
        std::vector<uint8_t> blip(1764, 0);
        ASSERT_TRUE(engine->loadBufferFromData(1, blip.data(), kAuFormatMono16, 1764, 44100));
    }
    void TearDown() override {
        drainPool();
        if (engine) engine->release();
        AuNotificationCenter::instance().reset();
    }
    AuSoundEngine* engine = nullptr;
};

TEST_F(SoundEngineTest, OpensThirtyTwoSourcesInOneGroupAndReadsGainBack) {
    // 32 sources in a single group, and a buffer table of 64 slots.
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_NE(engine->openALContext(), nullptr);
}

TEST_F(SoundEngineTest, PlaysWithThePitchPanGainAndLoopGivenAndTheSoundReallyStops) {
    // Buffer 1 on group 0 at pitch 1.5, pan -0.75 and gain 0.25, not looping; the pan appears as
    // the x of the source position.
    uint32_t id = engine->playSound(1, 0, 1.5f, -0.75f, 0.25f, false);
    ASSERT_NE(id, kAuSoundMuted);
    ASSERT_NE(id, kAuSoundNoSource);
    float pitch = 0, gain = 0, position[3] = {};
    ALint looping = -1;
    alGetSourcef(id, AL_PITCH, &pitch);
    alGetSourcef(id, AL_GAIN, &gain);
    alGetSourcefv(id, AL_POSITION, position);
    alGetSourcei(id, AL_LOOPING, &looping);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    EXPECT_FLOAT_EQ(position[0], -0.75f);
    EXPECT_EQ(looping, AL_FALSE);
    EXPECT_TRUE(waitUntilStopped(id, 2.0)) << "a 20 ms sound should end";

    uint32_t looped = engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, true);
    // 60 ms is three times the blip's length, so only looping keeps the source playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sourceState(looped), AL_PLAYING);
    engine->pauseSound(looped);
    EXPECT_EQ(sourceState(looped), AL_PAUSED);
    engine->resumeSound(looped);
    EXPECT_EQ(sourceState(looped), AL_PLAYING);
    engine->stopSound(looped);
    EXPECT_EQ(sourceState(looped), AL_STOPPED);
    engine->resumeSound(looped);  // only a paused sound resumes
    EXPECT_EQ(sourceState(looped), AL_STOPPED);
}

TEST_F(SoundEngineTest, ThirtyThreePlaysCutTheOldestSound) {
    std::vector<uint32_t> ids;
    // All 33 plays use buffer 0 in the single group of 32.
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.begin() + 32).size(), 32u);
    // The 33rd play takes the first play's source, the oldest still sounding.
    EXPECT_EQ(ids[32], ids[0]);
    engine->pauseAllSounds();
    for (int i = 0; i < 32; ++i) EXPECT_EQ(sourceState(ids[i]), AL_PAUSED);
    engine->resumeAllSounds();
    for (int i = 0; i < 32; ++i) EXPECT_EQ(sourceState(ids[i]), AL_PLAYING);
    engine->stopAllSounds();
    for (int i = 0; i < 32; ++i) EXPECT_EQ(sourceState(ids[i]), AL_STOPPED);
}

TEST_F(SoundEngineTest, GroupsTakeConsecutiveSourcesAndKeepTheirOwnLimits) {
    // Groups take sources in order from the first: group 0 gets sources 0 and 1, and group 1 gets
    // sources 2 to 4.
    ASSERT_TRUE(engine->defineSourceGroups({2, 3}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    uint32_t a = engine->playSound(0, 0, 1, 0, 1, true);
    uint32_t b = engine->playSound(0, 0, 1, 0, 1, true);
    // A third play in group 0 cuts its oldest sound, on source a.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), a);  // group 0 has two sources
    EXPECT_EQ(a, engine->sourceName(0));
    EXPECT_EQ(b, engine->sourceName(1));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), engine->sourceName(2));

    // A non-interruptible group answers kAuSoundNoSource once all its sources are busy rather than
    // cutting one; source 2 is still playing from the previous play.
    engine->setSourceGroupNonInterruptible(1, true);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), engine->sourceName(3));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), engine->sourceName(4));
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), kAuSoundNoSource);  // all three busy
    engine->stopSound(engine->sourceName(3));
    // Stopping source 3 frees it for the next play.
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), engine->sourceName(3));

    engine->setSourceGroupEnabled(0, true);  // true silences the group
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    // Silencing group 0 stops what it was playing, and the group then answers kAuSoundMuted.
    EXPECT_EQ(sourceState(a), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundMuted);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundMuted);
    // stopSourceGroup stops every source in group 1, source 2 among them.
    engine->stopSourceGroup(1);
    EXPECT_EQ(sourceState(engine->sourceName(2)), AL_STOPPED);

    // Only groups 0 and 1 exist now, so groups 2 and -1 get kAuSoundNoSource.
    EXPECT_EQ(engine->playSound(0, 2, 1, 0, 1, false), kAuSoundNoSource);  // no such group
    EXPECT_EQ(engine->playSound(0, -1, 1, 0, 1, false), kAuSoundNoSource);
    // 30 plus 3 exceeds the 32 sources, and a rejected layout keeps the previous one.
    EXPECT_FALSE(engine->defineSourceGroups({30, 3}));  // more than there are
    EXPECT_FALSE(engine->defineSourceGroups({-1}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    // A layout of one empty group is accepted, but that group can play nothing.
    ASSERT_TRUE(engine->defineSourceGroups({0}));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundNoSource);  // an empty group
}

TEST_F(SoundEngineTest, PlaysNothingFromEmptyOrUnknownBuffersOrWhileDisabled) {
    // Bad buffers answer kAuSoundMuted, not kAuSoundNoSource: slot 5 lies in the table but is
    // empty, while -1 and 500 lie outside it.
    EXPECT_EQ(engine->playSound(5, 0, 1, 0, 1, false), kAuSoundMuted);
    EXPECT_EQ(engine->playSound(-1, 0, 1, 0, 1, false), kAuSoundMuted);
    EXPECT_EQ(engine->playSound(500, 0, 1, 0, 1, false), kAuSoundMuted);
    uint32_t playing = engine->playSound(0, 0, 1, 0, 1, true);
    // Disabling stops sounds already playing, and plays answer kAuSoundMuted until the engine is
    // enabled again.
    engine->setEnabled(false);
    EXPECT_EQ(sourceState(playing), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundMuted);
    engine->setEnabled(true);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundMuted);
}

TEST_F(SoundEngineTest, BufferTableGrowsInStepsOfSixteenAndRecordsSizes) {
    std::vector<uint8_t> samples(100, 0);
    // Id 64, the first past the 64 slots, grows the table by 16 to 80, and id 81 then grows it to
    // 96.
    ASSERT_TRUE(engine->loadBufferFromData(64, samples.data(), kAuFormatMono8, 100, 8000));
    EXPECT_EQ(engine->bufferTotal(), 80);
    ASSERT_TRUE(engine->loadBufferFromData(81, samples.data(), kAuFormatStereo8, 100, 8000));
    EXPECT_EQ(engine->bufferTotal(), 96);
    // kMaxBuffers is past the last allowed id and -1 is before the first; both loads fail and
    // leave the table as it was.
    EXPECT_FALSE(engine->loadBufferFromData(AuSoundEngine::kMaxBuffers, samples.data(), kAuFormatMono8, 100, 8000));
    EXPECT_EQ(engine->bufferTotal(), 96);
    EXPECT_FALSE(engine->loadBufferFromData(-1, samples.data(), kAuFormatMono8, 100, 8000));

    // Duration is bytes / bytes per frame / rate: 88200 / 2 / 44100 = 1 s, and for stereo 8-bit
    // 100 / 2 / 8000 = 0.00625 s.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 1.0f);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(81), 100 * 0.5f / 8000);
    // Slot 70 exists but is empty and 99 lies past the table; both answer -1.
    EXPECT_EQ(engine->bufferDurationInSeconds(70), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(64), 100);
    EXPECT_EQ(engine->bufferFrequencyInHertz(64), 8000);
    EXPECT_EQ(engine->bufferSizeInBytes(99), -1);

    // No samples marks the record failed; the next load empties it first.
    EXPECT_FALSE(engine->loadBufferFromData(64, nullptr, kAuFormatMono8, 100, 8000));
    EXPECT_FALSE(engine->validateBufferId(64));
    EXPECT_TRUE(engine->loadBufferFromData(64, samples.data(), kAuFormatMono8, 100, 8000));

    // Unloading stops the sources playing that buffer.
    uint32_t id = engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(sourceState(id), AL_STOPPED);
    EXPECT_FALSE(engine->validateBufferId(0));
    // An id outside the table cannot be unloaded.
    EXPECT_FALSE(engine->unloadBuffer(1000));
}

TEST_F(SoundEngineTest, MutingKeepsTheMasterGainForLater) {
    // While muted, the listener gain is 0, yet masterGain keeps reporting the stored value.
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    float listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMasterGain(0.8f);  // only changes what unmuting restores
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMute(false);
    // Unmuting applies the gain that was set during the mute.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
}

TEST_F(SoundEngineTest, HeldSourcesLeaveTheRotationUntilReleased) {
    // Asks for a source of its own for buffer 0 in group 0, retained before the pool drains.
    AuSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    drainPool();
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FALSE(held->looping());
    // The duration comes from buffer 0, one second.
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 1.0f);
    held->setPitch(0.5f);
    held->setPan(0.3f);
    EXPECT_FLOAT_EQ(held->pitch(), 0.5f);
    EXPECT_FLOAT_EQ(held->pan(), 0.3f);
    EXPECT_TRUE(held->play());
    EXPECT_TRUE(held->isPlaying());
    std::set<uint32_t> others;
    // 62 plays go round the rotation twice yet reach only 31 sources, never the held one, whose
    // play carries on.
    for (int i = 0; i < 62; ++i) others.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(others.size(), 31u);
    EXPECT_EQ(others.count(held->sourceId()), 0u);
    EXPECT_TRUE(held->isPlaying());

    held->setGain(0.6f);
    held->setMute(true);
    float gain = -1;
    // Mute writes 0 to the OpenAL gain but keeps 0.6 for gain() and for unmuting.
    alGetSourcef(held->sourceId(), AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_FLOAT_EQ(held->gain(), 0.6f);
    held->setMute(false);
    EXPECT_FLOAT_EQ(held->gain(), 0.6f);
    // A disabled source stops playing and refuses to play again.
    held->setEnabled(false);
    EXPECT_FALSE(held->isPlaying());
    EXPECT_FALSE(held->play());

    uint32_t heldName = held->sourceId();
    // Releasing the held source returns it to the rotation, as the next 32 plays show.
    held->release();
    others.clear();
    for (int i = 0; i < 32; ++i) others.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(others.count(heldName), 1u);
    EXPECT_EQ(engine->soundSourceForSound(42, 0), nullptr);  // nothing loaded there
}

// Source and buffer names count from 1 in every context, so an engine that
// tears down through whichever context is current deletes another engine's.
TEST_F(SoundEngineTest, GoingAwayLeavesAnotherEnginesContextCurrentAndWhole) {
    // Both engines hand out equal source names, each in its own context.
    AuSoundEngine* other = AuSoundEngine::create();  // its context is now current
    other->retain();
    drainPool();
    ASSERT_TRUE(other->functioning());
    std::vector<uint8_t> blip(1764, 0);
    ASSERT_TRUE(other->loadBufferFromData(0, blip.data(), kAuFormatMono16, 1764, 44100));
    ASSERT_EQ(alcGetCurrentContext(), other->openALContext());
    ASSERT_EQ(other->sourceName(0), engine->sourceName(0));

    // Releasing the first engine must leave the second's context current and its sources intact
    // and playable.
    engine->release();
    engine = nullptr;
    EXPECT_EQ(alcGetCurrentContext(), other->openALContext());
    EXPECT_TRUE(alIsSource(other->sourceName(0)));
    const uint32_t played = other->playSound(0, 0, 1, 0, 1, false);
    EXPECT_NE(played, kAuSoundNoSource);
    EXPECT_EQ(sourceState(played), AL_PLAYING);

    // The last engine leaves no context current.
    other->release();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST_F(SoundEngineTest, BufferManagerLoadsEachFileOnceAndReusesFreedIds) {
    // The manager loads into the fixture's engine; it is retained before the pool drains and
    // released at the end.
    AuBufferManager* buffers = AuBufferManager::createWithEngine(engine);
    buffers->retain();
    drainPool();
    testing::ScratchDir dir;
    std::string missing = dir.path("missing.wav");
    // A missing file gives -1 even when a load is asked for.
    EXPECT_EQ(buffers->bufferForFile(missing, true), -1);
    std::string tone = audioData("tone.WAV");
    // With false the manager only looks the file up, so a file not yet loaded gives -1.
    EXPECT_EQ(buffers->bufferForFile(tone, false), -1);
    int id = buffers->bufferForFile(tone, true);
    EXPECT_EQ(id, 0);  // the id the missing file gave back
    EXPECT_EQ(buffers->bufferForFile(tone, true), id);
    // The MP3 decodes to 16-bit samples at 22050 Hz, so its byte size is even.
    int mp3 = buffers->bufferForFile(audioData("tone.mp3"), true);
    EXPECT_EQ(mp3, 1);
    EXPECT_EQ(engine->bufferSizeInBytes(mp3) % 2, 0);
    EXPECT_EQ(engine->bufferFrequencyInHertz(mp3), 22050);

    // Releasing the file unloads its buffer, so a lookup then finds nothing.
    buffers->releaseBufferForFile(tone);
    EXPECT_FALSE(engine->validateBufferId(id));
    EXPECT_EQ(buffers->bufferForFile(tone, false), -1);
    EXPECT_EQ(buffers->bufferForFile(tone, true), id);  // loaded again into the freed id
    EXPECT_TRUE(engine->validateBufferId(id));
    buffers->release();
}

TEST_F(SoundEngineTest, LoadsBuffersOnAThreadOfItsOwnWhilePlaysGoOn) {
    std::mutex mutex;
    bool complete = false;
    // The flag is shared with the notification callback, so both sides touch it only under the
    // mutex.
    AuNotificationCenter::instance().addObserver(kAuN_AsynchLoadComplete, this, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        complete = true;
    });
    // Id 11 names a file that does not exist, so its slot stays invalid while the others load.
    std::vector<AuBufferLoadRequest*> requests = {AuBufferLoadRequest::create(10, audioData("tone.WAV")),
                                                  AuBufferLoadRequest::create(11, audioData("nothing.wav")),
                                                  AuBufferLoadRequest::create(70, audioData("stereo.mp3"))};
    // Each of these grows the buffer table while the main thread plays.
    for (int id = 96; id < 96 + 16 * 24; id += 16) requests.push_back(AuBufferLoadRequest::create(id, audioData("tone.WAV")));
    // All 27 requests go to the loader in one call, and the loop below keeps playing and querying
    // buffer 70 while it works.
    engine->loadBuffersAsynchronously(requests);
    drainPool();
    // Gives up only after two minutes, which only a busy machine nears.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Only the check of the flag and deadline holds the lock; the play and the query run outside
    // it.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (complete || std::chrono::steady_clock::now() > until) break;
        }
        engine->playSound(0, 0, 1, 0, 1, false);
        engine->validateBufferId(70);
    }
    ASSERT_TRUE(complete);
    // Progress reaches 1 once every request is done, the failed one included.
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(10));
    EXPECT_FALSE(engine->validateBufferId(11));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_TRUE(engine->validateBufferId(96 + 16 * 23));
    // The last id, 96 + 16 * 23 = 464, grows the table to 480, which is 96 + 16 * 24.
    EXPECT_EQ(engine->bufferTotal(), 96 + 16 * 24);
}

TEST(SoundEngineWithoutDevice, RunsSilentlyWithOneLogLine) {
    // Naming a device that does not exist leaves create with no device to open.
    AuSoundEngine::setOutputDeviceName("no such output device");
    LogCapture logs;
    AuSoundEngine* engine = AuSoundEngine::create();
    engine->retain();
    drainPool();
    AuSoundEngine::setOutputDeviceName("");
    // Creating the engine logs once, and every call below must stay silent and return its failing
    // value.
    EXPECT_EQ(logs.count(), 1u);
    EXPECT_FALSE(engine->functioning());
    std::vector<uint8_t> samples(100, 0);
    EXPECT_FALSE(engine->loadBufferFromData(0, samples.data(), kAuFormatMono8, 100, 8000));
    EXPECT_FALSE(engine->loadBuffer(0, audioData("tone.WAV")));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kAuSoundMuted);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->stopSound(1);
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    engine->stopAllSounds();
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    engine->setMute(false);
    engine->setEnabled(false);
    EXPECT_FALSE(engine->unloadBuffer(0));
    EXPECT_EQ(logs.count(), 1u);
    engine->release();
}

}  // namespace
}  // namespace tessel::test
