// The game's events, play state, player data and game data.
#include "data_util.h"
#include "game_event.h"
#include "game_state.h"
#include "sound_manager.h"
#include "user_data_util.h"

#include "support/headless_director.h"
#include "support/scratch_dir.h"
#include "tessel/content/tmx_layer.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/user_defaults_store.h"

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tessel::testing::ScratchDir;

// A function-local static, so the vector exists before the first forwarded line and lasts across
// tests; SetUp clears it and captureLog fills it.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
// Installed as the log forwarder in SetUp; every forwarded line is kept so that logged and
// linesAbout can search it.
void captureLog(const char* line) { logLines().push_back(line); }

// A headless director, player data in a scratch directory, and the game's
// singletons fresh for every test.
class GameModelTest : public tessel::test::HeadlessDirectorTest {
protected:
    // The base director comes up first. The data home then points at the scratch folder before the
    // store singleton is dropped, so its next instance is created with the scratch environment in
    // place.
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // Keeps both the value and whether it was set, because an unset variable and an empty one
        // differ; TearDown restores whichever it was.
        const char* old = std::getenv("XDG_DATA_HOME");
        _oldDataHome = old ? old : "";
        _hadDataHome = old != nullptr;
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        tessel::UserDefault::destroyInstance();
        // The old test's lines are cleared before the forwarder starts collecting, so each test
        // sees only its own log.
        logLines().clear();
        tessel::setLogForwarder(&captureLog);
    }
    // Undoes SetUp in reverse order. The forwarder is removed first, the game singletons are
    // dropped so the next test rebuilds them, and the store goes before the environment is
    // restored.
    void TearDown() override {
        tessel::setLogForwarder(nullptr);
        DataUtil::destroyInstance();
        GameState::destroyInstance();
        GameSettings::destroyInstance();
        SoundManager::destroyInstance();
        tessel::UserDefault::destroyInstance();
        if (_hadDataHome) ::setenv("XDG_DATA_HOME", _oldDataHome.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        HeadlessDirectorTest::TearDown();
    }
    // Data files in a scratch resource folder searched first.
    void useData(const std::string& levels, const std::string& params) {
        // Only writes the files and sets the search path; call it before the test's first
        // DataUtil::getInstance, as every test here does.
        dir.write("res/Data/Level.json", levels);
        dir.write("res/Data/Param.json", params);
        tessel::FileUtils::getInstance()->setSearchPaths({dir.path("res/")});
    }
    // True when any captured line contains the text anywhere, not only when a line equals it.
    bool logged(const std::string& text) const {
        for (const auto& line : logLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    ScratchDir dir;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
};

// Indexes 11 and -1 are outside the event table, so they give no name and no listener. Dispatching
// PAUSE or the unknown 42 must not reach a RESTART listener, and once the listener is removed
// nothing reaches it.
TEST_F(GameModelTest, EventsUseTheirExactNamesAndOnlyValidIndexes) {
    EXPECT_STREQ(GameEvent::name(GameEvent::START), "EVENT_GAME_START");
    EXPECT_STREQ(GameEvent::name(GameEvent::COIN), "EVENT_GAME_coin");
    EXPECT_STREQ(GameEvent::name(GameEvent::LEVEL_NEXT), "EVENT_LEVEL_NEXT");
    EXPECT_EQ(GameEvent::name(11), nullptr);
    EXPECT_EQ(GameEvent::name(-1), nullptr);
    EXPECT_EQ(addGameEventListener(11, [](tessel::EventCustom*) {}), nullptr);

    std::vector<std::string> heard;
    auto* listener = addGameEventListener(GameEvent::RESTART, [&](tessel::EventCustom* e) {
        heard.push_back(e->getEventName());
        EXPECT_EQ(e->getUserData(), nullptr);
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getFixedPriority(), kGameEventPriority);
    dispatchGameEvent(GameEvent::RESTART);
    EXPECT_EQ(heard, std::vector<std::string>{"EVENT_GAME_RESTART"}) << "handlers run before dispatch returns";
    dispatchGameEvent(GameEvent::PAUSE);
    dispatchGameEvent(42);
    EXPECT_EQ(heard.size(), 1u);
    removeGameEventListener(listener);
    dispatchGameEvent(GameEvent::RESTART);
    EXPECT_EQ(heard.size(), 1u);
}

// 1080x1920 has the same 16:9 shape as 750x1334 yet is not tall, so the rule cannot be the aspect
// ratio alone.
TEST_F(GameModelTest, TallPhoneScreensByFrameSize) {
    const struct {
        float w, h;
        bool tall;
    } cases[] = {{640, 960, false},  {640, 1136, true},   {750, 1334, true},  {1242, 2208, true},
                 {768, 1024, false}, {1536, 2048, false}, {1080, 1920, false}};
    for (const auto& c : cases) {
        view()->setFrameSize(c.w, c.h);
        EXPECT_EQ(isTallPhoneScreen(), c.tall) << c.w << "x" << c.h;
    }
}

// The key is area then order joined by an underscore, so level 3-2 is "3_2" and the unset "2_3"
// reads 0.
TEST_F(GameModelTest, BestResultsNeverGoDownAndKeysNameAreaThenOrder) {
    UserDataUtil::setLevelResult(3, 2, 1);
    EXPECT_EQ(tessel::UserDefault::getInstance()->getIntegerForKey("3_2"), 1);
    UserDataUtil::setLevelResult(3, 2, 2);
    EXPECT_EQ(UserDataUtil::getLevelResult(3, 2), 2);
    UserDataUtil::setLevelResult(3, 2, 1);
    EXPECT_EQ(UserDataUtil::getLevelResult(3, 2), 2) << "a pass after a perfect keeps the perfect";
    EXPECT_EQ(UserDataUtil::getLevelResult(2, 3), 0);

    EXPECT_FALSE(UserDataUtil::isTipsUnlocked(3, 2));
    UserDataUtil::setTipsUnlocked(3, 2, true);
    EXPECT_TRUE(tessel::UserDefault::getInstance()->getBoolForKey("tips_3_2"));
    // On a fresh store the first-use flag is still set and sound defaults to on.
    EXPECT_TRUE(UserDataUtil::isFirstUsed());
    EXPECT_TRUE(UserDataUtil::isSoundOn());
}

// hint_initial of 3 is what the first initUserData grants. Once that call has cleared the
// first-use flag, a second call grants nothing.
TEST_F(GameModelTest, FirstStartGrantsTheStartingCoinsOnce) {
    useData(R"({"Level": []})",
            R"({"Param": [{"id": 1, "hint_initial": 3, "hint_cost": 1, "class_nums": 9, "class_open": 5}]})");
    GameSettings::getInstance()->initUserData();
    EXPECT_EQ(UserDataUtil::getCoin(), 3);
    EXPECT_FALSE(UserDataUtil::isFirstUsed());
    UserDataUtil::setCoin(0);
    GameSettings::getInstance()->initUserData();
    EXPECT_EQ(UserDataUtil::getCoin(), 0) << "a later start leaves spent coins spent";

    int coinEvents = 0;
    auto* listener = addGameEventListener(GameEvent::COIN, [&](tessel::EventCustom*) { ++coinEvents; });
    // addCoin adds one to the stored count and sends exactly one COIN event.
    GameState::getInstance()->addCoin();
    EXPECT_EQ(UserDataUtil::getCoin(), 1);
    EXPECT_EQ(coinEvents, 1);
    removeGameEventListener(listener);
}

// A stored -3 reads as 0 and leaves the other keys alone. The following addCoin gives 1, not -2,
// because it starts from the count as read.
TEST_F(GameModelTest, ADamagedNegativeCoinCountReadsAsNoCoinsAndKeepsTheRest) {
    tessel::UserDefault* store = tessel::UserDefault::getInstance();
    store->setIntegerForKey("user_data_coin", -3);
    UserDataUtil::setLevelResult(1, 2, 2);
    UserDataUtil::setTipsUnlocked(1, 2, true);
    EXPECT_EQ(UserDataUtil::getCoin(), 0);
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 2), 2);
    EXPECT_TRUE(UserDataUtil::isTipsUnlocked(1, 2));
    // A coin earned then counts from nothing.
    GameState::getInstance()->addCoin();
    EXPECT_EQ(UserDataUtil::getCoin(), 1);
}

// Values the game never writes, in a store that reads back whole (its
// checksum holds): each reads as not played, says so in one line, and the
// level takes a result again.
TEST_F(GameModelTest, StoredResultsOutOfRangeReadAsNotPlayed) {
    // The first three values are stored as integers and the last three as doubles; none of them is
    // a result the game writes.
    const struct {
        bool real;
        double value;
    } cases[] = {{false, 99}, {false, 2147483647}, {false, -1}, {true, 1e300}, {true, std::nan("")}, {true, 1.5}};
    for (const auto& c : cases) {
        tessel::UserDefault* store = tessel::UserDefault::getInstance();
        if (c.real) store->setDoubleForKey("1_4", c.value);
        else store->setIntegerForKey("1_4", static_cast<int>(c.value));
        store->setIntegerForKey("1_5", 2);
        tessel::UserDefault::destroyInstance();  // written, read back at the next use
        logLines().clear();
        // It is read twice but must be logged once, so the second read of the same bad value stays
        // silent.
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 0) << c.value;
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 0) << c.value;
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 5), 2) << c.value;
        int lines = 0;
        for (const auto& line : logLines()) lines += line.find("level 1-4") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1) << c.value;
        // A result of 1 is accepted here, because the bad value now reads as 0 and results only
        // ever rise from what is read.
        UserDataUtil::setLevelResult(1, 4, 1);
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 1) << c.value;
    }
}

