// Loading a JSON armature file of 200 bones and 20 movements (five key
// frames per bone and movement) into the registry, against RapidJSON parsing
// the same text alone. Loading should stay within three times the parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <rapidjson/document.h>

#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"

namespace {

// Twenty movements of 200 bones, with five frames each, make 20,000 key frame objects in the text.
constexpr int kBones = 200;
constexpr int kMovements = 20;
constexpr int kFrames = 5;

// Bone b names bone b-1 as its parent, so the bones form one chain 200 deep; a leading ", "
// separates every entry but the first.
std::string armatureText() {
    std::string text = R"({"content_scale": 1, "armature_data": [{"name": "big", "version": 1.1, "bone_data": [)";
    char buffer[512];
    for (int b = 0; b < kBones; ++b) {
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"name": "bone%d", "parent": "%s", "x": %d.5, "y": -%d.25, "z": %d, "kX": 0.%d, )"
                      R"("kY": -0.%d, "cX": 1, "cY": 1, "display_data": [{"displayType": 0, "name": "part%d.png", )"
                      R"("skin_data": [{"x": 1.5, "y": 2.5, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]})",
                      b ? ", " : "", b, b ? ("bone" + std::to_string(b - 1)).c_str() : "", b, b, b % 7, b % 9,
                      b % 9, b);
        text += buffer;
    }
    text += R"(]}], "animation_data": [{"name": "big", "mov_data": [)";
    for (int m = 0; m < kMovements; ++m) {
        std::snprintf(buffer, sizeof buffer, R"(%s{"name": "move%d", "dr": 40, "to": 6, "drTW": 40, "lp": true, )"
                                             R"("sc": 1, "twE": 0, "mov_bone_data": [)",
                      m ? ", " : "", m);
        text += buffer;
        for (int b = 0; b < kBones; ++b) {
            std::snprintf(buffer, sizeof buffer, R"(%s{"name": "bone%d", "dl": 0, "frame_data": [)", b ? ", " : "", b);
            text += buffer;
            for (int f = 0; f < kFrames; ++f) {
                // Frame indices run 0, 10, 20, 30, 40, ending at the movement's duration of 40;
                // green runs from 200 to 204.
                std::snprintf(buffer, sizeof buffer,
                              R"(%s{"fi": %d, "x": %d.125, "y": %d.5, "z": 0, "kX": 0.%d, "kY": -0.%d, "cX": 1.%d, )"
                              R"("cY": 1, "dI": 0, "twE": 0, "tweenFrame": true, "color": {"a": 255, "r": 255, )"
                              R"("g": %d, "b": 255}})",
                              f ? ", " : "", f * 10, f, m, f + 1, f + 2, b % 10, 200 + f);
                text += buffer;
            }
            text += "]}";
        }
        text += "]}";
    }
    text += "]}]}";
    return text;
}

// Built once on the first call and kept, so neither benchmark times the building of the text.
const std::string& text() {
    static const std::string t = armatureText();
    return t;
}

void BM_ParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh document each iteration, so its allocation and release are part of the timed
        // parse.
        rapidjson::Document document;
        // The iterative flag makes RapidJSON parse without recursion.
        document.Parse<rapidjson::kParseIterativeFlag>(text().data(), text().size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    // Bytes are the text length times the iterations, so both benchmarks report the same
    // throughput measure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond);

void BM_LoadIntoRegistry(benchmark::State& state) {
    studio::ArmatureDataManager* registry = studio::ArmatureDataManager::getInstance();
    for (auto _ : state) {
        studio::DataInfo info;
        info.filePath = "big.json";
        studio::DataReaderHelper::addDataFromJsonCache(text(), &info);
        state.PauseTiming();
        // Unloading is untimed, so the figure covers only the load; it removes the file under the
        // same name given in info.filePath.
        registry->removeArmatureFileInfo("big.json");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    // Destroys the registry once the run ends.
    studio::ArmatureDataManager::destroyInstance();
}
BENCHMARK(BM_LoadIntoRegistry)->Unit(benchmark::kMillisecond);

}  // namespace
