// Loading a binary scene file of 500 nodes of mixed kinds (panels, buttons,
// image views, check boxes, sprites, plain nodes, a list view with items and
// a page view with pages), from a file compiled by the scene compiler: cold
// (textures and sprite frames dropped before every load) and with the
// textures and frames already cached.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/temp_dir.h"
#include "scene_compiler.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace {

// 1 root + 479 mixed nodes + list view + 10 items + page view + 8 pages = 500.
constexpr int kNodes = 500;

// One of eight node kinds by index, each with its image where it has one.
std::string node(int i) {
    // List items reuse node(i * 8), so their names n0, n8 … n72 repeat names already used at the
    // top level.
    const std::string name = " Name=\"n" + std::to_string(i) + "\"";
    // The image cycles through 1.png to 6.png: i = 5 gives 6.png, i = 6 gives 1.png again.
    const std::string png = std::to_string(1 + i % 6) + ".png";
    // Nodes lie in a grid of 40 per row, 18 apart across and 70 apart down: i = 478 gives X 684, Y
    // 770.
    const std::string place = "<Position X=\"" + std::to_string(i % 40 * 18) + "\" Y=\"" + std::to_string(i / 40 * 70) +
                              "\"/><Size X=\"60\" Y=\"40\"/>";
    // The kind is chosen by i % 8; the default branch takes i % 8 == 7.
    switch (i % 8) {
    case 0: return "<Node Class=\"Button\"" + name + "><NormalFileData Type=\"Normal\" Path=\"" + png + "\"/>" +
                   "<PressedFileData Type=\"PlistSubImage\" Path=\"btn_home_p.png\" Plist=\"allPng.plist\"/>" + place +
                   "</Node>";
    case 1: return "<Node Class=\"ImageView\"" + name + "><FileData Type=\"Normal\" Path=\"" + png + "\"/>" + place +
                   "</Node>";
    case 2: return "<Node Class=\"Sprite\"" + name + "><FileData Type=\"PlistSubImage\" Path=\"coin.png\" "
                   "Plist=\"allPng.plist\"/>" + place + "</Node>";
    case 3: return "<Node Class=\"CheckBox\"" + name + " CheckedState=\"True\"><NormalBackFileData Type=\"Normal\" "
                   "Path=\"" + png + "\"/><NodeNormalFileData Type=\"PlistSubImage\" Path=\"tip_1.png\" "
                   "Plist=\"allPng.plist\"/>" + place + "</Node>";
    case 4: return "<Node Class=\"Layout\"" + name + " ComboBoxIndex=\"1\" Scale9Enable=\"True\" Scale9Width=\"10\" "
                   "Scale9Height=\"10\"><FileData Type=\"PlistSubImage\" Path=\"panel.png\" Plist=\"allPng.plist\"/>" +
                   place + "</Node>";
    case 5: return "<Node Class=\"Node\"" + name + ">" + place + "</Node>";
    case 6: return "<Node Class=\"Widget\"" + name + " TouchEnable=\"True\">" + place + "</Node>";
    default: return "<Node Class=\"ImageView\"" + name + " Scale9Enable=\"True\"><FileData Type=\"PlistSubImage\" "
                    "Path=\"dialog.png\" Plist=\"allPng.plist\"/>" + place + "</Node>";
    }
}

// The root, 479 nodes of the eight kinds, a list view of ten items and a
// page view of eight pages: 500 nodes.
std::string sceneXml() {
    // The root layout is 768 x 1024, the same size as the headless view.
    std::string xml = "<Scene><Node Class=\"Layout\" Name=\"root\"><Size X=\"768\" Y=\"1024\"/><Children>";
    for (int i = 0; i < kNodes - 21; ++i) xml += node(i);
    xml += "<Node Class=\"ListView\" Name=\"list\" DirectionType=\"Vertical\"><Size X=\"200\" Y=\"300\"/><Children>";
    // i * 8 is always a multiple of 8, so every list item is a Button.
    for (int i = 0; i < 10; ++i) xml += node(i * 8);
    xml += "</Children></Node><Node Class=\"PageView\" Name=\"pages\"><Size X=\"300\" Y=\"200\"/><Children>";
    for (int i = 0; i < 8; ++i) xml += "<Node Class=\"Layout\" Name=\"page" + std::to_string(i) + "\"/>";
    xml += "</Children></Node></Children></Node></Scene>";
    return xml;
}

struct SceneFile {
    // The director is fetched before the view check so that the destructor can always purge it.
    SceneFile() {
        view = tessel::GLViewImpl::createHeadless("scene load bench", 768, 1024);
        director = tessel::Director::getInstance();
        if (!view) return;
        director->setGLView(view);
        std::vector<uint8_t> bytes;
        std::string error;
        // On a compile error the message is printed and path stays empty, which both benchmarks
        // treat as a reason to skip.
        if (!tessel::scenecompiler::compileScene(sceneXml(), bytes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        path = tessel::bench::tempPath("scene.csb");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        // Image and plist paths in the scene are resolved against the source tree's res folder.
        tessel::FileUtils::getInstance()->setSearchPaths({std::string(TESSEL_SOURCE_DIR) + "/res/"});
    }
    ~SceneFile() {
        if (!path.empty()) std::remove(path.c_str());
        director->purgeDirector();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Dropping the sprite frame cache and all textures makes the next load read the images and the
    // plist again.
    void dropCaches() {
        tessel::SpriteFrameCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
    }
    // The pool clear is inside the timed region in both benchmarks, so freeing the loaded tree is
    // counted with each load.
    bool load() {
        tessel::Node* root = tessel::CSLoader::createNodeFromFile(path);
        // The root holds 479 mixed nodes plus the list view and the page view: 481, which is
        // kNodes - 19.
        const bool loaded = root && root->getChildrenCount() == kNodes - 19;
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        return loaded;
    }

    tessel::GLViewImpl* view = nullptr;
    tessel::Director* director = nullptr;
    std::string path;
};

void BM_LoadSceneCold(benchmark::State& state) {
    SceneFile scene;
    if (!scene.view || scene.path.empty()) {
        state.SkipWithError("no OpenGL ES 2.0 context or no scene");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene.dropCaches();
        state.ResumeTiming();
        if (!scene.load()) state.SkipWithError("the scene did not load");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_LoadSceneCached(benchmark::State& state) {
    SceneFile scene;
    // This untimed first load fills the texture and sprite frame caches, so timed loads find them
    // warm.
    if (!scene.view || scene.path.empty() || !scene.load()) {
        state.SkipWithError("no OpenGL ES 2.0 context or no scene");
        return;
    }
    for (auto _ : state) {
        if (!scene.load()) state.SkipWithError("the scene did not load");
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(BM_LoadSceneCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneCached)->Unit(benchmark::kMillisecond);

}  // namespace