// Replaces the player data with a store file holding these values exactly
// as written (a property-list fragment per key), with a valid checksum, so
// that values no setter of the game writes can be stored.
void writeStoreFile(const std::vector<std::pair<std::string, std::string>>& values) {
    // The live store is dropped before the file is replaced, so the next getInstance reads this
    // file instead of values held in memory.
    tessel::UserDefault::destroyInstance();
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& v : values) body += "<key>" + v.first + "</key>\n" + v.second + "\n";
    body += "</dict>\n</plist>\n";
    // The CRC covers only the body, seeded by zlib's crc32 with a null buffer, and the comment
    // line holding it is appended after the closing tag.
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                              static_cast<uInt>(body.size()));
    char line[32];
    // "<!-- crc32 " plus 8 hex digits plus " -->\n" is 24 characters, which fits the 32-byte
    // buffer with its terminator.
    std::snprintf(line, sizeof line, "<!-- crc32 %08lx -->\n", crc);
    const std::string path = tessel::UserDefaultsStore::defaultFilePath();
    // The data folder does not exist yet in a fresh scratch directory.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the bytes on disk the same as the bytes the CRC was computed over.
    std::ofstream(path, std::ios::binary) << body << line;
}

// Counts matching lines rather than testing for one, so a repeated log line fails the checks that
// want exactly one.
int linesAbout(const std::string& text) {
    int lines = 0;
    for (const auto& line : logLines()) lines += line.find(text) != std::string::npos ? 1 : 0;
    return lines;
}

