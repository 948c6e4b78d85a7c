#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/held_file_reads.h"
#include "texture_cache_fixture.h"
#include "tessel/core/director.h"
#include "tessel/renderer/texture2d.h"

// Background requests dropped at each stage of their way (waiting for the
// loader, being decoded, decoded and waiting for their frame), answers the
// cache must still give when it lost a texture between two of them, and
// requesters kept alive by their own callbacks that drop when they go.

namespace tessel {
namespace test {
namespace {

// The table's files, each of its own width so that a texture tells which
// file it was made from. "bad" is no image at all until a case writes it as
// one, and no search path finds "missing1" or "missing2".
struct TableFile {
    const char* name;
    int width;
};
const TableFile kFiles[] = {{"a", 1},  {"b", 2},  {"c", 3},  {"d", 4},  {"f0", 5},
                            {"f1", 6}, {"f2", 7}, {"f3", 8}, {"f4", 9}, {"f5", 10}};
const TableFile kBadMadeReadable = {"bad", 11};

std::string fileName(const std::string& name) { return name + ".png"; }

// The steps a case is told in, and what the requesters were given.
class TextureCacheDropTest : public TextureCacheTest {
public:
    // A request whose callback notes "requester=file" (the file whose texture
    // it got, "null" for none, " uncached" when that texture is not the one
    // cached for the file); `emptiesCache` then removes every texture.
    void request(const std::string& file, const std::string& requester, bool emptiesCache = false) {
        cache()->addImageInBackground(fileName(file), [this, requester, emptiesCache](Texture2D* texture) {
            note(requester, texture);
            if (emptiesCache) cache()->removeAllTextures();
        });
    }
    // A request whose callback owns its requester, noted as request() does:
    // the requester lives until the callback goes (answered or dropped), and
    // then, in its destructor, drops its file through the director's cache
    // and does `whenGone`. destroyed[requester] counts its destructions. It
    // names its file by the full path, which still finds the file while the
    // director ends, when the search paths are gone.
    void own(const std::string& file, const std::string& requester, std::function<void()> whenGone = {}) {
        auto owned = std::make_shared<OwnedRequester>(this, fullPath(file), requester, std::move(whenGone));
        cache()->addImageInBackground(fullPath(file), [owned](Texture2D* texture) { owned->answer(texture); });
    }
    void drop(const std::string& file) { cache()->dropPendingCallback(fileName(file)); }
    void dropAll() { cache()->dropAllPendingCallbacks(); }
    // The director ends with the requests made so far unanswered.
    void endTheDirector() {
        endDirector();
        _ended = true;
    }
    bool ended() const { return _ended; }

    // Holds the loader thread in the middle of reading the file once it
    // comes to it; waitUntilDecoding returns when it has.
    void holdDecodeOf(const std::string& file) { _reads.hold(fullPath(file)); }
    void waitUntilDecoding() { EXPECT_TRUE(_reads.waitForReader()) << "the loader never read the held file"; }
    void letDecodeGo() { _reads.release(); }
    // Everything asked for so far is decoded and waits for its frame.
    void decodeAll() { cache()->stopLoadingThread(); }
    void loadNow(const std::string& file) { EXPECT_NE(cache()->addImage(fileName(file)), nullptr); }
    void emptyCache() { cache()->removeAllTextures(); }
    // Replaces "bad" by a picture, as a file still being written becomes one.
    void makeBadReadable() { writeImage(fileName(kBadMadeReadable.name), kBadMadeReadable.width, 1); }

    // Runs frames until every request is answered.
    void deliverAll() {
        ASSERT_TRUE(stepUntil([this] {
            ++_frame;
            return cache()->getPendingCount() == 0;
        }));
        EXPECT_FALSE(deliveryScheduled());
    }

    // The table's files cached now, in table order.
    std::vector<std::string> cachedFiles() const {
        std::vector<std::string> names;
        for (const TableFile& file : kFiles) {
            if (cache()->findTexture(fileName(file.name))) names.push_back(file.name);
        }
        if (cache()->findTexture(fileName("bad"))) names.push_back("bad");
        return names;
    }

    std::vector<std::string> calls;
    std::vector<int> callFrames;
    std::map<std::string, int> destroyed;

protected:
    void SetUp() override {
        TextureCacheTest::SetUp();
        for (const TableFile& file : kFiles) writeImage(fileName(file.name), file.width, 1);
        writeFile(fileName("bad"), "no image at all");
    }
    void TearDown() override {
        _reads.release();  // a failed case must not leave the loader held
        TextureCacheTest::TearDown();
    }

