/*
 * Tests the file-lookup singleton against a scratch directory. Each test gets a fresh instance
 * whose resource root is that test's ScratchDir. The tests then check how relative names resolve
 * through search paths, resolution subdirectories and a rename dictionary, and how results are
 * cached. They also check how whole files, zip members, directories and sizes are read or changed.
 * Caching runs through most tests: a hit stays until purgeCachedEntries or setSearchPaths, so
 * several tests delete a file after a lookup to show that the cache answered.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/file_utils_linux.h"

namespace tessel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// Fixture that destroys any earlier singleton before taking a new one, so lookup state left by an
// earlier test does not carry over.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
        // The cast relies on getInstance returning the Linux implementation here. Pointing its
        // root at the scratch directory makes relative names resolve inside it.
        static_cast<FileUtilsLinux*>(fu)->setResourceRoot(dir.path());
    }
    // Dropping the instance here, before the scratch directory goes away with the fixture, leaves
    // no cached paths into it for the next test.
    void TearDown() override { FileUtils::destroyInstance(); }

    ScratchDir dir;
    FileUtils* fu = nullptr;
};

// With nothing set, each list holds one empty entry: the resource root itself and no resolution
// subdirectory.
TEST_F(FileUtilsTest, InitialListsHoldTheEmptyRootAndResolution) {
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), std::vector<std::string>{""});
}

// Absolute names skip the search entirely, so a missing file still comes back as given, yet
// isFileExist reports it absent.
TEST_F(FileUtilsTest, AbsoluteNamesComeBackUnchangedEvenWhenMissing) {
    const std::string missing = dir.path("nowhere/file.png");
    EXPECT_EQ(fu->fullPathForFilename(missing), missing);
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_FALSE(fu->isFileExist(missing));
}

// A miss is not remembered, but a hit is, even after the file is gone.
TEST_F(FileUtilsTest, MissesAreNotCachedAndHitsStayCachedUntilPurged) {
    fu->setSearchPaths({"res"});
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), "");
    const std::string path = dir.write("res/a.txt", "x");
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), path);  // searched again after the miss

    // After the delete, isFileExist still answers true, so it too is answered from the cached
    // path.
    fs::remove(path);
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), path);  // still the cached answer
    EXPECT_TRUE(fu->isFileExist("a.txt"));
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), "");
}

// For each search path every resolution is tried before the next path. In the third case
// res/cn/hd/f loses to res/f, because res comes first and its empty resolution matches.
TEST_F(FileUtilsTest, SearchPathsAreTheOuterLoopAndResolutionsTheInner) {
    struct Case {
        std::vector<std::string> present;
        std::string winner;
    };
    const std::vector<Case> cases = {
        {{"res/cn/f", "res/f"}, "res/f"},
        {{"res/f", "res/hd/f"}, "res/hd/f"},
        {{"res/cn/hd/f", "res/f"}, "res/f"},
        {{"res/cn/hd/f", "res/cn/f"}, "res/cn/hd/f"},
        {{"f"}, "f"},  // the default root comes last
    };
    // Each case gets a fresh root. Setting the search paths again after switching the root also
    // purges answers cached in the previous case.
    for (const Case& c : cases) {
        ScratchDir root;
        static_cast<FileUtilsLinux*>(fu)->setResourceRoot(root.path());
        fu->setSearchPaths({"res", "res/cn"});
        fu->setSearchResolutionsOrder({"hd", ""});
        for (const std::string& p : c.present) root.write(p, p);
        EXPECT_EQ(fu->fullPathForFilename("f"), root.path(c.winner)) << c.winner;
    }
}

// The resolution goes between the name's directory part and its file name, so Layer/main.csb under
// res/en with hd is looked for as res/en/Layer/hd/main.csb.
TEST_F(FileUtilsTest, NameWithDirectoryPutsResolutionAfterItsDirectory) {
    fu->setSearchPaths({"res", "res/en"});
    fu->setSearchResolutionsOrder({"hd"});
    const std::string path = dir.write("res/en/Layer/hd/main.csb", "x");
    EXPECT_EQ(fu->fullPathForFilename("Layer/main.csb"), path);
}

// Entries get a trailing slash, and the default root is appended last unless the list already has
// it, in which case it keeps its place. addSearchPath inserts at the front when asked, else
// appends after the root.
TEST_F(FileUtilsTest, SearchListNormalisation) {
    fu->setSearchPaths({"res", "/abs/dir", "res/cn/"});
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"res/", "/abs/dir/", "res/cn/", ""}));
    fu->setSearchPaths({"res", ""});  // the default root given: no extra entry
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"res/", ""}));
    fu->setSearchPaths({});
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{""});
    fu->addSearchPath("front", true);
    fu->addSearchPath("back");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"front/", "", "back/"}));

    // Resolutions follow the same rule: slash added, empty entry appended unless given.
    fu->setSearchResolutionsOrder({"hd", "sd/"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", "sd/", ""}));
    fu->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"", "hd/"}));
    fu->addSearchResolutionsOrder("ipad", true);
    EXPECT_EQ(fu->getSearchResolutionsOrder().front(), "ipad/");
}

// addSearchPath does not purge, so the cached root answer survives even though first/f would now
// win a fresh search.
TEST_F(FileUtilsTest, AddingASearchPathKeepsEarlierCachedAnswers) {
    const std::string old = dir.write("f", "x");
    EXPECT_EQ(fu->fullPathForFilename("f"), old);
    dir.write("first/f", "y");
    fu->addSearchPath("first", true);
    EXPECT_EQ(fu->fullPathForFilename("f"), old);
    // The list already holds first/ and the root, so normalising adds nothing; only the purge has
    // an effect.
    fu->setSearchPaths(fu->getSearchPaths());  // its own list: purges, keeps the paths
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"first/", ""}));
    EXPECT_EQ(fu->fullPathForFilename("f"), dir.path("first/f"));
}

// The dictionary rewrites the name before searching, and the result is cached under the name asked
// for, not under the rewritten one.
TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeTheSearchAndCachesUnderTheOldName) {
    const std::string target = dir.write("new.png", "x");
    ValueMap dict;
    dict["old.png"] = Value("new.png");
    fu->setFilenameLookupDictionary(dict);
    EXPECT_EQ(fu->fullPathForFilename("old.png"), target);
    fs::remove(target);
    EXPECT_EQ(fu->fullPathForFilename("old.png"), target);  // cached under the old name
    // fullPathFromRelativeFile applies the dictionary, then prefixes everything up to the last
    // slash of the relative file. With no slash there is no prefix, so x.png comes back bare.
    EXPECT_EQ(fu->fullPathFromRelativeFile("old.png", "/some/dir/file.plist"), "/some/dir/new.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("x.png", "file.plist"), "x.png");
}

// Builds a lookup plist mapping a.png to b.png, with the given version element spliced in as raw
// XML.
std::string lookupPlist(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
           "<key>metadata</key><dict><key>version</key>" + version + "</dict>"
           "</dict></plist>";
}

// The dictionary is installed only when the version reads as 1, whether written as integer or
// string.
TEST_F(FileUtilsTest, LookupDictionaryFileOfVersionOneOnly) {
    const std::string b = dir.write("b.png", "x");
    const struct {
        std::string version;
        bool installed;
    } cases[] = {
        {"<integer>1</integer>", true},
        {"<string>1</string>", true},
        {"<integer>2</integer>", false},
        {"<real>0.5</real>", false},
    };
    for (const auto& c : cases) {
        // Clearing the dictionary each round must also drop the cached a.png answer, or a rejected
        // version would still find b.png from the round before.
        fu->setFilenameLookupDictionary(ValueMap());
        dir.write("lookup.plist", lookupPlist(c.version));
        fu->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(fu->fullPathForFilename("a.png"), c.installed ? b : "") << c.version;
    }
    // A file without metadata, and a missing file, change nothing.
    fu->setFilenameLookupDictionary(ValueMap());
    // This file has filenames but no metadata block.
    dir.write("nometa.plist",
              "<plist><dict><key>filenames</key><dict><key>a.png</key><string>b.png</string></dict></dict></plist>");
    fu->loadFilenameLookupDictionaryFromFile("nometa.plist");
    fu->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), "");
}

// An empty file reads as null Data and an empty string.
TEST_F(FileUtilsTest, ReadingWholeFiles) {
    dir.write("empty.bin", "");
    EXPECT_TRUE(fu->getDataFromFile("empty.bin").isNull());
    EXPECT_EQ(fu->getStringFromFile("empty.bin"), "");

    // The Data keeps all five bytes, while the string result stops at the embedded NUL.
    dir.write("nul.txt", std::string("ab\0cd", 5));
    const Data data = fu->getDataFromFile("nul.txt");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);
    EXPECT_EQ(fu->getStringFromFile("nul.txt"), "ab");

    EXPECT_TRUE(fu->getDataFromFile("missing").isNull());
    EXPECT_TRUE(fu->getDataFromFile("").isNull());
    fs::create_directories(dir.path("adir"));
    // Directories, missing names and the empty name all give null Data.
    EXPECT_TRUE(fu->getDataFromFile(dir.path("adir")).isNull());  // a directory is not a file

    ssize_t size = -1;
    // getFileData returns a malloc'd block the caller must free, and reports its length through
    // size.
    unsigned char* block = fu->getFileData("nul.txt", "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5);
    std::free(block);
    size = -1;
    // On failure it returns null and sets size to 0, overwriting the -1 placed there beforehand.
    EXPECT_EQ(fu->getFileData("missing", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

// Writes a zip holding one deflated member through the minizip API. An ASSERT failing here leaves
// only this helper, not the calling test.
void makeZip(const std::string& path, const std::string& member, const std::string& content) {
    zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(z, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
}

// Member names are matched case-sensitively, so dir/member.txt misses dir/Member.txt.
TEST_F(FileUtilsTest, ZipMembers) {
    const std::string zip = dir.path("a.zip");
    makeZip(zip, "dir/Member.txt", "hello zip");
    ssize_t size = -1;
    unsigned char* block = fu->getFileDataFromZip(zip, "dir/Member.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<size_t>(size)), "hello zip");
    std::free(block);

    for (const char* name : {"dir/member.txt", "nothing"}) {
        size = -1;
        EXPECT_EQ(fu->getFileDataFromZip(zip, name, &size), nullptr) << name;
        EXPECT_EQ(size, 0);
    }
    // An empty archive path and a file that is not a valid zip both give null.
    EXPECT_EQ(fu->getFileDataFromZip("", "dir/Member.txt", &size), nullptr);
    dir.write("notzip.zip", "PK garbage");
    EXPECT_EQ(fu->getFileDataFromZip(dir.path("notzip.zip"), "x", &size), nullptr);
}

// An archive that lies about a member's size must not make the reader
// allocate what it claims.
TEST_F(FileUtilsTest, ZipMemberWithForgedSizeIsRefused) {
    // Sixty-four real bytes are stored, then the recorded size is inflated.
    const std::string zip = dir.path("forged.zip");
    makeZip(zip, "m.bin", std::string(64, 'a'));
    std::string bytes = dir.read(zip);
    // Overwrites the four size bytes at the given offset after the first occurrence of the
    // signature.
    auto forge = [&](const char* signature, size_t sizeOffset) {
        const size_t at = bytes.find(signature, 0, 4);
        ASSERT_NE(at, std::string::npos);
        const unsigned char huge[4] = {0x00, 0x00, 0x00, 0xF0};
        bytes.replace(at + sizeOffset, 4, reinterpret_cast<const char*>(huge), 4);
    };
    // Both headers are changed so they agree, leaving only the size itself to reject.
    forge("PK\x03\x04", 22);  // local header: uncompressed size
    forge("PK\x01\x02", 24);  // central directory: uncompressed size
    dir.write("forged.zip", bytes);
    ssize_t size = -1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(fu->getFileDataFromZip(zip, "m.bin", &size), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("refused"), std::string::npos);
    EXPECT_EQ(size, 0);
}

// createDirectory makes every missing level, here two and three under an existing one.
TEST_F(FileUtilsTest, DirectoriesCreateAndRemove) {
    fs::create_directories(dir.path("one"));
    EXPECT_TRUE(fu->createDirectory(dir.path("one/two/three")));
    EXPECT_TRUE(fs::is_directory(dir.path("one/two/three")));
    EXPECT_TRUE(fu->isDirectoryExist(dir.path("one/two")));

    dir.write("one/two/three/file", "x");
    // Without the trailing slash nothing is removed. With it the whole tree goes, files included.
    EXPECT_FALSE(fu->removeDirectory(dir.path("one")));  // no trailing "/"
    EXPECT_TRUE(fs::exists(dir.path("one/two/three/file")));
    EXPECT_TRUE(fu->removeDirectory(dir.path("one/")));
    EXPECT_FALSE(fs::exists(dir.path("one")));

    // A file in the way of a level makes creation fail.
    dir.write("blocker", "x");
    // A level that exists as a file stops creation.
    EXPECT_FALSE(fu->createDirectory(dir.path("blocker/sub")));
}

// A relative name with no slash is created relative to the working directory.
TEST_F(FileUtilsTest, SingleLevelRelativeNameIsCreated) {
    const std::string cwd = fs::current_path();
    // Results are stored and the working directory restored before the checks, so later tests run
    // where they started.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const bool created = fu->createDirectory("solo");
    const bool exists = fs::is_directory(dir.path("solo"));
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(created);
    EXPECT_TRUE(exists);
}

// The directory name goes through the search list and resolutions: maps/ is found as res/maps/hd,
// while other/ matches nothing.
TEST_F(FileUtilsTest, RelativeDirectoryExistenceSearchesAndCaches) {
    const std::string cwd = fs::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    fs::create_directories("res/maps/hd");
    fu->setSearchPaths({"res"});
    fu->setSearchResolutionsOrder({"hd"});
    const bool found = fu->isDirectoryExist("maps/");
    const bool missing = fu->isDirectoryExist("other/");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(found);
    EXPECT_FALSE(missing);
}

// Absolute and searched names both give the size. An unresolved relative name gives 0, while a
// missing absolute one gives -1.
TEST_F(FileUtilsTest, FileSizeRenameAndRemove) {
    const std::string path = dir.write("res/sized.bin", "12345");
    fu->setSearchPaths({"res"});
    EXPECT_EQ(fu->getFileSize(path), 5);
    EXPECT_EQ(fu->getFileSize("sized.bin"), 5);
    EXPECT_EQ(fu->getFileSize("nowhere.bin"), 0);
    EXPECT_EQ(fu->getFileSize(dir.path("nowhere.bin")), -1);

    // renameFile joins the directory with each name. Once the source is gone, a second rename
    // fails.
    EXPECT_TRUE(fu->renameFile(dir.path("res/"), "sized.bin", "renamed.bin"));
    EXPECT_TRUE(fs::exists(dir.path("res/renamed.bin")));
    EXPECT_FALSE(fu->renameFile(dir.path("res/"), "sized.bin", "again.bin"));
    EXPECT_TRUE(fu->removeFile(dir.path("res/renamed.bin")));
    EXPECT_FALSE(fu->removeFile(dir.path("res/renamed.bin")));
}

// The popup flag survives destroyInstance, so it is kept outside the instance.
TEST_F(FileUtilsTest, PopupNotifyIsSharedAndHasNoEffect) {
    fu->setPopupNotify(false);
    FileUtils::destroyInstance();
    EXPECT_FALSE(FileUtils::getInstance()->isPopupNotify());
    FileUtils::getInstance()->setPopupNotify(true);
    EXPECT_TRUE(FileUtils::getInstance()->isPopupNotify());
}

}  // namespace
}  // namespace tessel
