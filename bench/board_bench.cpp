// The board: loading a level of 140 cells onto it (the pool is reused, so
// this re-parents, places and recolours), and one frame while a flood wave
// crosses the whole board, on a headless OpenGL ES 2.0 view.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "data_util.h"
#include "game_state.h"
#include "screen_loader.h"
#include "sound_manager.h"
#include "tiled_layer.h"

#include "tessel/audio/simple_audio_engine.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/touch.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

namespace {

using namespace tessel;

// The board's tree with the nodes the flood needs: the map panel and the
// colour buttons.
Node* boardTree(const std::string& name) {
    if (name != "TiledLayer.csb") return nullptr;
    Node* root = Node::create();
    Sprite* bg = Sprite::create();
    bg->setName("bg");
    bg->setContentSize(Size(768, 1024));
    bg->setPosition(384, 512);
    root->addChild(bg);
    auto* map = ui::Layout::create();
    map->setName("map");
    map->setPosition(40, 160);
    bg->addChild(map);
    auto* buttons = ui::Layout::create();
    buttons->setName("btn");
    bg->addChild(buttons);
    for (int i = 1; i <= 6; ++i) {
        auto* b = ui::Button::create();
        b->setName("btn_" + std::to_string(i));
        buttons->addChild(b);
    }
    return root;
}

// A 10 x 14 map of one colour: a touch floods all 140 cells.
std::string writeLevel() {
    // Google Benchmark sets the board up several times: each writes the same
    // files over the last.
    const std::string& dir = bench::tempDir();
    std::ofstream map(dir + "1.tmx");
    map << "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"10\" height=\"14\" tilewidth=\"50\" "
           "tileheight=\"50\"><properties><property name=\"color_order\" value=\"1,2\"/>"
           "<property name=\"step_number_min\" value=\"1\"/></properties>"
           "<tileset firstgid=\"1\" name=\"c\" tilewidth=\"50\" tileheight=\"50\"><image source=\"tiledPng.png\" "
           "width=\"300\" height=\"50\"/></tileset><layer name=\"layer\" width=\"10\" height=\"14\"><data>";
    for (int i = 0; i < 140; ++i) map << "<tile gid=\"1\"/>";
    map << "</data></layer></map>\n";
    map.close();
    ::mkdir((dir + "Data").c_str(), 0755);
    std::ofstream(dir + "Data/Level.json") << "{\"Level\":[{\"levelId\":1,\"area\":2,\"order\":1,\"fileId\":1}]}";
    std::ofstream(dir + "Data/Param.json")
        << "{\"Param\":[{\"id\":1,\"hint_initial\":3,\"hint_cost\":1,\"class_nums\":9,\"class_open\":5}]}";
    return dir;
}

// The flood plays a sound per cell; the benchmark measures the board, not audio.
class SilentAudio : public sound::SimpleAudioEngine {
public:
    void preloadEffect(const char*) override {}
    uint32_t playEffect(const char*, bool, float, float, float) override { return 1; }
    void stopEffect(uint32_t) override {}
};

// Keeps the GL driver's modules loaded after the view goes, so what they
// hold stays reachable (as the tests do).
void pinGLDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* path = info->dlpi_name;
            if (path && (std::strstr(path, "dri") || std::strstr(path, "gallium") || std::strstr(path, "LLVM") ||
                         std::strstr(path, "glapi") || std::strstr(path, "mesa")))
                dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

struct BoardSetup {
    BoardSetup() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("board bench", 768, 1024);
        pinGLDriver();
        GLStateCache::reset();
        director = Director::getInstance();
        director->setGLView(view);
        view->setDesignResolutionSize(768, 1024, ResolutionPolicy::FIXED_WIDTH);
        const std::string res = std::string(TESSEL_SOURCE_DIR) + "/res/";
        const std::string dir = writeLevel();
        std::ofstream(dir + "tiledPng.png", std::ios::binary)
            << std::ifstream(res + "tiled/tiledPng.png", std::ios::binary).rdbuf();
        FileUtils::getInstance()->setSearchPaths({dir, res, res + "sound/", res + "tiled/"});
        SoundManager::getInstance()->setAudioEngine(&audio);
        ScreenLoader::setBuilder(&boardTree);
        GameState::getInstance()->setCurrentLevel(DataUtil::getInstance()->getLevel(2, 1));
        board = TiledLayer::create();
        Scene* scene = Scene::create();
        scene->addChild(board);
        director->runWithScene(scene);
        director->mainLoop();
        board->loadLevel();
    }
    ~BoardSetup() {
        ScreenLoader::setBuilder(nullptr);
        DataUtil::destroyInstance();
        GameState::destroyInstance();
        SoundManager::destroyInstance();
        director->end();
        director->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }
    SilentAudio audio;
    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    TiledLayer* board = nullptr;
};

void BM_LoadLevel(benchmark::State& state) {
    BoardSetup setup;
    for (auto _ : state) {
        setup.board->loadLevel();
        benchmark::DoNotOptimize(setup.board->getCellsInUse());
    }
    state.counters["cells"] = setup.board->getCellsInUse();
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMicrosecond);

// Frames while waves cross the board; a new wave starts (untimed) when one ends.
void BM_FloodWaveFrame(benchmark::State& state) {
    BoardSetup setup;
    TiledLayer* board = setup.board;
    int colour = 1;
    for (auto _ : state) {
        if (board->getRunningCellActions() == 0) {
            state.PauseTiming();
            colour = colour == 1 ? 2 : 1;
            board->onColorButtonClicked(board->getColorButton(colour));
            Touch touch;  // on the stack: never retained by the board
            const Vec2 p = board->cellAt(0, 0)->convertToWorldSpace(Vec2(25, 25));
            touch.setTouchPoint(0, p.x, 1024 - p.y);
            board->onTouchBegan(&touch, nullptr);
            state.ResumeTiming();
        }
        setup.director->mainLoop();
    }
}
BENCHMARK(BM_FloodWaveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
