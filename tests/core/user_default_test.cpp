/*
 * Tests the UserDefault singleton against scratch directories named by XDG_DATA_HOME and
 * XDG_CACHE_HOME. Setters write straight through to a plist database under data/flood, which a
 * fresh UserDefaultsStore or a recreated singleton reads back. A legacy XML file under cache/flood
 * is migrated lazily: a lookup moves its element into the database and out of the file, and a
 * setter drops the element for its key. An unreadable legacy file is logged once and renamed with
 * a .damaged suffix. The fixture swaps the environment and log forwarder in SetUp and restores
 * them in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/user_default.h"
#include "tessel/platform/linux/user_defaults_store.h"

namespace tessel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// A function-local static gives captureLog, a plain function pointer with no context, a list it
// can append to.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
void captureLog(const char* line) { logLines().push_back(line); }

// Points the per-user directories at a scratch directory for one test.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        saveEnv("XDG_DATA_HOME", 0);
        // Slots 0 and 1 tie each variable to its saved copy in _had and _old.
        saveEnv("XDG_CACHE_HOME", 1);
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", dir.path("cache").c_str(), 1);
        // Both singletons are destroyed before first use so that none built under an earlier
        // test's paths carries over.
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        logLines().clear();
        setLogForwarder(&captureLog);
    }
    void TearDown() override {
        setLogForwarder(nullptr);
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        restoreEnv("XDG_DATA_HOME", 0);
        restoreEnv("XDG_CACHE_HOME", 1);
    }

    void writeLegacy(const std::string& body) { dir.write("cache/flood/UserDefault.xml", body); }
    std::string legacy() const { return ScratchDir::read(dir.path("cache/flood/UserDefault.xml")); }
    bool legacyExists() const { return fs::exists(dir.path("cache/flood/UserDefault.xml")); }
    // A fresh look at the database file, as the next run would see it.
    UserDefaultsStore reopenStore() const { return UserDefaultsStore(dir.path("data/flood/UserDefaults.plist")); }
    // Returns true when any captured line contains text as a substring.
    bool logged(const std::string& text) const {
        for (const std::string& line : logLines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    ScratchDir dir;
    UserDefault* ud() { return UserDefault::getInstance(); }

private:
    void saveEnv(const char* name, int slot) {
        const char* v = std::getenv(name);
        // Whether the variable existed is kept apart from its text, so a variable that was unset
        // is unset again rather than set to empty.
        _had[slot] = v != nullptr;
        _old[slot] = v ? v : "";
    }
    void restoreEnv(const char* name, int slot) {
        if (_had[slot]) ::setenv(name, _old[slot].c_str(), 1);
        else ::unsetenv(name);
    }
    bool _had[2] = {};
    std::string _old[2];
};

TEST_F(UserDefaultTest, MissingKeysAnswerTheDefault) {
    EXPECT_EQ(ud()->getIntegerForKey("never"), 0);
    EXPECT_FALSE(ud()->getBoolForKey("never"));
    EXPECT_TRUE(ud()->getBoolForKey("never", true));
    EXPECT_EQ(ud()->getFloatForKey("never", 1.5f), 1.5f);
    EXPECT_EQ(ud()->getDoubleForKey("never", 2.5), 2.5);
    EXPECT_EQ(ud()->getStringForKey("never", "dflt"), "dflt");
    Data fallback;
    fallback.copy(reinterpret_cast<const unsigned char*>("xy"), 2);
    // The fallback comes back whole, size 2, when the key is missing.
    EXPECT_EQ(ud()->getDataForKey("never", fallback).getSize(), 2);
    EXPECT_EQ(UserDefault::getSharedInstance(), ud());
}

TEST_F(UserDefaultTest, ValuesPersistWithoutFlush) {
    ud()->setBoolForKey("user_data_first_used", false);
    ud()->setIntegerForKey("user_data_coin", 12);
    ud()->setFloatForKey("f", 0.25f);
    ud()->setDoubleForKey("d", 0.1);
    ud()->setStringForKey("s", "text");
    Data blob;
    blob.copy(reinterpret_cast<const unsigned char*>("\0\1\2"), 3);
    ud()->setDataForKey("blob", blob);
    ud()->setDataForKey("empty", Data());

    // Another process starting now finds all of it on the disk.
    const UserDefaultsStore onDisk = reopenStore();
    EXPECT_EQ(onDisk.boolForKey("user_data_first_used"), false);
    EXPECT_EQ(onDisk.intForKey("user_data_coin"), 12);

    // A new instance answers the reads below, so they show what was written to disk.
    UserDefault::destroyInstance();
    EXPECT_FALSE(ud()->getBoolForKey("user_data_first_used", true));
    EXPECT_EQ(ud()->getIntegerForKey("user_data_coin"), 12);
    EXPECT_EQ(ud()->getFloatForKey("f", 0), 0.25f);
    EXPECT_EQ(ud()->getDoubleForKey("d", 0), 0.1);
    EXPECT_EQ(ud()->getStringForKey("s", ""), "text");
    const Data back = ud()->getDataForKey("blob", Data());
    ASSERT_EQ(back.getSize(), 3);
    EXPECT_EQ(std::memcmp(back.getBytes(), "\0\1\2", 3), 0);
    Data fallback;
    fallback.copy(reinterpret_cast<const unsigned char*>("x"), 1);
    EXPECT_TRUE(ud()->getDataForKey("empty", fallback).isNull());  // stored empty, not absent
}

TEST_F(UserDefaultTest, NullKeyReadsTheDefaultAndWritesNothing) {
    // A null key is ignored on write and answers the default on read, and the database file is
    // never even created.
    ud()->setIntegerForKey(nullptr, 5);
    EXPECT_EQ(ud()->getIntegerForKey(nullptr, 7), 7);
    EXPECT_EQ(ud()->getStringForKey(nullptr, "d"), "d");
    EXPECT_FALSE(fs::exists(dir.path("data/flood/UserDefaults.plist")));
}

TEST_F(UserDefaultTest, LegacyValueMigratesKeyByKeyAndTheEmptiedFileIsDeleted) {
    writeLegacy("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><k>42</k><other>x</other></userDefaultRoot>");
    // The first lookup of k takes 42 from the XML, removes the k element and stores the value in
    // the database, leaving other in place.
    EXPECT_EQ(ud()->getIntegerForKey("k", 0), 42);
    EXPECT_EQ(legacy().find("<k>"), std::string::npos);
    EXPECT_NE(legacy().find("<other>x</other>"), std::string::npos);
    EXPECT_EQ(reopenStore().intForKey("k"), 42);
    EXPECT_EQ(ud()->getIntegerForKey("k", 0), 42);  // now from the database

    EXPECT_EQ(ud()->getStringForKey("other", ""), "x");
    EXPECT_TRUE(legacyExists());  // a root without elements is left ...
    ud()->getIntegerForKey("anything", 0);
    EXPECT_FALSE(legacyExists());  // ... until the next lookup deletes it
}

TEST_F(UserDefaultTest, LegacyTextConversions) {
    writeLegacy(
        "<r><b1>true</b1><b2>TRUE</b2><i>12abc</i><f>1.5</f><d>-2.25e1</d><s> a &amp; b </s>"
        "<data>AAEC</data><bad>@</bad><none></none></r>");
    EXPECT_TRUE(ud()->getBoolForKey("b1", false));
    EXPECT_FALSE(ud()->getBoolForKey("b2", true));  // only "true" is true
    // Text is parsed by its leading number, so "12abc" gives 12.
    EXPECT_EQ(ud()->getIntegerForKey("i", 0), 12);
    EXPECT_EQ(ud()->getFloatForKey("f", 0), 1.5f);
    EXPECT_EQ(ud()->getDoubleForKey("d", 0), -22.5);
    // Entities are decoded and the surrounding blanks are kept.
    EXPECT_EQ(ud()->getStringForKey("s", ""), " a & b ");
    // The element's text decodes to three bytes, the last equal to 2.
    const Data data = ud()->getDataForKey("data", Data());
    ASSERT_EQ(data.getSize(), 3);
    EXPECT_EQ(data.getBytes()[2], 2);

    // Text that decodes to nothing stays in the file; the default answers.
    EXPECT_TRUE(ud()->getDataForKey("bad", Data()).isNull());
    EXPECT_NE(legacy().find("<bad>"), std::string::npos);
    // An element without text is dropped and the database answers.
    EXPECT_EQ(ud()->getIntegerForKey("none", 9), 9);
    EXPECT_EQ(legacy().find("<none"), std::string::npos);
}

TEST_F(UserDefaultTest, LegacyElementStaysWhileTheDatabaseCannotBeWritten) {
    writeLegacy("<r><k>42</k></r>");
    // A plain file at data/flood stops the database directory from being made, so the write fails
    // and the legacy element is kept while the lookup still answers 42 from the XML.
    dir.write("data/flood", "a file where the data directory should be");
    EXPECT_EQ(ud()->getIntegerForKey("k", 0), 42);
    EXPECT_NE(legacy().find("<k>42</k>"), std::string::npos);

    // With the blocking file gone, a fresh instance migrates k on its next lookup.
    std::filesystem::remove(dir.path("data/flood"));
    UserDefault::destroyInstance();
    EXPECT_EQ(ud()->getIntegerForKey("k", 0), 42);
    EXPECT_EQ(legacy().find("<k>"), std::string::npos);
    EXPECT_EQ(reopenStore().intForKey("k"), 42);
}

TEST_F(UserDefaultTest, SetterDropsTheLegacyElement) {
    writeLegacy("<r><coin>3</coin><keep>1</keep></r>");
    ud()->setIntegerForKey("coin", 8);
    // The element for the key that was set leaves the file.
    EXPECT_EQ(legacy().find("coin"), std::string::npos);
    EXPECT_EQ(ud()->getIntegerForKey("coin", 0), 8);
}

TEST_F(UserDefaultTest, UnreadableLegacyFileIsSetAsideAfterOneLoggedRead) {
    const struct {
        const char* body;
        const char* message;
        const char* key;
    } cases[] = {{"", "can not read xml file", "k"}, {"<<< not xml", "read root node error", "other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        UserDefault::destroyInstance();
        // A .damaged copy left by the previous case is removed, so the check below sees only this
        // case's file.
        fs::remove(dir.path("cache/flood/UserDefault.xml.damaged"));
        logLines().clear();
        writeLegacy(c.body);
        // The first read fails, logs and answers the default; the set and the second read then
        // work through the database.
        EXPECT_EQ(ud()->getIntegerForKey(c.key, 1), 1);
        ud()->setIntegerForKey(c.key, 5);
        EXPECT_EQ(ud()->getIntegerForKey(c.key, 1), 5);
        size_t lines = 0;
        for (const std::string& line : logLines()) lines += line.find(c.message) != std::string::npos;
        // The message appears only once even after two reads, because the file was set aside after
        // the first.
        EXPECT_EQ(lines, 1u);
        // Kept as it was, beside its old place, for inspection.
        EXPECT_FALSE(legacyExists());
        EXPECT_EQ(ScratchDir::read(dir.path("cache/flood/UserDefault.xml.damaged")), c.body);
    }
}

}  // namespace
}  // namespace tessel
