#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/headless_director.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/core/configuration.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {
namespace test {

// The director's texture cache with a scratch directory on the search path.
class TextureCacheTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        ASSERT_FALSE(_dir.path().empty());
        FileUtils::getInstance()->addSearchPath(_dir.path());
        _cache = TextureCache::getInstance();
        ASSERT_NE(_cache, nullptr);
    }

    TextureCache* cache() const { return _cache; }

    // Writes a width × height RGBA PNG into the scratch directory; returns
    // its full path.
    std::string writeImage(const std::string& name, int width = 4, int height = 2) {
        const std::string path = _dir.path(name);
        EXPECT_TRUE(testing::writePng(path, width, height, 4, testing::solidRgba(width, height, 10, 20, 30, 255)));
        return path;
    }
    std::string writeFile(const std::string& name, const std::string& content) { return _dir.write(name, content); }

    bool deliveryScheduled() const {
        return director()->getScheduler()->isScheduled(scheduleSelector(&TextureCache::deliverLoadedImage), _cache);
    }

    // Runs frames until `done` holds (the loader thread works meanwhile);
    // gives up after a minute or more, which only a busy machine nears.
    bool stepUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 60000; ++frame) {
            if (done()) return true;
            stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Makes every upload fail: a configuration that has not queried the GPU
    // allows no texture size at all.
    static void refuseUploads() {
        Configuration::destroyInstance();
        Configuration::getInstance();
    }
    static void allowUploads() { Configuration::getInstance()->gatherGPUInfo(); }

private:
    testing::ScratchDir _dir;
    TextureCache* _cache = nullptr;
};

}  // namespace test
}  // namespace tessel
