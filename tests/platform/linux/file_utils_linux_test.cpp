/*
 * Tests FileUtilsLinux: how names resolve against a resource root, how directories and file names
 * join, where the writable and cache paths come from in the XDG variables, the singleton's
 * lifetime, and how property lists are read and written. Probe exposes protected lookups and runs
 * init() itself; ScopedEnv sets an environment variable for one scope and restores it. The plist
 * tests share a fixture that replaces the singleton with a fresh one rooted at a scratch directory
 * and destroys it afterwards, so no root or search path leaks between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir.h"
#include "tessel/platform/linux/file_utils_linux.h"
#include "tessel/platform/linux/user_directories.h"

namespace tessel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// Opens the platform questions that the base class asks internally.
class Probe : public FileUtilsLinux {
public:
    // init() runs in the constructor, so each probe starts from the default resource root and
    // writable path.
    Probe() { init(); }
    using FileUtilsLinux::getFullPathForDirectoryAndFilename;
    using FileUtilsLinux::isFileExistInternal;
    using FileUtilsLinux::searchFullPathForFilename;
};

class ScopedEnv {
public:
    // Remembers whether the variable existed, and its old value, before overwriting it.
    ScopedEnv(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old, _had = true;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the old value, or removes the variable if it had none; nested scopes unwind in
    // reverse order, so the outer value comes back last.
    ~ScopedEnv() {
        if (_had) ::setenv(_name, _old.c_str(), 1);
        else ::unsetenv(_name);
    }

private:
    // Holds the caller's pointer, not a copy, so the name must outlive the object; the tests pass
    // literals.
    const char* _name;
    std::string _old;
    bool _had = false;
};

TEST(FileUtilsLinuxTest, ExistenceAnswersFromTheResourceRootOrTheFileSystem) {
    ScratchDir root;
    Probe probe;
    probe.setResourceRoot(root.path());
    root.write("a.png", "x");
    root.write("res/b.png", "x");

    // An empty name never exists. Relative names are tried only at the resource root, not in its
    // subdirectories, so b.png misses though res/b.png exists; absolute names are checked on the
    // file system as given.
    EXPECT_FALSE(probe.isFileExistInternal(""));
    EXPECT_TRUE(probe.isFileExistInternal("a.png"));
    EXPECT_TRUE(probe.isFileExistInternal("res/b.png"));
    EXPECT_FALSE(probe.isFileExistInternal("b.png"));
    EXPECT_TRUE(probe.isFileExistInternal(root.path("a.png")));
    EXPECT_FALSE(probe.isFileExistInternal(root.path("res/a.png")));
}

TEST(FileUtilsLinuxTest, AbsoluteDirectoryIsJoinedWithoutASeparator) {
    ScratchDir root;
    Probe probe;
    root.write("bc", "x");
    root.write("b/c", "x");
    const std::string b = root.path("b");  // no trailing slash
    // An absolute directory is joined to the file name as is, so a directory without its trailing
    // slash yields the sibling bc; a file that is missing gives an empty string.
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(b, "c"), root.path("bc"));
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(b + "/", "c"), root.path("b/c"));
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(b, "zz"), "");

    probe.setResourceRoot(root.path());
    // Relative directories are taken under the resource root; an empty directory means the root
    // itself, and an empty file name never resolves.
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename("b/", "c"), root.path("b/c"));
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename("", "bc"), root.path("bc"));
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename("b/", ""), "");
}

TEST(FileUtilsLinuxTest, SearchOfAbsoluteNameReturnsItAndOfSelfNamedResultIsAMiss) {
    ScratchDir root;
    Probe probe;
    probe.setResourceRoot(root.path());
    // An absolute name is returned unchanged even when no such file exists, whereas a relative one
    // must be found under the root.
    EXPECT_EQ(probe.searchFullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(probe.searchFullPathForFilename("nothing.png"), "");
    root.write("here.png", "x");
    EXPECT_EQ(probe.searchFullPathForFilename("here.png"), root.path("here.png"));
}

TEST(FileUtilsLinuxTest, RelativeResourceRootIsAnchoredAtTheCurrentDirectory) {
    ScratchDir root;
    root.write("res/a.plist", "<plist><dict><key>k</key><integer>1</integer></dict></plist>");
    const std::string cwd = fs::current_path();
    // The root is set while the scratch directory is current and used after changing back, so the
    // relative root must be fixed to the directory that was current when setResourceRoot ran.
    ASSERT_EQ(::chdir(root.path().c_str()), 0);
    Probe probe;
    probe.setResourceRoot("res");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // The full path must equal the canonical form of the file's path, and the plist then reads
    // with its single key.
    EXPECT_EQ(probe.fullPathForFilename("a.plist"), fs::canonical(root.path("res/a.plist")).string());
    EXPECT_EQ(probe.getValueMapFromFile("a.plist").size(), 1u);
}

TEST(FileUtilsLinuxTest, DefaultResourceRootIsTheExecutableDirectory) {
    Probe probe;
    // The root ends in a slash and holds the test executable itself.
    EXPECT_EQ(probe.getResourceRoot(), executableDirectory());
    EXPECT_EQ(probe.getResourceRoot().back(), '/');
    EXPECT_TRUE(fs::exists(probe.getResourceRoot() + "test_platform_linux"));
}

TEST(FileUtilsLinuxTest, WritablePathFollowsXdgDataHomeUnlessOverridden) {
    ScratchDir home;
    // The probe is made after the variable is set; its writable path is XDG_DATA_HOME plus flood/,
    // and that directory gets created.
    ScopedEnv xdg("XDG_DATA_HOME", home.path("data"));
    Probe probe;
    EXPECT_EQ(probe.getWritablePath(), home.path("data/flood/"));
    EXPECT_TRUE(fs::is_directory(home.path("data/flood")));

    probe.setWritablePath(home.path("override/"));
    EXPECT_EQ(probe.getWritablePath(), home.path("override/"));
    // An empty override brings the default back.
    probe.setWritablePath("");
    EXPECT_EQ(probe.getWritablePath(), home.path("data/flood/"));

    ScopedEnv relative("XDG_DATA_HOME", "relative/dir");  // ignored: not absolute
    ScopedEnv homeVar("HOME", home.path("me"));
    // Both variables change after the probe exists, yet this call sees them, so the default is
    // worked out from the environment on each call; with the relative value skipped, HOME plus
    // .local/share/flood/ is used.
    EXPECT_EQ(probe.getWritablePath(), home.path("me/.local/share/flood/"));
}

TEST(FileUtilsLinuxTest, CacheDirectoryFollowsXdgCacheHome) {
    ScopedEnv xdg("XDG_CACHE_HOME", "/var/tmp/c");
    // The cache path is XDG_CACHE_HOME plus flood/ with a trailing slash.
    EXPECT_EQ(userCacheDirectory(), "/var/tmp/c/flood/");
}

TEST(FileUtilsLinuxTest, SingletonIsTheLinuxSubclassAndIsRecreatedAfterDestroy) {
    // Destroying first makes the check start from a new instance, whatever earlier tests did.
    FileUtils::destroyInstance();
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<FileUtilsLinux*>(first), nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    first->setSearchPaths({"changed"});
    FileUtils::destroyInstance();
    FileUtils* second = FileUtils::getInstance();
    ASSERT_NE(second, nullptr);
    // The changed search path does not survive destroyInstance: the new instance has the default
    // list of one empty path.
    EXPECT_EQ(second->getSearchPaths(), std::vector<std::string>{""});
    FileUtils::destroyInstance();
}

// --- property lists through FileUtils ------------------------------------------------

class PlistFilesTest : public ::testing::Test {
protected:
    // Each test gets a new singleton rooted at its own scratch directory; the cast holds because
    // the singleton is the Linux subclass, as tested above.
    void SetUp() override {
        FileUtils::destroyInstance();
        fu = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
        fu->setResourceRoot(dir.path());
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    ScratchDir dir;
    FileUtilsLinux* fu = nullptr;
};

TEST_F(PlistFilesTest, ReadsEachKindByTheConversionRule) {
    // Ten keys are written and eight come back, because the date and data entries are dropped.
    // 4294967301 is 2^32 plus 5, so keeping the low 32 bits gives 5. The string keeps its
    // surrounding spaces, and its entity is decoded.
    dir.write("kinds.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>int</key><integer>5</integer>
  <key>big</key><integer>4294967301</integer>
  <key>real</key><real>2.5</real>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>text</key><string> a &amp; b </string>
  <key>when</key><date>2020-01-02T03:04:05Z</date>
  <key>blob</key><data>AAEC</data>
  <key>list</key><array><integer>1</integer><data>AA==</data><string>x</string></array>
  <key>nested</key><dict><key>k</key><real>1</real></dict>
</dict>
</plist>)");
    const ValueMap m = fu->getValueMapFromFile("kinds.plist");
    EXPECT_EQ(m.size(), 8u);
    EXPECT_EQ(m.at("int").getType(), Value::Type::INTEGER);
    EXPECT_EQ(m.at("int").asInt(), 5);
    EXPECT_EQ(m.at("big").asInt(), 5);  // cut to 32 bits
    EXPECT_EQ(m.at("real").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(m.at("real").asDouble(), 2.5);
    EXPECT_EQ(m.at("yes").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(m.at("yes").asBool());
    EXPECT_FALSE(m.at("no").asBool());
    EXPECT_EQ(m.at("text").asString(), " a & b ");
    EXPECT_EQ(m.count("when"), 0u);
    EXPECT_EQ(m.count("blob"), 0u);
    const ValueVector& list = m.at("list").asValueVector();
    ASSERT_EQ(list.size(), 2u);  // the data element is left out
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "x");
    // A real with an integral value still reads as DOUBLE.
    EXPECT_EQ(m.at("nested").asValueMap().at("k").getType(), Value::Type::DOUBLE);
}

TEST_F(PlistFilesTest, WrongRootOrBrokenFileGivesEmptyResults) {
    dir.write("array.plist", "<plist><array><integer>1</integer><string>s</string></array></plist>");
    dir.write("dict.plist", "<plist><dict><key>a</key><integer>1</integer></dict></plist>");
    dir.write("broken.plist", "<plist><dict><key>a</key><integer>1</integer></dict>");
    // Each reader accepts only its own root kind; a file lacking its closing plist tag, or a
    // missing file, gives an empty result rather than a partial one.
    EXPECT_TRUE(fu->getValueMapFromFile("array.plist").empty());
    EXPECT_EQ(fu->getValueVectorFromFile("array.plist").size(), 2u);
    EXPECT_TRUE(fu->getValueVectorFromFile("dict.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("broken.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());

    const std::string text = "<plist><dict><key>a</key><string>b</string></dict></plist>";
    // The data reader takes an explicit length: a negative length, a null pointer, or a length
    // ending mid-document each give an empty map.
    EXPECT_EQ(fu->getValueMapFromData(text.data(), static_cast<int>(text.size())).at("a").asString(), "b");
    EXPECT_TRUE(fu->getValueMapFromData(text.data(), -1).empty());
    EXPECT_TRUE(fu->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(fu->getValueMapFromData(text.data(), 20).empty());  // cut short
}

TEST_F(PlistFilesTest, WriteRoundTripLeavesOutKindsWithoutAPropertyListForm) {
    ValueMap inner;
    inner["deep"] = Value("yes");
    IntValueMap intKeys;
    intKeys[1] = Value(1);
    ValueMap m;
    // Ten entries go in and seven come back, because the null, unsigned char and int-keyed map
    // values are dropped; the null inside the vector is dropped too, so "two" moves to index 1.
    // The string's markup characters and control whitespace must survive escaping.
    m["s"] = Value("text <&>\r\n\tend");
    m["i"] = Value(-7);
    m["f"] = Value(0.1f);
    m["d"] = Value(1e300);
    m["b"] = Value(true);
    m["v"] = Value(ValueVector{Value(1), Value(), Value("two")});
    m["m"] = Value(inner);
    m["none"] = Value();
    m["byte"] = Value(static_cast<unsigned char>(3));
    m["ints"] = Value(intKeys);

    const std::string path = dir.path("out.plist");
    ASSERT_TRUE(fu->writeToFile(m, path));
    const ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), 7u);
    EXPECT_EQ(back.at("s").asString(), "text <&>\r\n\tend");
    EXPECT_EQ(back.at("i").asInt(), -7);
    EXPECT_EQ(back.at("f").getType(), Value::Type::DOUBLE);  // a float comes back as a double
    // The float is widened before comparing, because the file keeps the float's own value, not 0.1
    // as a double.
    EXPECT_EQ(back.at("f").asDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(back.at("d").asDouble(), 1e300);
    EXPECT_TRUE(back.at("b").asBool());
    const ValueVector& v = back.at("v").asValueVector();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].asString(), "two");
    EXPECT_EQ(back.at("m").asValueMap().at("deep").asString(), "yes");
    EXPECT_EQ(back.count("none") + back.count("byte") + back.count("ints"), 0u);
}

TEST_F(PlistFilesTest, FailedWriteIsReportedAndLeavesNoTemporaryFile) {
    ValueMap m;
    m["a"] = Value(1);
    // A missing parent directory, an empty path and a path that is a directory must each report
    // false.
    EXPECT_FALSE(fu->writeToFile(m, dir.path("no/such/dir/out.plist")));
    EXPECT_FALSE(fu->writeToFile(m, ""));
    EXPECT_FALSE(fu->writeToFile(m, dir.path()));  // a directory
    if (::geteuid() != 0) {  // permissions do not stop root
        // Mode 0500 allows listing but not creating files, so the write fails; the mode is
        // restored before checking that no temporary file was left and before removing the
        // directory.
        fs::create_directories(dir.path("locked"));
        ::chmod(dir.path("locked").c_str(), 0500);
        EXPECT_FALSE(fu->writeToFile(m, dir.path("locked/out.plist")));
        ::chmod(dir.path("locked").c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(dir.path("locked")));
        fs::remove(dir.path("locked"));
    }

    // Replacing an existing file leaves only the new one.
    ASSERT_TRUE(fu->writeToFile(m, dir.path("x.plist")));
    m["a"] = Value(2);
    ASSERT_TRUE(fu->writeToFile(m, dir.path("x.plist")));
    EXPECT_EQ(fu->getValueMapFromFile(dir.path("x.plist")).at("a").asInt(), 2);
    int files = 0;
    // Only regular files are counted; after two writes to the same name exactly one must remain,
    // so no temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace tessel
