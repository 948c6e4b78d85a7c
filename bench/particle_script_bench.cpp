// Particle scripts: lexing, parsing and compiling a script of 200
// techniques (a large effect library; the target is 10 MB/s or more, about
// 100 ns a token), and loading a materials folder of 500 files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tessel/core/autorelease_pool.h"
#include "tessel/particle3d/material.h"
#include "tessel/particle3d/script_compiler.h"
#include "tessel/particle3d/translate_manager.h"

namespace {

using namespace tessel;

std::string techniqueScript(int techniques) {
    std::string text = "// generated effect library\nsystem library\n{\n    scale 1 1 1\n";
    for (int i = 0; i < techniques; ++i) {
        const std::string n = std::to_string(i);
        text += "    technique t" + n + " : base\n    {\n"
                "        visual_particle_quota " + std::to_string(100 + i) + "\n"
                "        material \"Library/Flare " + n + "\"\n"
                "        default_particle_width 1.5\n        default_particle_height 2.25\n"
                "        renderer Billboard\n        {\n            billboard_type oriented_self\n"
                "            texture_coords_rows 4\n        }\n"
                "        emitter Box e" + n + "\n        {\n"
                "            emission_rate dyn_random\n            {\n                min 10\n                max 20\n"
                "            }\n            time_to_live 2.5\n            velocity 3\n"
                "            direction 0 1 0\n            colour 1 0.5 0.25 1\n            box_em_width 2\n"
                "        }\n"
                "        affector Gravity g" + n + "\n        {\n            position 0 -10 0\n"
                "            gravity 9.8\n        } // pulls down\n"
                "        affector Colour\n        {\n            time_colour 0 1 1 1 1\n"
                "            time_colour 1 0 0 0 0\n        }\n    }\n";
    }
    return text + "}\n";
}

const std::string& script() {
    static const std::string text = techniqueScript(200);
    return text;
}

void BM_LexScript(benchmark::State& state) {
    for (auto _ : state) {
        PSScriptTokenList tokens;
        PSScriptLexer().openLexer(script(), "library.pu", tokens);
        benchmark::DoNotOptimize(tokens.data());
        state.counters["tokens"] = static_cast<double>(tokens.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script().size()));
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

void BM_ParseScript(benchmark::State& state) {
    PSScriptTokenList tokens;
    PSScriptLexer().openLexer(script(), "library.pu", tokens);
    for (auto _ : state) {
        PSConcreteNodeList nodes;
        ScriptParser().parse(nodes, tokens);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script().size()));
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

// The whole way from text to abstract nodes, as a first compile does it.
void BM_CompileScript(benchmark::State& state) {
    for (auto _ : state) {
        PSScriptTokenList tokens;
        PSScriptLexer().openLexer(script(), "library.pu", tokens);
        PSConcreteNodeList nodes;
        ScriptParser().parse(nodes, tokens);
        PSScriptCompiler::getInstance()->compileNodes(nodes, "library.pu");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script().size()));
    PSScriptCompiler::destroyInstance();
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

// A folder of 500 material files in ten sub-folders, walked, compiled and
// translated from scratch each time.
void BM_LoadMaterialsFolder(benchmark::State& state) {
    char name[] = "/tmp/tessel-materials-bench-XXXXXX";
    if (!::mkdtemp(name)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path root(name);
    for (int i = 0; i < 500; ++i) {
        const std::filesystem::path folder = root / ("set" + std::to_string(i % 10));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("m" + std::to_string(i) + ".material"))
            << "material Effect/" << i << "\n{\n    technique\n    {\n        pass\n        {\n"
            << "            lighting off\n            scene_blend add\n            depth_write off\n"
            << "            diffuse 1 1 1 1\n            texture_unit\n            {\n"
            << "                texture flare" << i << ".png\n                tex_address_mode clamp\n"
            << "            }\n        }\n    }\n}\n";
    }
    for (auto _ : state) {
        PSScriptCompiler::destroyInstance();
        PSMaterialCache::destroyInstance();
        PSMaterialCache::getInstance()->loadMaterialsFromSearchPath(root.string());
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    if (!PSMaterialCache::getInstance()->getMaterial("Effect/499")) state.SkipWithError("materials missing");
    PSScriptCompiler::destroyInstance();
    PSMaterialCache::destroyInstance();
    PSTranslateManager::destroyInstance();
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
BENCHMARK(BM_LoadMaterialsFolder)->Unit(benchmark::kMillisecond);

}  // namespace
