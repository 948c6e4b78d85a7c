// Loading a 200 x 200 map of three layers (base64+zlib, base64+gzip and
// plain base64, as the editor writes them) from a file: parsing alone, and
// building the map node with its three atlases of 40,000 quads each on a
// headless OpenGL ES 2.0 view.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/content/tmx_map_info.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/platform/linux/plist.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/texture_cache.h"
#include "tests/support/png_writer.h"

namespace {

using namespace tessel;

// 200 x 200 gives 40,000 tiles per layer; at four bytes a gid, that is 160,000 raw bytes per
// layer.
constexpr int kSide = 200;

// With windowBits 15, zlib writes a zlib wrapper; with 15 + 16 it writes a gzip wrapper. The
// output buffer is deflateBound plus 32 spare bytes, so a single Z_FINISH call has room, and it is
// then trimmed to total_out.
std::vector<unsigned char> deflateBytes(const std::vector<unsigned char>& data, int windowBits) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&s, static_cast<uLong>(data.size())) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Writes the map and a 128 x 128 sheet of sixteen 32 x 32 tiles into a
// fresh directory; returns the map's path.
std::string writeMap() {
    const std::string dir = bench::tempPath("map");
    std::filesystem::create_directories(dir);
    std::vector<unsigned char> gids;
    // A fixed-seed xorshift, so every run writes the same map.
    uint32_t seed = 2463534242u;
    for (int i = 0; i < kSide * kSide; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // seed % 16 is 0 to 15, so gids run 1 to 16, the sixteen tiles of the sheet with firstgid
        // 1. For example, a remainder of 15 gives gid 16.
        const uint32_t gid = 1 + seed % 16;
        // Each gid is written as four little-endian bytes: gid 5 becomes 05 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) gids.push_back(static_cast<unsigned char>(gid >> shift));
    }
    const std::string side = std::to_string(kSide);
    // The header declares 32-pixel tiles and a single tileset whose image is sheet.png in the same
    // directory.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" "
                       "renderorder=\"right-down\" width=\"" + side + "\" height=\"" + side +
                       "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\">\n"
                       " <properties>\n  <property name=\"minStep\" value=\"12\"/>\n </properties>\n"
                       " <tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"32\" tileheight=\"32\">\n"
                       "  <image source=\"sheet.png\" width=\"128\" height=\"128\"/>\n </tileset>\n";
    // All three layers hold the same gid bytes and differ only in encoding: zlib, gzip, and none.
    const struct {
        const char* name;
        const char* compression;
        std::vector<unsigned char> bytes;
    } layers[] = {{"layer", "zlib", deflateBytes(gids, 15)},
                  {"shade", "gzip", deflateBytes(gids, 15 + 16)},
                  {"marks", nullptr, gids}};
    for (const auto& layer : layers) {
        text += std::string(" <layer name=\"") + layer.name + "\" width=\"" + side + "\" height=\"" + side + "\">\n";
        text += "  <data encoding=\"base64\"";
        if (layer.compression) text += std::string(" compression=\"") + layer.compression + "\"";
        // Base64 is applied to the compressed bytes, or to the raw bytes when there is no
        // compression.
        text += ">\n   " + plist::base64Encode(layer.bytes.data(), layer.bytes.size()) + "\n  </data>\n </layer>\n";
    }
    text += "</map>\n";
    std::ofstream(dir + "/level.tmx", std::ios::binary) << text;

    std::vector<unsigned char> pixels;
    // x * 2 and y * 2 stay below 256 because the largest is 127 * 2 = 254.
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) pixels.insert(pixels.end(), {uint8_t(x * 2), uint8_t(y * 2), 90, 255});
    }
    testing::writePng(dir + "/sheet.png", 128, 128, 4, pixels);
    return dir + "/level.tmx";
}

// Parsing only, with no GL context. The map is written once, outside the loop, and the pool is
// cleared on each pass so parsed infos do not accumulate.
void BM_TmxParse(benchmark::State& state) {
    const std::string path = writeMap();
    for (auto _ : state) {
        TMXMapInfo* info = TMXMapInfo::create(path);
        if (!info || info->getLayers().size() != 3) state.SkipWithError("map did not load");
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Removes the whole directory, both the map and the sheet.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_TmxParse)->Unit(benchmark::kMillisecond);

// The context attributes must be set before the headless view is created.
void BM_TmxBuildMap(benchmark::State& state) {
    GLContextAttributes attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createHeadless("tmx bench", 320, 240);
    if (!view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // GL state caching is reset before the director takes the new view.
    GLStateCache::reset();
    Director::getInstance()->setGLView(view);
    const std::string path = writeMap();
    for (auto _ : state) {
        TMXTiledMap* map = TMXTiledMap::create(path);
        // One child is expected for each of the three layers.
        if (!map || map->getChildrenCount() != 3) state.SkipWithError("map did not build");
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    // Teardown ends the director and runs one more loop pass, then clears the pool and destroys
    // the configuration, in that order.
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Configuration::destroyInstance();
}
BENCHMARK(BM_TmxBuildMap)->Unit(benchmark::kMillisecond);

}  // namespace
