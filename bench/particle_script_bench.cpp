// Particle scripts: lexing, parsing and compiling a script of 200
// techniques (a large effect library; the target is 10 MB/s or more, about
// 100 ns a token), and loading a materials folder of 500 files. Hostile
// shapes at the largest script the compiler reads (1 MiB): time and the
// peak resident memory they add (budget 1.5 s and 160 MiB); and 100,000
// materials added to and looked up in the cache.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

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
    const std::filesystem::path root(bench::tempPath("materials"));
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

// The peak resident set in kB since the last reset.
long peakResidentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kilobytes = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes;
}

// Starts the peak over from the current resident set, after the heap gave
// back what it holds free (else a later compile reuses it unseen).
void resetPeakResident() {
    ::malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// A script of the largest size read, made of the costliest pieces:
// 0 colons (a token a byte), 1 one statement of one-letter values (a token,
// a node and an atom every two bytes), 2 one-letter statements, one a line.
void BM_CompileLargestHostileScript(benchmark::State& state) {
    static const char* const kPieces[] = {":", " a", "a\n"};
    const std::string piece = kPieces[state.range(0)];
    std::string text = state.range(0) == 1 ? "v" : "";
    while (text.size() + piece.size() <= static_cast<std::size_t>(PSScriptCompiler::kMaxScriptBytes)) text += piece;
    const std::string path = bench::tempPath("hostile-script-with-a-long-name.pu");
    std::ofstream(path, std::ios::binary) << text;
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PSScriptCompiler::destroyInstance();
        resetPeakResident();
        const long before = peakResidentKilobytes();
        state.ResumeTiming();
        bool first = false;
        benchmark::DoNotOptimize(PSScriptCompiler::getInstance()->compile(path, first));
        state.PauseTiming();
        peak = std::max(peak, peakResidentKilobytes() - before);
        state.ResumeTiming();
    }
    state.counters["peak_added_MB"] = static_cast<double>(peak) / 1024.0;
    PSScriptCompiler::destroyInstance();
    std::remove(path.c_str());
}
BENCHMARK(BM_CompileLargestHostileScript)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Materials added to the cache and each looked up once by name.
void BM_AddMaterials(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PSMaterialCache::destroyInstance();
        std::vector<PSMaterial*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(PSMaterial::create());
            made.back()->name = "Effect/" + std::to_string(i);
        }
        state.ResumeTiming();
        PSMaterialCache* cache = PSMaterialCache::getInstance();
        for (PSMaterial* material : made) cache->addMaterial(material);
        for (PSMaterial* material : made) benchmark::DoNotOptimize(cache->getMaterial(material->name));
        state.PauseTiming();
        PSMaterialCache::destroyInstance();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddMaterials)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
