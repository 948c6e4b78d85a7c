/*
 * Exercises UserDefaultsStore, a key-value store kept in a plist file inside a scratch directory.
 * Each test opens one or more stores on the same path, sets values of several kinds, and then
 * checks what later stores, typed reads, log lines and the directory listing show. Log output is
 * caught through a forwarder that SetUp installs and TearDown removes, so a test can look for a
 * message among the lines it caused. Together the tests expect each set to reach the file at once
 * with a backup, and they cover damaged files, stale temporaries and failed writes at open or at
 * synchronize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tessel/core/log.h"
#include "tessel/platform/linux/user_defaults_store.h"

namespace tessel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// A function-local static keeps the captured lines for the whole process; SetUp clears it so each
// test sees only its own lines.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
// Installed as the log forwarder, so every line the store logs is appended to logLines.
void captureLog(const char* line) { logLines().push_back(line); }

class UserDefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        logLines().clear();
        setLogForwarder(&captureLog);
    }
    void TearDown() override { setLogForwarder(nullptr); }

    // Each call opens a new store on the same path, and several may be open at once, as the first
    // test does.
    std::unique_ptr<UserDefaultsStore> open() { return std::make_unique<UserDefaultsStore>(path); }
    // Matches a substring, so a test can name a fragment of a longer message, such as a count
    // inside it.
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    ScratchDir dir;
    // Declared after dir, so dir is constructed first and path can be taken from it; the file lies
    // two directories below the scratch root.
    std::string path = dir.path("sub/dir/UserDefaults.plist");
};

TEST_F(UserDefaultsStoreTest, EverySetIsOnDiskAtOnce) {
    {
        auto store = open();
        EXPECT_EQ(store->objectForKey("coin"), nullptr);
        store->setInteger("coin", 3);
        store->setBool("first", false);
        store->setFloat("f", 0.5f);
        store->setDouble("d", 1.0 / 3.0);
        store->setString("s", "caf\xC3\xA9 <&>");
        const unsigned char bytes[] = {0, 1, 2, 255};
        store->setData("blob", bytes, sizeof bytes);
        // A null pointer with size 0 stores an empty block, which reads back as an empty vector
        // rather than nullopt.
        store->setData("empty", nullptr, 0);
        // No pending changes straight after the sets means each set has already been written.
        EXPECT_FALSE(store->hasPendingChanges());
        // A second store on the same file, while the first is still open,
        // already sees everything.
        auto other = open();
        EXPECT_EQ(other->intForKey("coin"), 3);
        EXPECT_EQ(other->boolForKey("first"), false);
        EXPECT_EQ(other->floatForKey("f"), 0.5f);
        EXPECT_EQ(other->doubleForKey("d"), 1.0 / 3.0);
        EXPECT_EQ(other->stringForKey("s"), "caf\xC3\xA9 <&>");
        EXPECT_EQ(other->dataForKey("blob"), (std::vector<unsigned char>{0, 1, 2, 255}));
        EXPECT_EQ(other->dataForKey("empty"), std::vector<unsigned char>{});
    }
    // Both earlier stores are destroyed by now, so this read comes from the file alone.
    auto again = open();
    EXPECT_EQ(again->intForKey("coin"), 3);
    // No temporary files are left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path("sub/dir"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // Only the file and its .bak remain; any temporary used while writing has been renamed or
    // removed.
    EXPECT_EQ(names, (std::vector<std::string>{"UserDefaults.plist", "UserDefaults.plist.bak"}));
}

// A kill between creating a temporary file and renaming it leaves the file
// behind; the next start removes those of the store and nothing else.
TEST_F(UserDefaultsStoreTest, StartUpRemovesTemporariesLeftByAKilledWrite) {
    // The temporary store is destroyed at the end of the statement, leaving a file that holds coin
    // = 3.
    open()->setInteger("coin", 3);
    // Stale names are the file or its backup followed by ".tmp-" and six letters or digits; the
    // kept ones differ by a seven-letter suffix, a dot in the suffix, another file's name, or no
    // ".tmp-" at all.
    const std::vector<std::string> stale = {"UserDefaults.plist.tmp-a1B2c3", "UserDefaults.plist.bak.tmp-ZZZZZZ"};
    const std::vector<std::string> kept = {"UserDefaults.plist.tmp-toolong", "UserDefaults.plist.tmp-ab.cd1",
                                           "Other.plist.tmp-a1B2c3", "notes.txt"};
    for (const std::string& name : stale) dir.write("sub/dir/" + name, "half a file");
    for (const std::string& name : kept) dir.write("sub/dir/" + name, "not ours");
    auto store = open();
    EXPECT_EQ(store->intForKey("coin"), 3);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.path("sub/dir/" + name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.path("sub/dir/" + name))) << name;
    // The count of 2 matches the two stale names written above.
    EXPECT_TRUE(logged("removed 2 unfinished temporary"));
}

TEST_F(UserDefaultsStoreTest, ConversionsBetweenStoredKinds) {
    auto store = open();
    store->setString("num", "  12abc");
    store->setString("yes", "+0Yes");
    store->setString("word", "abc");
    store->setInteger("int", -5);
    store->setBool("flag", true);
    store->setDouble("real", 2.75);
    const unsigned char b[] = {1};
    store->setData("blob", b, 1);

    // "  12abc" reads as 12 for both int and float: the leading blanks are skipped and the letters
    // after the digits are ignored.
    EXPECT_EQ(store->intForKey("num"), 12);
    EXPECT_EQ(store->floatForKey("num"), 12.0f);
    EXPECT_EQ(store->boolForKey("yes"), true);
    EXPECT_EQ(store->boolForKey("word"), false);
    EXPECT_EQ(store->intForKey("word"), 0);
    EXPECT_EQ(store->stringForKey("int"), "-5");
    // A nonzero integer reads as true, a bool reads back as the string "1", and the real 2.75
    // becomes 2 as an int.
    EXPECT_EQ(store->boolForKey("int"), true);
    EXPECT_EQ(store->stringForKey("flag"), "1");
    EXPECT_EQ(store->intForKey("real"), 2);
    EXPECT_EQ(store->stringForKey("real"), "2.75");
    // A byte block is no number and no string; other kinds are no block.
    EXPECT_EQ(store->intForKey("blob"), std::nullopt);
    EXPECT_EQ(store->boolForKey("blob"), std::nullopt);
    EXPECT_EQ(store->stringForKey("blob"), std::nullopt);
    EXPECT_EQ(store->dataForKey("int"), std::nullopt);
    EXPECT_EQ(store->intForKey("absent"), std::nullopt);
}

// Log lines show a value as stored, whatever a typed read would make of it.
TEST_F(UserDefaultsStoreTest, DescribesValuesAsTheFileWritesThem) {
    auto store = open();
    store->setInteger("int", -5);
    store->setBool("yes", true);
    store->setBool("no", false);
    store->setDouble("real", 2.75);
    // "0x2" and " 1" are shown as strings exactly as stored, whatever a number read would make of
    // them.
    store->setString("hex", "0x2");
    store->setString("blank", " 1");
    // The newline and the byte 0x7f are shown as \x0a and \x7f escapes.
    store->setString("lines", "a\nb\x7f");
    // 100 characters are shown as their first 40 followed by "...".
    store->setString("long", std::string(100, 'x'));
    // A cut that would fall inside a two-byte character falls before it.
    store->setString("accent", std::string(39, 'x') + "\xC3\xA9z");
    const unsigned char bytes[] = {1, 2, 3};
    store->setData("blob", bytes, sizeof bytes);
    const struct {
        const char* key;
        std::string shown;
    } cases[] = {
        {"int", "<integer>-5</integer>"},
        {"yes", "<true/>"},
        {"no", "<false/>"},
        {"real", "<real>2.75</real>"},
        {"hex", "<string>0x2</string>"},
        {"blank", "<string> 1</string>"},
        {"lines", "<string>a\\x0ab\\x7f</string>"},
        {"long", "<string>" + std::string(40, 'x') + "...</string>"},
        {"accent", "<string>" + std::string(39, 'x') + "...</string>"},
        {"blob", "<data> of 3 bytes"},
        {"absent", "nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(store->describeObject(c.key), c.shown) << c.key;
}

TEST_F(UserDefaultsStoreTest, DamagedFileIsReplacedByTheLastGoodOne) {
    {
        auto store = open();
        store->setInteger("coin", 1);
        // After this second set the main file holds 2 and the backup holds 1.
        store->setInteger("coin", 2);  // the file holding 1 becomes the backup
    }
    // The good file is read raw so that each damage below is built from its exact bytes.
    const std::string good = ScratchDir::read(path);
    // Three damages: half the file, an empty file, and the stored 2 changed to 7 with the text
    // still well-formed, which the store must still reject.
    const std::vector<std::string> damages = {
        good.substr(0, good.size() / 2),                        // torn
        "",                                                     // zero length
        std::string(good).replace(good.find("<integer>2"), 10, "<integer>7"),  // bit rot
    };
    for (const std::string& damaged : damages) {
        dir.write("sub/dir/UserDefaults.plist", damaged);
        logLines().clear();
        auto store = open();
        // With the main file unusable, the value comes from the backup, which holds 1.
        EXPECT_EQ(store->intForKey("coin"), 1);
        EXPECT_TRUE(logged("restored the last good copy")) << damaged.size();
        // The good copy is back in place.
        EXPECT_EQ(UserDefaultsStore(path).intForKey("coin"), 1);
        // Setting 2 again puts the main file back at 2 with 1 in the backup, so the next damage
        // starts from the same state.
        store->setInteger("coin", 2);
    }
}

TEST_F(UserDefaultsStoreTest, DamagedFileWithoutBackupIsSetAsideAndTheStoreStartsEmpty) {
    // There is no backup, and even this well-formed plist is treated as damaged, so the store
    // checks more than the XML.
    dir.write("sub/dir/UserDefaults.plist", "<plist><dict><key>coin</key><integer>9</integer></dict></plist>");
    auto store = open();
    EXPECT_EQ(store->objectForKey("coin"), nullptr);
    EXPECT_TRUE(logged("no usable backup"));
    // The damaged file is kept under a ".damaged" suffix rather than deleted.
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    store->setInteger("coin", 4);
    EXPECT_EQ(UserDefaultsStore(path).intForKey("coin"), 4);
}

TEST_F(UserDefaultsStoreTest, FailedWriteIsLoggedAndRetriedAtSynchronize) {
    // A plain file where the directory belongs makes every write to the store's path fail.
    dir.write("sub/dir", "a file where the directory should be");
    auto store = open();
    store->setInteger("coin", 5);
    // The failed write leaves the change pending in memory.
    EXPECT_TRUE(store->hasPendingChanges());
    EXPECT_TRUE(logged("cannot write"));
    EXPECT_EQ(store->intForKey("coin"), 5);  // kept in memory meanwhile
    // synchronize reports false while the write still cannot be made.
    EXPECT_FALSE(store->synchronize());

    // Once the blocking file is gone, the retry can create the directories and write the file.
    fs::remove(dir.path("sub/dir"));
    EXPECT_TRUE(store->synchronize());
    EXPECT_FALSE(store->hasPendingChanges());
    EXPECT_EQ(UserDefaultsStore(path).intForKey("coin"), 5);
}

TEST_F(UserDefaultsStoreTest, SettingTheSameValueAgainDoesNotRewriteTheFile) {
    auto store = open();
    store->setInteger("coin", 1);
    const auto before = fs::last_write_time(path);
    // Backdating the file by an hour makes an unchanged time a clear sign that no write happened,
    // whatever the clock's granularity.
    fs::last_write_time(path, before - std::chrono::hours(1));
    store->setInteger("coin", 1);
    EXPECT_EQ(fs::last_write_time(path), before - std::chrono::hours(1));
    // A bool true differs in kind from the integer 1, so this set rewrites the file.
    store->setBool("coin", true);  // another kind is a change
    EXPECT_NE(fs::last_write_time(path), before - std::chrono::hours(1));
}

}  // namespace
}  // namespace tessel
