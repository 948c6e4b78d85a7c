#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/gl_call_counter.h"
#include "support/held_file_reads.h"
#include "support/log_lines.h"
#include "texture_cache_fixture.h"
#include "tessel/renderer/texture2d.h"

// What a background load answers with, and how many uploads it costs, when
// a synchronous load of the same file races it (while the loader decodes, or
// after), when nothing races it, when it fails and when it is dropped.

namespace tessel {
namespace test {
namespace {

enum class Answer { CachedTexture, Null, NotCalled };

class TextureCacheAnswerTest : public TextureCacheTest {
public:
    void request(const std::string& name) {
        cache()->addImageInBackground(name, [this](Texture2D* texture) {
            answers.push_back(texture);
            // Kept, as a requester that makes sprites of it frames later.
            if (texture) texture->retain();
        });
    }
    void holdDecodeOf(const std::string& name) {
        _reads.hold(FileUtils::getInstance()->fullPathForFilename(name));
    }
    void waitUntilDecoding() { EXPECT_TRUE(_reads.waitForReader()) << "the loader never read the held file"; }
    void letDecodeGo() { _reads.release(); }
    void decodeAll() { cache()->stopLoadingThread(); }
    void loadNow(const std::string& name) { synchronous = cache()->addImage(name); }
    void drop(const std::string& name) { cache()->dropPendingCallback(name); }

    std::vector<Texture2D*> answers;
    Texture2D* synchronous = nullptr;

protected:
    void SetUp() override {
        TextureCacheTest::SetUp();
        writeImage("a.png", 8, 4);
        writeFile("corrupt.png", "no image at all");
    }
    void TearDown() override {
        _reads.release();  // a failed case must not leave the loader held
        for (Texture2D* texture : answers) safeRelease(texture);
        TextureCacheTest::TearDown();
    }

private:
    HeldFileReads _reads;
};

struct AnswerCase {
    const char* name;
    const char* file;
    std::function<void(TextureCacheAnswerTest&)> act;
    Answer answer;
    int uploads;   // texture uploads of the whole case
    int logLines;  // lines naming the file
};

void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class TextureCacheAnswerTable : public TextureCacheAnswerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TextureCacheAnswerTable, AnswerUploadsAndLines) {
    const AnswerCase& row = GetParam();
    LogLines lines;
    GLCallCounter::reset();
    row.act(*this);
    ASSERT_TRUE(stepUntil([this] { return cache()->getPendingCount() == 0; }));
    // Two frames later the requester still holds what it was given.
    stepFrame();
    stepFrame();

    Texture2D* cached = cache()->findTexture(row.file);
    switch (row.answer) {
    case Answer::CachedTexture:
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(answers[0], cached) << "answered with a texture the cache does not hold";
        EXPECT_EQ(cached->getPixelWidth(), 8);
        // The cache's reference and the requester's.
        EXPECT_EQ(cached->getReferenceCount(), 2u);
        break;
    case Answer::Null:
        EXPECT_EQ(answers, std::vector<Texture2D*>{nullptr});
        EXPECT_EQ(cached, nullptr);
        break;
    case Answer::NotCalled:
        EXPECT_TRUE(answers.empty());
        EXPECT_NE(cached, nullptr);  // loaded all the same
        break;
    }
    if (synchronous) {
        EXPECT_EQ(synchronous, cached);
    }
    EXPECT_EQ(GLCallCounter::count("glTexImage2D"), row.uploads);
    EXPECT_EQ(lines.count(row.file), static_cast<size_t>(row.logLines));
    EXPECT_FALSE(deliveryScheduled());
}

const AnswerCase kAnswerCases[] = {
    {"NotRaced", "a.png", [](TextureCacheAnswerTest& t) { t.request("a.png"); }, Answer::CachedTexture, 1, 0},
    // The loader has decided to decode when the synchronous load caches the
    // file: its pixels are let go unused.
    {"RacedByASynchronousLoadWhileDecoding", "a.png",
     [](TextureCacheAnswerTest& t) {
         t.holdDecodeOf("a.png");
         t.request("a.png");
         t.waitUntilDecoding();
         t.loadNow("a.png");
         t.letDecodeGo();
     },
     Answer::CachedTexture, 1, 0},
    // Decoded and waiting for its frame: the synchronous load takes the pixels.
    {"RacedByASynchronousLoadAfterDecoding", "a.png",
     [](TextureCacheAnswerTest& t) {
         t.request("a.png");
         t.decodeAll();
         t.loadNow("a.png");
     },
     Answer::CachedTexture, 1, 0},
    {"Failed", "corrupt.png", [](TextureCacheAnswerTest& t) { t.request("corrupt.png"); }, Answer::Null, 0, 1},
    {"Missing", "missing.png", [](TextureCacheAnswerTest& t) { t.request("missing.png"); }, Answer::Null, 0, 1},
    {"Dropped", "a.png",
     [](TextureCacheAnswerTest& t) {
         t.request("a.png");
         t.drop("a.png");
     },
     Answer::NotCalled, 1, 0},
    {"DroppedAndRacedByASynchronousLoad", "a.png",
     [](TextureCacheAnswerTest& t) {
         t.holdDecodeOf("a.png");
         t.request("a.png");
         t.waitUntilDecoding();
         t.drop("a.png");
         t.loadNow("a.png");
         t.letDecodeGo();
     },
     Answer::NotCalled, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Races, TextureCacheAnswerTable, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace tessel