    std::string fullPath(const std::string& file) const {
        return FileUtils::getInstance()->fullPathForFilename(fileName(file));
    }

private:
    class OwnedRequester {
    public:
        OwnedRequester(TextureCacheDropTest* test, std::string path, std::string name, std::function<void()> whenGone)
            : _test(test), _path(std::move(path)), _name(std::move(name)), _whenGone(std::move(whenGone)) {}
        ~OwnedRequester() {
            ++_test->destroyed[_name];
            Director::getInstance()->getTextureCache()->dropPendingCallback(_path);
            if (_whenGone) _whenGone();
        }
        OwnedRequester(const OwnedRequester&) = delete;
        OwnedRequester& operator=(const OwnedRequester&) = delete;

        void answer(Texture2D* texture) { _test->note(_name, texture); }

    private:
        TextureCacheDropTest* _test;
        std::string _path;
        std::string _name;
        std::function<void()> _whenGone;
    };

    void note(const std::string& requester, Texture2D* texture) {
        calls.push_back(requester + "=" + given(texture));
        callFrames.push_back(_frame);
    }

    std::string given(Texture2D* texture) const {
        if (!texture) return "null";
        for (const TableFile& file : kFiles) {
            if (texture->getPixelWidth() == file.width) return given(texture, file);
        }
        if (texture->getPixelWidth() == kBadMadeReadable.width) return given(texture, kBadMadeReadable);
        return "unknown";
    }
    std::string given(Texture2D* texture, const TableFile& file) const {
        const bool cached = cache()->findTexture(fileName(file.name)) == texture;
        return std::string(file.name) + (cached ? "" : " uncached");
    }

