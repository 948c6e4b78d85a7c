// Particle renderers on Mesa's off-screen OpenGL ES 2.0:
// - building 10,000 billboards' vertices and indices (target: at most 40 ns
//   of CPU per particle), alone and with their upload into GL for one draw;
// - 500 ribbon trails of 10 elements following moving nodes and rebuilding
//   their band, per trail per frame;
// - apart, the director's whole frame with those 10,000 billboards, ended
//   with glFinish, so that Mesa's rasterising shows on its own;
// - a ribbon-trail renderer's preparation at a quota of 100,000, without a
//   colour change given and with one (none, or a fade): each within 1.5x of
//   the first;
// - the resident memory a billboard and a sphere renderer take at their
//   first draw at a quota of 100,000 with one live particle (the sphere
//   within 50 MB of the billboard).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/math/mat4.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace {

using namespace tessel;

constexpr int kBillboards = 10000;
constexpr int kTrails = 500;

// A director on a headless view for one benchmark; purged at the end.
class HeadlessDirector {
public:
    HeadlessDirector() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("particle renderer bench", 480, 320);
        if (!view) return;
        GLStateCache::reset();
        Director* director = Director::getInstance();
        director->setClock([this](ClockTime& now) {
            microseconds += 16667;
            now.seconds = microseconds / 1000000;
            now.microseconds = microseconds % 1000000;
            return true;
        });
        director->setGLView(view);
        scene = Scene::create();
        director->runWithScene(scene);
    }
    ~HeadlessDirector() {
        if (!view) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
    int64_t microseconds = 0;
};

// A technique holding `count` live particles spread over the view.
PSParticleSystem3D* billboardTechnique(PSRender* render, int count) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(static_cast<uint32_t>(count));
    technique->setRender(render);
    ParticlePool& pool = technique->getParticlePool();
    for (int i = 0; i < count; ++i) {
        pool.addData(new PSParticle3D());
        auto* particle = static_cast<PSParticle3D*>(pool.activateOne());
        particle->position = Vec3(static_cast<float>(i % 480), static_cast<float>((i / 480) * 15 % 320), 0.0f);
        particle->width = particle->height = 6.0f;
        particle->zRotation = 0.001f * static_cast<float>(i);
        particle->color = Vec4(1.0f, 0.6f, 0.2f, 0.8f);
    }
    return technique;
}

void BM_BillboardsBuild(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* technique = billboardTechnique(render, kBillboards);
    technique->retain();
    Renderer* renderer = Director::getInstance()->getRenderer();
    for (auto _ : state) {
        render->render(renderer, Mat4::IDENTITY, technique);
        state.PauseTiming();
        renderer->render();  // runs and empties the queue
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBillboards);
    // Seconds per particle (target: 40n).
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(kBillboards), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    technique->release();
}
BENCHMARK(BM_BillboardsBuild)->Unit(benchmark::kMicrosecond);

// The vertex and index arrays alone, without the upload into GL.
void BM_BillboardsGeometry(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* technique = billboardTechnique(render, kBillboards);
    technique->retain();
    for (auto _ : state) benchmark::DoNotOptimize(render->buildGeometry(technique));
    // Seconds per particle (target: 40n).
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(kBillboards), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    technique->release();
}
BENCHMARK(BM_BillboardsGeometry)->Unit(benchmark::kMicrosecond);

void BM_RibbonTrails(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    PSRibbonTrail trail("bench", "", 10, kTrails);
    trail.setTrailLength(100.0f);
    std::vector<Node*> nodes;
    for (int i = 0; i < kTrails; ++i) {
        Node* node = Node::create();
        node->retain();
        node->setPosition3D(Vec3(static_cast<float>(i % 50) * 9.0f, static_cast<float>(i / 50) * 30.0f, 0.0f));
        nodes.push_back(node);
        trail.addNode(node);
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const Vec3 p = nodes[i]->getPosition3D();
            nodes[i]->setPosition3D(Vec3(p.x + 3.0f * std::cos(t + static_cast<float>(i)), p.y + 3.0f, p.z));
        }
        trail.update(1.0f / 60.0f);
        trail.render(renderer, Mat4::IDENTITY, nullptr);
        state.PauseTiming();
        renderer->render();
        state.ResumeTiming();
    }
    // Seconds per trail and frame.
    state.counters["per_trail"] = benchmark::Counter(
        static_cast<double>(kTrails), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (Node* node : nodes) node->release();
}
BENCHMARK(BM_RibbonTrails)->Unit(benchmark::kMicrosecond);

// The director's frame with the 10,000 billboards drawn, Mesa included.
void BM_BillboardsFrameOnMesa(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    headless.scene->addChild(billboardTechnique(PSParticle3DQuadRender::create(), kBillboards));
    director->mainLoop();
    glFinish();
    for (auto _ : state) {
        director->mainLoop();
        glFinish();
    }
}
BENCHMARK(BM_BillboardsFrameOnMesa)->Unit(benchmark::kMillisecond);

constexpr uint32_t kLargeQuota = 100000;

// Preparation is the trail's first frame: a chain, a node and a record per
// slot of the quota. 0: no colour change given (the renderer's default
// fade); 1: a colour change of none; 2: a colour change that fades.
void BM_RibbonTrailPrepare(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    PSRibbonTrailRender* render = PSRibbonTrailRender::create();
    if (state.range(0) == 1) render->setColorChange(Vec4(0, 0, 0, 0));
    if (state.range(0) == 2) render->setColorChange(Vec4(0.2f, 0.1f, 0.1f, 0.3f));
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(kLargeQuota);
    technique->setRender(render);
    headless.scene->addChild(technique);
    for (auto _ : state) {
        render->prepare();
        state.PauseTiming();
        if (!render->getTrail()) state.SkipWithError("no trail");
        render->unPrepare();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    technique->removeFromParent();
}
BENCHMARK(BM_RibbonTrailPrepare)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The process's resident set in kB, from /proc.
long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kilobytes = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes;
}

// The memory of a renderer's first draw with one live particle at a quota
// of 100,000: 0 billboards, 1 spheres, 2 boxes. Once: the buffers stay
// afterwards.
void BM_FirstDrawMemory(benchmark::State& state) {
    HeadlessDirector headless;
    if (!headless.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    PSRender* render = nullptr;
    switch (state.range(0)) {
        case 0: render = PSParticle3DQuadRender::create(); break;
        case 1: render = PSSphereRender::create(); break;
        default: render = PSParticle3DBoxRender::create(); break;
    }
    PSParticleSystem3D* technique = billboardTechnique(render, 1);
    technique->setParticleQuota(kLargeQuota);
    technique->retain();
    Renderer* renderer = Director::getInstance()->getRenderer();
    const long before = residentKilobytes();
    for (auto _ : state) {
        render->render(renderer, Mat4::IDENTITY, technique);
        renderer->render();
        glFinish();
    }
    state.counters["resident_MB"] = static_cast<double>(residentKilobytes() - before) / 1024.0;
    technique->release();
}
BENCHMARK(BM_FirstDrawMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
