// Armature files of hostile shapes, each read through the registry, made
// into an armature that plays its movement for ten frames, and unloaded. The
// budget for such a file is 1.5 s and 160 MiB above what the program held
// before; "peak_MiB" is the rise of the peak resident size during the load.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"

namespace {

using namespace tessel;

// The peak resident size in MiB since the last reset.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// Hands freed memory back first, so that what an earlier load left in the
// allocator does not hide what this one takes.
void resetPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A chain of 100,000 bones, listed children first, and a movement naming
// every bone.
std::string boneChain() {
    const int count = 100000;
    std::string bones, movBones;
    for (int i = count - 1; i >= 0; --i) {
        const std::string name = "b" + std::to_string(i);
        bones += std::string(bones.empty() ? "" : ",") + R"({"name":")" + name + "\"" +
                 (i ? R"(,"parent":"b)" + std::to_string(i - 1) + "\"" : "") + "}";
        movBones += std::string(movBones.empty() ? "" : ",") + R"({"name":")" + name +
                    R"(","frame_data":[{"fi":0},{"fi":9,"x":1}]})";
    }
    return R"({"armature_data":[{"name":"hostile","version":1.0,"bone_data":[)" + bones +
           R"(]}],"animation_data":[{"name":"hostile","mov_data":[{"name":"m","dr":10,"mov_bone_data":[)" + movBones +
           "]}]}]}";
}

// 30,000 bones in a chain, every one in the movement.
std::string xmlMovement() {
    const int count = 30000;
    std::string bones, movBones;
    for (int i = 0; i < count; ++i) {
        const std::string name = "b" + std::to_string(i);
        bones += R"(<b name=")" + name + "\"" + (i ? R"( parent="b)" + std::to_string(i - 1) + "\"" : "") + "/>";
        movBones += R"(<b name=")" + name + R"("><f x="1" dr="5"/><f x="2" dr="5"/></b>)";
    }
    return R"(<skeleton><armatures><armature name="hostile">)" + bones +
           R"(</armature></armatures><animations><animation name="hostile"><mov name="m" dr="10">)" + movBones +
           "</mov></animation></animations></skeleton>";
}

// One bone with a movement of 1,000,000 key frames.
std::string longMovement() {
    const int frames = 1000000;
    std::string text = R"({"armature_data":[{"name":"hostile","version":1.0,"bone_data":[{"name":"b"}]}],)"
                       R"("animation_data":[{"name":"hostile","mov_data":[{"name":"m","dr":1000000,)"
                       R"("mov_bone_data":[{"name":"b","frame_data":[)";
    for (int i = 0; i < frames; ++i) text += (i ? ",{\"fi\":" : "{\"fi\":") + std::to_string(i) + "}";
    return text + "]}]}]}]}";
}

// Twenty movement bones of 100,000 frames each: every count below its own
// limit, together far beyond a file's.
std::string manyFrames() {
    std::string boneData, movBones;
    for (int b = 0; b < 20; ++b) {
        const std::string name = "b" + std::to_string(b);
        boneData += (b ? "," : "") + std::string(R"({"name":")") + name + "\"}";
        movBones += (b ? "," : "") + std::string(R"({"name":")") + name + R"(","frame_data":[)";
        for (int i = 0; i < 100000; ++i) movBones += i ? ",{}" : "{}";
        movBones += "]}";
    }
    return R"({"armature_data":[{"name":"hostile","version":1.0,"bone_data":[)" + boneData +
           R"(]}],"animation_data":[{"name":"hostile","mov_data":[{"name":"m","dr":10,"mov_bone_data":[)" +
           movBones + "]}]}]}";
}

// Four bones showing the armature itself, tinted by their key frames.
std::string selfNesting() {
    std::string bones, movBones;
    for (int b = 0; b < 4; ++b) {
        const std::string name = "b" + std::to_string(b);
        bones += (b ? "," : "") + std::string(R"({"name":")") + name +
                 R"(","display_data":[{"displayType":1,"name":"hostile"}]})";
        movBones += (b ? "," : "") + std::string(R"({"name":")") + name +
                    R"(","frame_data":[{"fi":0,"dI":0,"color":{"a":200,"r":90,"g":180,"b":40}},)"
                    R"({"fi":9,"dI":0,"color":{"a":100,"r":250,"g":20,"b":140}}]})";
    }
    return R"({"armature_data":[{"name":"hostile","version":1.1,"bone_data":[)" + bones +
           R"(]}],"animation_data":[{"name":"hostile","mov_data":[{"name":"m","dr":10,"mov_bone_data":[)" +
           movBones + "]}]}]}";
}

// 3,968 bones of 32 sprite displays each: as many as the record limit
// takes, a node for every display.
std::string manyDisplays() {
    std::string sprites;
    for (int d = 0; d < 32; ++d) sprites += d ? ",{}" : "{}";
    std::string bones;
    for (int b = 0; b < 3968; ++b) {
        bones += (b ? "," : "") + std::string(R"({"name":"b)") + std::to_string(b) + R"(","display_data":[)" +
                 sprites + "]}";
    }
    return R"({"armature_data":[{"name":"hostile","version":1.0,"bone_data":[)" + bones +
           R"(]}],"animation_data":[{"name":"hostile","mov_data":[{"name":"m","dr":10,"mov_bone_data":[)"
           R"({"name":"b0","frame_data":[{"fi":0,"dI":0},{"fi":9,"dI":31}]}]}]}]})";
}

// Armatures take the engine's shaders: a headless view, made once.
bool haveView() {
    static const bool made = [] {
        GLView::setGLContextAttrs(GLContextAttributes());
        GLViewImpl* view = GLViewImpl::createHeadless("armature hostile bench", 64, 64);
        if (!view) return false;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);
        return true;
    }();
    return made;
}

void loadAndPlay(benchmark::State& state, const std::string& fileName, const std::string& content) {
    if (!haveView()) {
        state.SkipWithError("no headless view");
        return;
    }
    const std::string path = bench::tempPath(fileName);
    std::ofstream(path, std::ios::binary) << content;

    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        const double before = peakResidentMiB();
        state.ResumeTiming();
        studio::ArmatureDataManager* registry = studio::ArmatureDataManager::getInstance();
        registry->addArmatureFileInfo(path);
        studio::Armature* armature = studio::Armature::create("hostile");
        if (armature) {
            armature->getAnimation()->play("m");
            for (int frame = 0; frame < 10; ++frame) armature->update(1.0f / 60.0f);
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        registry->removeArmatureFileInfo(path);
        peak = std::max(peak, peakResidentMiB() - before);
    }
    state.counters["peak_MiB"] = peak;
    std::remove(path.c_str());
}

void BM_HostileBoneChain(benchmark::State& state) { loadAndPlay(state, "chain.json", boneChain()); }
void BM_HostileXmlMovement(benchmark::State& state) { loadAndPlay(state, "movement.xml", xmlMovement()); }
void BM_HostileLongMovement(benchmark::State& state) { loadAndPlay(state, "long.json", longMovement()); }
void BM_HostileManyFrames(benchmark::State& state) { loadAndPlay(state, "frames.json", manyFrames()); }
void BM_HostileSelfNesting(benchmark::State& state) { loadAndPlay(state, "nest.json", selfNesting()); }
void BM_HostileManyDisplays(benchmark::State& state) { loadAndPlay(state, "displays.json", manyDisplays()); }

BENCHMARK(BM_HostileBoneChain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileXmlMovement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileLongMovement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileManyFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileSelfNesting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileManyDisplays)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