    HeldFileReads _reads;
    int _frame = 0;
    bool _ended = false;
};

struct DropCase {
    const char* name;
    std::function<void(TextureCacheDropTest&)> act;
    std::vector<std::string> calls;        // in call order
    std::vector<std::string> cachedFiles;  // in table order
};

// Names the case in a failure's report.
void PrintTo(const DropCase& row, std::ostream* out) { *out << row.name; }

class TextureCacheDropTable : public TextureCacheDropTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(TextureCacheDropTable, CallsAndCachedFiles) {
    const DropCase& row = GetParam();
    row.act(*this);
    deliverAll();
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(cachedFiles(), row.cachedFiles);
    // One answer per frame.
    for (size_t i = 1; i < callFrames.size(); ++i) EXPECT_LT(callFrames[i - 1], callFrames[i]);
}

const DropCase kDropCases[] = {
    {"DeliveredControl", [](TextureCacheDropTest& t) { t.request("a", "A"); }, {"A=a"}, {"a"}},
    {"DroppedAtOnce",
     [](TextureCacheDropTest& t) {
         t.request("a", "A");
         t.drop("a");
     },
     {},
     {"a"}},
    // The last of six, surely still waiting: the loader is held on the first.
    {"DroppedBehindAQueue",
     [](TextureCacheDropTest& t) {
         t.holdDecodeOf("f0");
         for (int i = 0; i < 6; ++i) t.request("f" + std::to_string(i), "R" + std::to_string(i));
         t.waitUntilDecoding();
         t.drop("f5");
         t.letDecodeGo();
     },
     {"R0=f0", "R1=f1", "R2=f2", "R3=f3", "R4=f4"},
     {"f0", "f1", "f2", "f3", "f4", "f5"}},
    {"DroppedWhileDecoding",
     [](TextureCacheDropTest& t) {
         t.holdDecodeOf("a");
         t.request("a", "A");
         t.waitUntilDecoding();
         t.drop("a");
         t.letDecodeGo();
     },
     {},
     {"a"}},
    {"DroppedAfterDecoding",
     [](TextureCacheDropTest& t) {
         t.request("a", "A");
         t.decodeAll();
         t.drop("a");
     },
     {},
     {"a"}},
    // One drop silences both requests made before it, not the one after.
    {"TwoRequestsForOneFileThenALaterOne",
     [](TextureCacheDropTest& t) {
         t.request("a", "A1");
         t.request("a", "A2");
         t.drop("a");
         t.request("a", "A3");
     },
     {"A3=a"},
     {"a"}},
    // a decoded and waiting, b being decoded, c not yet taken; d asked after.
    {"DropAllAtEveryStage",
     [](TextureCacheDropTest& t) {
         t.holdDecodeOf("b");
         t.request("a", "A");
         t.request("b", "B");
         t.waitUntilDecoding();
         t.request("c", "C");
         t.dropAll();
         t.request("d", "D");
         t.letDecodeGo();
     },
     {"D=d"},
     {"a", "b", "c", "d"}},
    {"DropLeavesAnotherFileAlone",
     [](TextureCacheDropTest& t) {
         t.holdDecodeOf("a");
         t.request("a", "A");
         t.request("b", "B");
         t.waitUntilDecoding();
         t.drop("b");
         t.letDecodeGo();
     },
     {"A=a"},
     {"a", "b"}},
    // The loader decodes a once for both; the second answer finds the cache
    // emptied by the first callback and must still give a's texture.
    {"CacheEmptiedBetweenTwoAnswers",
     [](TextureCacheDropTest& t) {
         t.request("a", "A1", /*emptiesCache=*/true);
         t.request("a", "A2");
     },
     {"A1=a", "A2=a"},
     {"a"}},
    // The decoded pixels went into a synchronous load, whose texture is gone
    // again before the background answer.
    {"CacheEmptiedAfterASynchronousLoad",
     [](TextureCacheDropTest& t) {
         t.request("a", "A");
         t.decodeAll();
         t.loadNow("a");
         t.emptyCache();
     },
     {"A=a"},
     {"a"}},
    // Not loadable: null for each request, the second too (the loader reads
    // the file again for it); a readable file after them.
    {"UnreadableFileAnsweredNull",
     [](TextureCacheDropTest& t) {
         t.request("bad", "X1");
         t.request("bad", "X2");
         t.request("a", "A");
     },
     {"X1=null", "X2=null", "A=a"},
     {"a"}},
    // The file became a picture between the two requests, the first one's
    // failure still waiting for its frame: the second reads it again.
    {"FileReadableByTheSecondRequest",
     [](TextureCacheDropTest& t) {
         t.request("bad", "X1");
         t.decodeAll();
         t.makeBadReadable();
         t.request("bad", "X2");
     },
     {"X1=null", "X2=bad"},
     {"bad"}},
    // Names no search path finds resolve to no file at all; a drop by one
    // name leaves the other's request alone, which is answered null.
    {"DropForTheFirstOfTwoMissingNames",
     [](TextureCacheDropTest& t) {
         t.request("missing1", "M1");
         t.request("missing2", "M2");
         t.drop("missing1");
     },
     {"M2=null"},
     {}},
    {"DropForTheSecondOfTwoMissingNames",
     [](TextureCacheDropTest& t) {
         t.request("missing1", "M1");
         t.request("missing2", "M2");
         t.drop("missing2");
     },
     {"M1=null"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Stages, TextureCacheDropTable, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

struct OwnedCase {
    const char* name;
    std::function<void(TextureCacheDropTest&)> act;
    std::vector<std::string> calls;        // in call order
    std::map<std::string, int> destroyed;  // destructions per owned requester
};

void PrintTo(const OwnedCase& row, std::ostream* out) { *out << row.name; }

// Each owned requester's callback goes exactly once, out of the cache's
// reach: a callback cleared while its destruction drops the same request
// again is freed twice, which the address sanitizer reports.
class TextureCacheOwnedRequesterTable : public TextureCacheDropTest,
                                        public ::testing::WithParamInterface<OwnedCase> {};

TEST_P(TextureCacheOwnedRequesterTable, CallsAndDestructions) {
    const OwnedCase& row = GetParam();
    row.act(*this);
    if (!ended()) deliverAll();
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(destroyed, row.destroyed);
    for (size_t i = 1; i < callFrames.size(); ++i) EXPECT_LT(callFrames[i - 1], callFrames[i]);
}

// Gone, A drops b (whose requester goes with its callback, uncalled) and
// asks for c.
void dropBAndAskForC(TextureCacheDropTest& t) {
    t.drop("b");
    t.request("c", "C");
}

const OwnedCase kOwnedCases[] = {
    {"PlainRequestDelivered", [](TextureCacheDropTest& t) { t.request("a", "A"); }, {"A=a"}, {}},
    {"LetGoByItsDelivery",
     [](TextureCacheDropTest& t) {
         t.own("a", "A");
         t.own("b", "B");
     },
     {"A=a", "B=b"},
     {{"A", 1}, {"B", 1}}},
    {"LetGoByADrop",
     [](TextureCacheDropTest& t) {
         t.own("a", "A");
         t.own("b", "B");
         t.drop("a");
     },
     {"B=b"},
     {{"A", 1}, {"B", 1}}},
    {"LetGoByDropAll",
     [](TextureCacheDropTest& t) {
         t.own("a", "A");
         t.own("b", "B");
         t.dropAll();
         t.own("c", "C");
     },
     {"C=c"},
     {{"A", 1}, {"B", 1}, {"C", 1}}},
    // A and B decoded and waiting, C perhaps not yet, when the director ends:
    // nothing is called back.
    {"LetGoByTheDirectorsEnd",
     [](TextureCacheDropTest& t) {
         t.own("a", "A");
         t.own("b", "B");
         t.decodeAll();
         t.own("c", "C");
         t.endTheDirector();
     },
     {},
     {{"A", 1}, {"B", 1}, {"C", 1}}},
    // A's going drops B and asks for c, whichever way A goes. The request
    // made while the director ends is never answered.
    {"GoingAtItsDeliveryDropsAnotherAndAsks",
     [](TextureCacheDropTest& t) {
         t.own("a", "A", [&t] { dropBAndAskForC(t); });
         t.own("b", "B");
     },
     {"A=a", "C=c"},
     {{"A", 1}, {"B", 1}}},
    {"GoingAtADropDropsAnotherAndAsks",
     [](TextureCacheDropTest& t) {
         t.own("a", "A", [&t] { dropBAndAskForC(t); });
         t.own("b", "B");
         t.drop("a");
     },
     {"C=c"},
     {{"A", 1}, {"B", 1}}},
    {"GoingAtDropAllDropsAnotherAndAsks",
     [](TextureCacheDropTest& t) {
         t.own("a", "A", [&t] { dropBAndAskForC(t); });
         t.own("b", "B");
         t.dropAll();
     },
     {"C=c"},
     {{"A", 1}, {"B", 1}}},
    {"GoingAtTheDirectorsEndDropsAnotherAndAsks",
     [](TextureCacheDropTest& t) {
         t.own("a", "A", [&t] { dropBAndAskForC(t); });
         t.own("b", "B");
         t.endTheDirector();
     },
     {},
     {{"A", 1}, {"B", 1}}},
};

INSTANTIATE_TEST_SUITE_P(WaysToGo, TextureCacheOwnedRequesterTable, ::testing::ValuesIn(kOwnedCases),
                         [](const ::testing::TestParamInfo<OwnedCase>& info) { return std::string(info.param.name); });

// A requester that silences its request when it goes, as a node leaving its
// screen does. Its callback reads its own memory: a call after it was freed
// is a use after free, which the address sanitizer reports.
class Requester {
public:
    Requester(TextureCache* cache, const std::string& file, int* calls) : _cache(cache), _file(file), _calls(calls) {
        _cache->addImageInBackground(_file, [this](Texture2D*) { ++*_calls; });
    }
    ~Requester() { _cache->dropPendingCallback(_file); }
    Requester(const Requester&) = delete;
    Requester& operator=(const Requester&) = delete;

private:
    TextureCache* _cache;
    std::string _file;
    int* _calls;
};

TEST_F(TextureCacheDropTest, RequesterFreedRightAfterItsDropIsNeverCalled) {
    int calls = 0;
    {
        SCOPED_TRACE("at once");
        delete new Requester(cache(), fileName("a"), &calls);
    }
    {
        SCOPED_TRACE("behind a queue");
        holdDecodeOf("f0");
        request("f0", "R0");
        waitUntilDecoding();
        delete new Requester(cache(), fileName("b"), &calls);
        letDecodeGo();
    }
    {
        SCOPED_TRACE("while decoding");
        holdDecodeOf("c");
        auto* requester = new Requester(cache(), fileName("c"), &calls);
        waitUntilDecoding();
        delete requester;
        letDecodeGo();
    }
    {
        SCOPED_TRACE("after decoding");
        auto* requester = new Requester(cache(), fileName("d"), &calls);
        decodeAll();
        delete requester;
    }
    deliverAll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(this->calls, std::vector<std::string>{"R0=f0"});
    EXPECT_EQ(cachedFiles(), (std::vector<std::string>{"a", "b", "c", "d", "f0"}));
}

}  // namespace
}  // namespace test
}  // namespace tessel
