// 50 skinned sprites of a 30-bone model, each playing its animation. The
// CPU part of a frame per bone (three curve evaluations, a blend, a world
// matrix, a palette entry) is measured on its own against 250 ns per bone;
// whole frames drawn on the headless view (Mesa) are reported apart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/3d/animate3d.h"
#include "tessel/3d/animation3d.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/scene/scene.h"

using namespace tessel;

namespace {

constexpr int kBones = 30;
constexpr int kSprites = 50;

std::string matrix(float tx, float ty) {
    std::ostringstream m;
    m << "[1,0,0,0,0,1,0,0,0,0,1,0," << tx << ',' << ty << ",0,1]";
    return m.str();
}

// A strip of kBones segments, one bone per segment in a chain, each bone
// with translation, rotation and scale keys.
std::string model() {
    std::ostringstream out;
    out << R"({"version":"0.6","meshes":[{"attributes":[)"
        << R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},)"
        << R"({"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"},)"
        << R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},)"
        << R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"}],"vertices":[)";
    for (int row = 0; row <= kBones; ++row) {
        for (int side = 0; side < 2; ++side) {
            out << (row || side ? "," : "") << side - 0.5f << ',' << row << ",0," << side << ','
                << float(row) / kBones << ",1,0,0,0," << std::min(row, kBones - 1) << ",0,0,0";
        }
    }
    out << R"(],"parts":[{"id":"p","indices":[)";
    for (int row = 0; row < kBones; ++row) {
        const int a = row * 2;
        out << (row ? "," : "") << a << ',' << a + 1 << ',' << a + 3 << ',' << a << ',' << a + 3 << ',' << a + 2;
    }
    out << R"(]}]}],"materials":[{"id":"m"}],"nodes":[{"id":"strip","parts":[{"meshpartid":"p","materialid":"m","bones":[)";
    for (int b = 0; b < kBones; ++b) out << (b ? "," : "") << R"({"node":"b)" << b << R"(","transform":)" << matrix(0, -b) << "}";
    out << "]}]}";
    // The bone chain.
    out << R"(,{"id":"b0","skeleton":true,"transform":)" << matrix(0, 0);
    for (int b = 1; b < kBones; ++b) out << R"(,"children":[{"id":"b)" << b << R"(","transform":)" << matrix(0, 1);
    for (int b = 1; b < kBones; ++b) out << "}]";
    out << R"(}],"animations":[{"id":"wave","length":1,"bones":[)";
    for (int b = 0; b < kBones; ++b) {
        out << (b ? "," : "") << R"({"boneId":"b)" << b << R"(","keyframes":[)";
        for (int k = 0; k < 3; ++k) {
            const float angle = 0.1f * (k == 1 ? 1.0f : 0.0f);
            out << (k ? "," : "") << R"({"keytime":)" << k * 0.5f << R"(,"translation":[0,)" << (b ? 1 : 0)
                << R"(,0],"rotation":[0,0,)" << std::sin(angle / 2) << ',' << std::cos(angle / 2)
                << R"(],"scale":[1,1,1]})";
        }
        out << "]}";
    }
    out << "]}]}";
    return out.str();
}

struct World {
    World() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("sprite3d bench", 256, 256);
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);
        const std::string path = bench::tempPath("strip.c3t");
        std::ofstream(path) << model();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Animation3D* animation = Animation3D::create(path, "wave");
        for (int i = 0; i < kSprites; ++i) {
            Sprite3D* sprite = Sprite3D::create(path);
            if (!sprite || !animation) return;
            sprite->setPosition(Vec2(10 + (i % 10) * 24, 10 + (i / 10) * 48));
            sprite->setScale(1.5f);
            scene->addChild(sprite);
            Animate3D* animate = Animate3D::create(animation);
            animate->setDuration(1.0f + i * 0.01f);
            sprite->runAction(RepeatForever::create(animate));
            sprites.push_back(sprite);
            animates.push_back(animate);
        }
        view->makeCurrent();
        Director::getInstance()->mainLoop();  // starts the actions
        ready = true;
    }

    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
    std::vector<Sprite3D*> sprites;
    std::vector<Animate3D*> animates;
    bool ready = false;
};

World& world() {
    static World* w = new World();
    return *w;
}

// What a frame does per skinned sprite before anything is drawn: step the
// animation (curves and blend states), update the bones, fill the palette.
void BM_SkinnedBonesCpu(benchmark::State& state) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("no headless GL view or model");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        t = std::fmod(t + 0.0137f, 1.0f);
        for (size_t i = 0; i < w.sprites.size(); ++i) {
            w.animates[i]->update(t);
            w.sprites[i]->getSkeleton()->updateBoneMatrix();
            benchmark::DoNotOptimize(w.sprites[i]->getMeshByIndex(0)->getSkin()->getMatrixPalette());
        }
    }
    state.counters["ns_per_bone"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSprites * kBones,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Whole frames on the headless view: the above plus visiting, culling and
// drawing through Mesa.
void BM_SkinnedFramesMesa(benchmark::State& state) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("no headless GL view or model");
        return;
    }
    w.view->makeCurrent();
    for (auto _ : state) Director::getInstance()->mainLoop();
}

}  // namespace

BENCHMARK(BM_SkinnedBonesCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedFramesMesa)->Unit(benchmark::kMillisecond);