// Only the integers 0, 1 and 2 the game writes are results. Anything else
// stored under a level's key (texts that merely start like a number, other
// kinds, integers beyond 32 bits whose low half looks like a result) reads
// as not played, with one line that shows the value as stored.
TEST_F(GameModelTest, OnlyStoredIntegersZeroToTwoAreResults) {
    // The strings include near-numbers that a lenient parser would take as results. 4294967298 is
    // 2^32 + 2, so its low 32 bits read 2.
    for (const char* stored : {"<string>2abc</string>", "<string>+2</string>", "<string> 1</string>",
                               "<string>1e0</string>", "<string>0x2</string>", "<string>2</string>",
                               "<string></string>", "<true/>", "<false/>", "<real>1</real>", "<real>1.5</real>",
                               "<integer>3</integer>", "<integer>-1</integer>", "<integer>4294967298</integer>",
                               "<data>AQ==</data>"}) {
        SCOPED_TRACE(stored);
        writeStoreFile({{"1_4", stored}, {"1_5", "<integer>2</integer>"}});
        logLines().clear();
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 0);
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 0);
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 5), 2);
        EXPECT_EQ(linesAbout("level 1-4"), 1);
        // A data value is expected to be shown by its length rather than its content.
        const std::string shown = std::string(stored) == "<data>AQ==</data>" ? "<data> of 1 bytes" : stored;
        EXPECT_EQ(linesAbout("stored result " + shown + " of level 1-4"), 1);
        // The valid neighbour 1-5 must produce no line at all.
        EXPECT_EQ(linesAbout("level 1-5"), 0);
        UserDataUtil::setLevelResult(1, 4, 1);
        EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 1);
    }
    // What the game itself wrote reads as before, without a word.
    writeStoreFile({{"1_1", "<integer>0</integer>"}, {"1_2", "<integer>1</integer>"}, {"1_3", "<integer>2</integer>"}});
    logLines().clear();
    // Orders 1, 2 and 3 hold 0, 1 and 2, so each reads back as order - 1.
    for (int order = 1; order <= 3; ++order) EXPECT_EQ(UserDataUtil::getLevelResult(1, order), order - 1);
    // A missing key reads 0 and, unlike a bad value, is not logged.
    EXPECT_EQ(UserDataUtil::getLevelResult(1, 4), 0);
    EXPECT_TRUE(logLines().empty());
}

