/*
 * Tests the director's texture cache on its two loading paths. addImage decodes and uploads on the
 * calling thread. addImageInBackground hands a file to a loader thread, and a scheduled
 * deliverLoadedImage uploads the decoded image and answers the callback on later frames. Each full
 * path maps to one cached texture whose only lasting reference is the cache's, and a failure
 * caches nothing. stopLoadingThread lets a test wait until every queued request has been decoded
 * before stepping frames. refuseUploads and allowUploads switch upload failure on and off.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "texture_cache_fixture.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {
namespace {

using test::TextureCacheTest;

// One answered request: the texture and the frame it came in.
struct Answer {
    // Null when the request failed; frame is the test's frame counter at the moment the callback
    // ran.
    Texture2D* texture;
    int frame;
};

// The relative name and the full path found through the search path resolve to one entry, so a
// second addImage returns the cached texture without adding a reference.
TEST_F(TextureCacheTest, SynchronousLoadCachesOnePerFullPath) {
    const std::string full = writeImage("a.png", 4, 2);
    Texture2D* texture = cache()->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 4);
    EXPECT_EQ(texture->getPixelHeight(), 2);
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the cache's own
    EXPECT_EQ(cache()->addImage(full), texture);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache()->findTexture("a.png"), texture);
    EXPECT_EQ(cache()->findTexture(full), texture);
    EXPECT_EQ(cache()->getDescription(), "<TextureCache | Number of textures = 1>");

    // Removing by the relative name also clears the full-path lookup, since both keys resolve to
    // the same entry.
    cache()->removeTexture("a.png");
    EXPECT_EQ(cache()->findTexture(full), nullptr);
    EXPECT_EQ(cache()->getDescription(), "<TextureCache | Number of textures = 0>");

    cache()->addImage("a.png");
    writeImage("b.png");
    cache()->addImage("b.png");
    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getDescription(), "<TextureCache | Number of textures = 0>");
}

// A missing file, bytes that do not decode, and a decoded image that cannot upload all return null
// and leave no entry, so a later attempt is not blocked.
TEST_F(TextureCacheTest, SynchronousFailuresCacheNothing) {
    writeFile("corrupt.png", "this is no image at all");
    writeImage("a.png");
    EXPECT_EQ(cache()->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache()->addImage("corrupt.png"), nullptr);
    EXPECT_EQ(cache()->findTexture("corrupt.png"), nullptr);

    // A file that decodes but does not upload.
    refuseUploads();
    // The image decodes but the reset configuration allows no texture size; because nothing was
    // cached, the same name loads once allowUploads restores the GPU query.
    EXPECT_EQ(cache()->addImage("a.png"), nullptr);
    EXPECT_EQ(cache()->findTexture("a.png"), nullptr);
    allowUploads();
    EXPECT_NE(cache()->addImage("a.png"), nullptr);
}

TEST_F(TextureCacheTest, ImageAddedUnderAKey) {
    Image* image = new Image();
    ASSERT_TRUE(image->initFromRawPixels(std::vector<unsigned char>(16, 0xFF).data(), 16, 2, 2, 8, true));

    refuseUploads();
    EXPECT_EQ(cache()->addImage(image, "/white"), nullptr);
    EXPECT_EQ(cache()->findTexture("/white"), nullptr);
    allowUploads();

    Texture2D* texture = cache()->addImage(image, "/white");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getReferenceCount(), 2u);  // the cache's and the pool's
    // A null image under a key already cached still returns the cached texture rather than
    // failing.
    EXPECT_EQ(cache()->addImage(nullptr, "/white"), texture);
    // Clearing the current pool drops its reference, leaving the cache's single one.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache()->findTexture("/white"), texture);
    image->release();
}

TEST_F(TextureCacheTest, TwoRequestsForOneFileDecodeOnceAndAnswerOnConsecutiveFrames) {
    writeImage("a.png");
    std::vector<Answer> answers;
    int frame = 0;
    // record(n) makes a callback that checks it is the nth answer, so the test checks order as
    // well as count; it captures frame by reference to store the frame it ran in.
    auto record = [&](int which) {
        return [&answers, &frame, which](Texture2D* t) {
            answers.push_back({t, frame});
            EXPECT_EQ(static_cast<int>(answers.size()), which);
        };
    };
    cache()->addImageInBackground("a.png", record(1));
    cache()->addImageInBackground("a.png", record(2));
    EXPECT_EQ(cache()->getPendingCount(), 2);
    EXPECT_TRUE(deliveryScheduled());
    // Both requests are decoded (or skipped) before any delivery.
    cache()->stopLoadingThread();

    // Three frames cover two deliveries plus a spare frame, after which the delivery selector must
    // have been unscheduled.
    for (frame = 1; frame <= 3; ++frame) stepFrame();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_NE(answers[0].texture, nullptr);
    // A second decode would have made a second, uncached texture.
    EXPECT_EQ(answers[1].texture, answers[0].texture);
    // The two answers for one file come on consecutive frames, not both in one frame.
    EXPECT_EQ(answers[1].frame, answers[0].frame + 1);
    EXPECT_EQ(cache()->findTexture("a.png"), answers[0].texture);
    // A reference count of 1 after delivery means the callbacks kept no lasting reference to the
    // texture.
    EXPECT_EQ(answers[0].texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache()->getPendingCount(), 0);
    EXPECT_FALSE(deliveryScheduled());
}

// A file asked for on the main thread while its background decode waits for
// its frame is not decoded again: the waiting pixels make the texture (the
// file is gone from the disk by then), and the delivery answers with it.
TEST_F(TextureCacheTest, SynchronousLoadTakesAnImageDecodedInTheBackground) {
    const std::string path = writeImage("a.png", 8, 4);
    std::vector<Texture2D*> answers;
    cache()->addImageInBackground("a.png", [&answers](Texture2D* t) { answers.push_back(t); });
    cache()->stopLoadingThread();  // decoded and waiting
    // With the file deleted, a successful load proves the synchronous path used the pixels already
    // waiting and did not read the disk.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Texture2D* texture = cache()->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 8);
    EXPECT_EQ(texture->getPixelHeight(), 4);
    ASSERT_TRUE(stepUntil([this] { return cache()->getPendingCount() == 0; }));
    EXPECT_EQ(answers, std::vector<Texture2D*>{texture});
    EXPECT_EQ(cache()->findTexture("a.png"), texture);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, ManyRequestsWhileFramesRunShareOneTexturePerFile) {
    const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
    for (const auto& name : names) writeImage(name, 8, 8);
    std::vector<std::pair<std::string, Texture2D*>> answers;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& name : names) {
            cache()->addImageInBackground(name, [&answers, name](Texture2D* t) { answers.emplace_back(name, t); });
        }
        // Stepping a frame after each round lets deliveries run while later requests are still
        // being queued and decoded.
        stepFrame();  // deliveries race with the loader's decisions
    }
    // Four files times five rounds means twenty answers in all.
    ASSERT_TRUE(stepUntil([&] { return answers.size() == names.size() * rounds; }));
    for (const auto& [name, texture] : answers) {
        EXPECT_NE(texture, nullptr) << name;
        // Every answer for a name equals the one cached texture, so repeated requests never left a
        // second texture behind.
        EXPECT_EQ(texture, cache()->findTexture(name)) << name;
    }
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureCacheTest, RequestForACachedFileIsAnsweredAtOnce) {
    writeImage("a.png");
    Texture2D* cached = cache()->addImage("a.png");
    Texture2D* answered = nullptr;
    // A file already cached is answered inside addImageInBackground before it returns, and nothing
    // is queued or scheduled.
    cache()->addImageInBackground("a.png", [&answered](Texture2D* t) { answered = t; });
    EXPECT_EQ(answered, cached);
    EXPECT_EQ(cache()->getPendingCount(), 0);
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureCacheTest, DroppedCallbacksStillCacheTheirTextures) {
    writeImage("a.png");
    writeImage("b.png");
    writeImage("c.png");
    std::vector<std::string> called;
    auto note = [&called](const char* name) { return [&called, name](Texture2D*) { called.push_back(name); }; };
    cache()->addImageInBackground("a.png", note("a"));
    cache()->addImageInBackground("b.png", note("b"));
    cache()->addImageInBackground("c.png", note("c"));
    cache()->stopLoadingThread();  // all three decoded and waiting
    // Only b's callback is removed; its decoded image is still uploaded and cached on delivery.
    cache()->dropPendingCallback("b.png");
    ASSERT_TRUE(stepUntil([this] { return cache()->getPendingCount() == 0; }));
    EXPECT_EQ(called, (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(cache()->findTexture("b.png"), nullptr);

    // A request after the thread stopped starts a new one.
    writeImage("d.png");
    writeImage("e.png");
    cache()->addImageInBackground("d.png", note("d"));
    cache()->addImageInBackground("e.png", note("e"));
    cache()->stopLoadingThread();
    // After the thread stops, dropping every callback means neither d nor e is reported, so called
    // stays at a and c while both files are still cached.
    cache()->dropAllPendingCallbacks();
    ASSERT_TRUE(stepUntil([this] { return cache()->getPendingCount() == 0; }));
    EXPECT_EQ(called.size(), 2u);
    EXPECT_NE(cache()->findTexture("d.png"), nullptr);
    EXPECT_NE(cache()->findTexture("e.png"), nullptr);
    EXPECT_EQ(cache()->getPendingCount(), 0);
}

TEST_F(TextureCacheTest, FailedAsynchronousLoadsReachTheCallerAndCacheNothing) {
    writeFile("corrupt.png", "no image");
    writeImage("a.png");
    std::vector<Texture2D*> answers;
    auto record = [&answers](Texture2D* t) { answers.push_back(t); };
    cache()->addImageInBackground("missing.png", record);
    cache()->addImageInBackground("corrupt.png", record);
    // Stopping here finishes the first two requests while uploads still work. The a.png request
    // starts a new thread, and its upload, made on delivery, fails under refuseUploads.
    cache()->stopLoadingThread();
    refuseUploads();
    cache()->addImageInBackground("a.png", record);  // decodes, does not upload
    ASSERT_TRUE(stepUntil([&] { return answers.size() == 3; }));
    // All three failures, whether missing, corrupt or refused, reach their callbacks as null.
    EXPECT_EQ(answers, (std::vector<Texture2D*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(cache()->findTexture("a.png"), nullptr);
    EXPECT_EQ(cache()->findTexture("corrupt.png"), nullptr);
    EXPECT_EQ(cache()->getPendingCount(), 0);

    // The failed file is decoded again on the next request.
    allowUploads();
    // Because the failed load cached nothing, this request decodes the file again and succeeds.
    cache()->addImageInBackground("a.png", record);
    ASSERT_TRUE(stepUntil([&] { return answers.size() == 4; }));
    EXPECT_NE(answers[3], nullptr);
    EXPECT_EQ(cache()->findTexture("a.png"), answers[3]);
}

TEST_F(TextureCacheTest, DebugReportListsEachTextureAndTheTotal) {
    const std::string full = writeImage("big.png", 64, 32);
    Texture2D* texture = cache()->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    // The report line carries the full path, reference count and GL name. The 8 KB total prints as
    // 0.01 MB because 8 / 1024 = 0.0078 is shown to two decimals.
    ASSERT_EQ(texture->getBitsPerPixel(), 32u);
    // 64 × 32 × 32 bits = 8 KB.
    EXPECT_EQ(cache()->dumpDebugInfo(), "\"" + full + "\" rc=1 id=" + std::to_string(texture->getGLName()) +
                                            " 64 x 32 @ 32 bpp => 8 KB\n"
                                            "TextureCache dumpDebugInfo: 1 textures, for 8 KB (0.01 MB)\n");
}

// Six requests are queued and one frame is stepped, so the loader is still busy when the director
// ends.
TEST_F(TextureCacheTest, DirectorTeardownStopsTheLoaderWithRequestsInFlight) {
    for (int i = 0; i < 6; ++i) writeImage("f" + std::to_string(i) + ".png", 32, 32);
    int answered = 0;
    for (int i = 0; i < 6; ++i) {
        cache()->addImageInBackground("f" + std::to_string(i) + ".png", [&answered](Texture2D*) { ++answered; });
    }
    stepFrame();
    endDirector();  // joins the loader before the cache and the file utilities go
    // Only the single stepped frame could have delivered, so at most one callback runs; teardown
    // answers none of the remaining requests.
    EXPECT_LE(answered, 1);
}

}  // namespace
}  // namespace tessel
