// Particle systems made from scripts: PSParticleSystem3D::create of a
// 50-technique script, the first time (compiled and translated) and again
// (the cached tree, translation only); and a 10,000-particle system from a
// script, stepped and drawn on a headless director, per particle per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/scene.h"

namespace {

using namespace tessel;

// <dir>/scripts and an empty <dir>/materials in the program's own folder.
struct ScratchRoot {
    // Default member initializers run before the constructor body, so root already holds the
    // tempPath value here; create_directories also makes missing parents and does nothing for
    // folders that exist.
    ScratchRoot() {
        std::filesystem::create_directories(root + "/scripts");
        std::filesystem::create_directories(root + "/materials");
    }
    std::string root = bench::tempPath("particle-load");
};

// Function-local statics make the folders once, on the first call, and every later call returns
// the same path string.
const std::string& scriptsDirectory() {
    static const ScratchRoot scratch;
    static const std::string dir = scratch.root + "/scripts";
    return dir;
}

// The temporary ofstream truncates any earlier file of that name and is closed at the end of the
// statement, so the text is on disk before the path is returned; write failures are not checked.
std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = scriptsDirectory() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The immediately invoked lambda builds and writes the script once; later calls return the cached
// path.
const std::string& fiftyTechniqueScript() {
    static const std::string path = [] {
        std::string text = "system library\n{\n    scale 1 1 1\n";
        // Each pass adds technique t<i> with emitter Box e<i>, so i from 0 to 49 gives t0..t49 and
        // e0..e49.
        for (int i = 0; i < 50; ++i) {
            const std::string n = std::to_string(i);
            text += "    technique t" + n + "\n    {\n        visual_particle_quota 100\n"
                    "        material Flare\n        default_particle_width 1.5\n"
                    "        emitter Box e" + n + "\n        {\n"
                    "            emission_rate dyn_random\n            {\n                min 10\n"
                    "                max 20\n            }\n            time_to_live 2.5\n            velocity 3\n"
                    "            direction 0 1 0\n            colour 1 0.5 0.25 1\n            box_em_width 2\n"
                    "        }\n        observer OnCount\n        {\n            count_threshold greater_than 50\n"
                    "            handler DoScale\n            {\n                scale_fraction 0.5\n            }\n"
                    "        }\n        behaviour Slave\n        {\n        }\n    }\n";
        }
        // The closing brace ends the system block opened in the first line of text.
        return writeScript("library.pu", text + "}\n");
    }();
    return path;
}

void BM_CreateFromScriptFirst(benchmark::State& state) {
    const std::string& path = fiftyTechniqueScript();
    for (auto _ : state) {
        // The destruction of the previous iteration's compiler happens inside the timed region, so
        // its cost is counted with the create.
        PSScriptCompiler::destroyInstance();  // nothing cached: read, compile, translate
        benchmark::DoNotOptimize(PSParticleSystem3D::create(path));
        // Clearing the pool frees the autoreleased systems without timing it and keeps memory flat
        // across iterations.
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateFromScriptFirst)->Unit(benchmark::kMillisecond);

void BM_CreateFromScriptCached(benchmark::State& state) {
    const std::string& path = fiftyTechniqueScript();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // This system is autoreleased and freed by the first clear inside the loop; only the warm
    // cache outlives it.
    PSParticleSystem3D::create(path);  // compiles once
    for (auto _ : state) {
        benchmark::DoNotOptimize(PSParticleSystem3D::create(path));
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateFromScriptCached)->Unit(benchmark::kMillisecond);

// One technique kept at 10,000 live particles; each frame steps it and
// draws the scene it is in. Time per particle per frame.
void BM_ScriptedSystem10000StepAndDraw(benchmark::State& state) {
    // The static view is created once per process and reused each time the benchmark function runs
    // again.
    static GLViewImpl* view = GLViewImpl::createHeadless("bench", 64, 48);
    if (!view) {
        state.SkipWithError("no headless GL view");
        return;
    }
    Director* director = Director::getInstance();
    director->setGLView(view);
    // The file is rewritten under the same name on every run of this benchmark.
    const std::string path = writeScript(
        "crowd.pu",
        "system crowd\n{\n    technique t\n    {\n        visual_particle_quota 10000\n"
        "        emitter Box\n        {\n            emission_rate 1000000\n            time_to_live 1000\n"
        "            velocity 1\n            box_em_width 10\n        }\n    }\n}\n");
    PSParticleSystem3D* system = PSParticleSystem3D::create(path);
    if (!system) {
        state.SkipWithError("the script gave no system");
        return;
    }
    Scene* scene = Scene::create();
    scene->addChild(system);
    director->runWithScene(scene);
    system->startParticleSystem();
    // Techniques are children of the system node, and the script declares only one, so the first
    // child is stepped directly.
    auto* technique = dynamic_cast<PSParticleSystem3D*>(system->getChildren().at(0));
    for (int i = 0; i < 3; ++i) technique->update(0.1f);  // fill to the quota
    // Alive is read once after warm-up and used for every counter, so the per-particle figures
    // assume the count stays the same during the timed frames.
    const uint32_t alive = technique->getAliveParticleCount();
    for (auto _ : state) {
        technique->update(1.0f / 60);
        director->drawScene();
    }
    state.counters["particles"] = alive;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * alive);
    // kIsRate divides by elapsed seconds and kInvert takes the reciprocal, giving seconds per
    // particle-frame: 1000 iterations of 10,000 particles in 0.5 s gives 5e-8, printed as 50n.
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * alive,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptedSystem10000StepAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