// A coin count outside what a count holds is clamped, once with a line that
// shows what was stored; counts inside it read as before, silently.
TEST_F(GameModelTest, CoinCountsOutOfRangeAreClampedWithOneLine) {
    // Clamping is not truncation. 4294967301 is 2^32 + 5, and -4294967291 is -2^32 + 5, yet they
    // give INT_MAX and 0 rather than 5. 2.75 silently becomes 2, and a numeric string is accepted
    // for coins though not for results.
    const struct {
        const char* stored;
        int coins;
        bool logs;
    } cases[] = {
        {"<integer>-3</integer>", 0, true},           {"<integer>4294967301</integer>", INT_MAX, true},
        {"<integer>-4294967291</integer>", 0, true},  {"<real>1e+12</real>", INT_MAX, true},
        {"<real>-0.5</real>", 0, true},               {"<string>-7</string>", 0, true},
        {"<string>99999999999</string>", INT_MAX, true},
        {"<integer>5</integer>", 5, false},           {"<integer>2147483647</integer>", INT_MAX, false},
        {"<integer>0</integer>", 0, false},           {"<string>5</string>", 5, false},
        {"<real>2.75</real>", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeStoreFile({{"user_data_coin", c.stored}});
        logLines().clear();
        EXPECT_EQ(UserDataUtil::getCoin(), c.coins);
        EXPECT_EQ(UserDataUtil::getCoin(), c.coins);
        // Two reads, at most one line.
        EXPECT_EQ(linesAbout("coin count"), c.logs ? 1 : 0);
        if (c.logs) EXPECT_EQ(linesAbout(std::string("stored coin count ") + c.stored), 1);
    }
}

// The expected ids come out sorted as 2, 3, 5. Id 6 lacks "order", id 7's fileId is 2^32, and the
// string element is ignored. Ids 5 and 3 both claim area 1, order 2.
TEST_F(GameModelTest, LevelTableRules) {
    // Ids out of file order, a duplicate id (the first stays), a string element,
    // an element with a missing member and one beyond 32 bits (both skipped),
    // and two ids sharing an area and order.
    useData(R"({"Level": [
        {"levelId": 5, "area": 1, "order": 2, "fileId": 5},
        "not a level",
        {"levelId": 2, "area": 1, "order": 1, "fileId": 2},
        {"levelId": 5, "area": 9, "order": 9, "fileId": 7},
        {"levelId": 6, "area": 2, "fileId": 6},
        {"levelId": 7, "area": 2, "order": 1, "fileId": 4294967296},
        {"levelId": 3, "area": 1, "order": 2, "fileId": 3}
    ]})",
            R"({"Param": [{"id": 1, "hint_initial": 3, "hint_cost": 1, "class_nums": 9, "class_open": 5},
                          {"id": 2, "hint_initial": 4, "hint_cost": 1, "class_nums": 9, "class_open": 7}]})");
    DataUtil* data = DataUtil::getInstance();
    std::vector<int> ids;
    for (const auto& entry : data->levels()) ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(data->levels().at(5)->getArea(), 1) << "the first record of an id stays";
    ASSERT_NE(data->getLevel(1, 2), nullptr);
    EXPECT_EQ(data->getLevel(1, 2)->getLevelId(), 3) << "the smaller id wins a shared area and order";
    // Both area-2 records were skipped, so area 2 has no level and hasArea(2) is false.
    EXPECT_EQ(data->getLevel(2, 1), nullptr);
    EXPECT_TRUE(data->hasArea(1));
    EXPECT_FALSE(data->hasArea(2));
    EXPECT_TRUE(logged("\"order\" is missing"));
    EXPECT_TRUE(logged("\"fileId\" is missing or not a 32-bit integer"));
    ASSERT_NE(data->getParam(), nullptr);
    EXPECT_EQ(data->getParam()->getClassOpen(), 7) << "the last parameter record is used";
    // The scratch res folder holds no .tmx files.
    EXPECT_EQ(data->getLevel(1, 1)->getTiledMap(), nullptr) << "missing map files leave the record without a map";
}

TEST_F(GameModelTest, BrokenDataFilesLeaveEmptyTables) {
    // The level file is not JSON at all. The parameter file is valid JSON but an array with no
    // "Param" member.
    useData("{ not json", "[1, 2]");
    DataUtil* data = DataUtil::getInstance();
    EXPECT_TRUE(data->levels().empty());
    EXPECT_EQ(data->getParam(), nullptr);
    EXPECT_TRUE(logged("DataUtil::Param parse json error!"));
    GameSettings::getInstance()->initUserData();
    // With no parameter record there is no starting grant, so the first start leaves 0 coins.
    EXPECT_EQ(UserDataUtil::getCoin(), 0);
}

// Needs TESSEL_SOURCE_DIR to reach the shipped res folder. Every area counted by hasArea must have
// all nine orders, each with a map that has a "layer" layer, a step_number_min of at least 1, and
// a picture.
TEST_F(GameModelTest, ShippedLevelsLoadWithMapsAndPictures) {
    const char* src = std::getenv("TESSEL_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const std::string res = std::string(src) + "/res/";
    tessel::FileUtils::getInstance()->setSearchPaths({res, res + "tiled/"});
    DataUtil* data = DataUtil::getInstance();
    ASSERT_GE(data->levels().size(), 54u);
    for (int area = 1; data->hasArea(area); ++area) {
        for (int order = 1; order <= 9; ++order) {
            LevelVo* level = data->getLevel(area, order);
            ASSERT_NE(level, nullptr) << area << "_" << order;
            ASSERT_NE(level->getTiledMap(), nullptr) << level->getLevelId();
            EXPECT_NE(level->getTiledMap()->getLayer("layer"), nullptr);
            EXPECT_GE(level->getTiledMap()->getProperty("step_number_min").asInt(), 1);
            EXPECT_NE(level->getMapSprite(), nullptr);
        }
    }
    ASSERT_NE(data->getParam(), nullptr);
    EXPECT_GT(data->getParam()->getHintInitial(), 0);
}

}  // namespace
