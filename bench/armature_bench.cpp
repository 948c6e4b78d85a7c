// 100 armatures of 30 bones, every bone with a sprite skin and ten key
// frames of one looping movement. The armature step (movement, tweens, bone
// transforms, skins) and the visit should stay within 300 ns of CPU per bone
// per frame; the whole frame with Mesa's drawing is reported apart.
//
// BM_ArmatureUpdateAndVisit is the figure held to 300 ns: frames back to
// back, each visit queueing the skins' commands into a renderer without a
// GL view, whose render only empties its queues (nothing is drawn). It
// splits the figure into step and visit and counts the allocations of the
// step and the visit (none in a steady frame).
//
// The variants show what the main thread's caches cost. On this machine a
// thread that sleeps a few milliseconds comes back to a core whose caches
// no longer hold its data, whatever it waited for: waiting for Mesa to draw
// each frame (BM_ArmatureUpdateAndVisitAfterDrawing) and a plain 4 ms sleep
// without drawing (BM_ArmatureUpdateAndVisitAfterSleep) raise the figure
// alike, even for armatures small enough to fit in the core's own cache
// (the argument is the number of armatures).
// Emptying every cache (BM_ArmatureUpdateAndVisitColdCaches) bounds it.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "support/allocations/allocation_counter.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace {

using namespace tessel;

constexpr int kArmatures = 100;
constexpr int kBones = 30;
constexpr int kKeyFrames = 10;
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;

// CPU time of the calling thread: Mesa's own threads are not counted.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nanoseconds per bone per frame of `seconds` spent over `frames` frames.
double perBone(double seconds, double frames, int armatures = kArmatures) {
    return frames > 0 ? seconds * 1e9 / (frames * armatures * kBones) : 0.0;
}

std::string armatureText() {
    std::string bones, frames;
    char buffer[256];
    for (int b = 0; b < kBones; ++b) {
        std::snprintf(buffer, sizeof buffer, R"(%s{"name": "b%d", "parent": "%s", "x": %d, "y": 4, "z": %d,)"
                                             R"( "display_data": [{"name": "part%d.png"}]})",
                      b ? ", " : "", b, b ? ("b" + std::to_string((b - 1) / 2)).c_str() : "", b % 5, b, b % 4);
        bones += buffer;
        std::snprintf(buffer, sizeof buffer, R"(%s{"name": "b%d", "frame_data": [)", b ? ", " : "", b);
        frames += buffer;
        for (int f = 0; f < kKeyFrames; ++f) {
            std::snprintf(buffer, sizeof buffer, R"(%s{"fi": %d, "x": %d, "y": %d, "kX": 0.%d, "kY": -0.%d, "cX": 1.%d})",
                          f ? ", " : "", f * 6, f % 3, f % 4, f, f, f % 3);
            frames += buffer;
        }
        frames += "]}";
    }
    return R"({"armature_data": [{"name": "runner", "version": 1.0, "bone_data": [)" + bones +
           R"(]}], "animation_data": [{"name": "runner", "mov_data": [{"name": "run", "dr": 60, "lp": true, )"
           R"("mov_bone_data": [)" +
           frames + "]}]}]}";
}

// A headless view with four 16 x 16 frames "part0.png" .. "part3.png".
struct Stage {
    explicit Stage(int armatureCount = kArmatures) {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("armature bench", kViewWidth, kViewHeight);
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);

        std::vector<unsigned char> pixels(64 * 16 * 4, 255);
        auto* image = new Image();
        image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 16, 8, true);
        Texture2D* sheet = Director::getInstance()->getTextureCache()->addImage(image, "armature bench sheet");
        image->release();
        ValueMap frames;
        for (int i = 0; i < 4; ++i) {
            ValueMap frame;
            frame["frame"] = Value("{{" + std::to_string(i * 16) + ",0},{16,16}}");
            frame["offset"] = Value("{0,0}");
            frame["rotated"] = Value(false);
            frame["sourceColorRect"] = Value("{{0,0},{16,16}}");
            frame["sourceSize"] = Value("{16,16}");
            frames["part" + std::to_string(i) + ".png"] = Value(frame);
        }
        ValueMap metadata;
        metadata["format"] = Value(2);
        ValueMap dictionary;
        dictionary["frames"] = Value(frames);
        dictionary["metadata"] = Value(metadata);
        SpriteFrameCache::getInstance()->addFramesFromDictionary(dictionary, sheet);

        studio::DataInfo info;
        info.filePath = "runner.json";
        studio::DataReaderHelper::addDataFromJsonCache(armatureText(), &info);

        scene = Scene::create();
        for (int i = 0; i < armatureCount; ++i) {
            studio::Armature* armature = studio::Armature::create("runner");
            armature->setPosition(static_cast<float>(40 + (i % 10) * 44), static_cast<float>(30 + (i / 10) * 30));
            armature->getAnimation()->play("run");
            // Each one at its own place in the movement.
            armature->getAnimation()->gotoAndPlay(i % 60);
            scene->addChild(armature);
            armatures.push_back(armature);
        }
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->mainLoop();
        glFinish();
    }
    ~Stage() {
        armatures.clear();
        if (view) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        studio::ArmatureDataManager::destroyInstance();
        Configuration::destroyInstance();
    }

    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
    std::vector<studio::Armature*> armatures;
};

// What happens between one frame's visit and the next frame's step, after
// the renderer submitted the frame to Mesa.
enum class BetweenFrames {
    Nothing,         // nothing drawn, the next frame at once
    WaitForDrawing,  // Mesa draws; the main thread sleeps until it drew
    Sleep,           // nothing drawn, a 4 ms sleep
    EmptyCaches,     // Mesa draws, then the main thread goes through 64 MB
};

// The step and the visit of one frame, timed on the main thread's CPU
// clock and split into step and visit, with their allocations counted.
// The armature count is the benchmark's argument.
void stepAndVisit(benchmark::State& state, BetweenFrames between) {
    const int armatures = static_cast<int>(state.range(0));
    Stage stage(armatures);
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // Without a GL view a renderer's render only empties its queues.
    Renderer undrawn;
    const bool draws = between == BetweenFrames::WaitForDrawing || between == BetweenFrames::EmptyCaches;
    Renderer* renderer = draws ? Director::getInstance()->getRenderer() : &undrawn;
    const Mat4 identity;
    std::vector<unsigned char> sweep(between == BetweenFrames::EmptyCaches ? 64u << 20 : 0, 1);
    unsigned sum = 0;
    // One frame untimed, so that the renderer's queues have grown to size.
    stage.scene->visit(renderer, identity, 0);
    renderer->render();
    double stepSeconds = 0.0, visitSeconds = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        double start = 0.0, stepped = 0.0, visited = 0.0;
        {
            const tessel::test::AllocationCounter counter;
            start = threadSeconds();
            for (studio::Armature* armature : stage.armatures) armature->update(1.0f / 60.0f);
            stepped = threadSeconds();
            stage.scene->visit(renderer, identity, 0);
            visited = threadSeconds();
            allocations += counter.count();
        }
        stepSeconds += stepped - start;
        visitSeconds += visited - stepped;
        state.PauseTiming();
        renderer->render();
        switch (between) {
            case BetweenFrames::Nothing:
                break;
            case BetweenFrames::WaitForDrawing:
                glFinish();
                break;
            case BetweenFrames::Sleep: {
                const timespec pause{0, 4'000'000};
                nanosleep(&pause, nullptr);
                break;
            }
            case BetweenFrames::EmptyCaches:
                glFinish();
                for (size_t i = 0; i < sweep.size(); i += 64) sum += ++sweep[i];
                benchmark::DoNotOptimize(sum);
                break;
        }
        state.ResumeTiming();
    }
    glFinish();
    const double frames = static_cast<double>(state.iterations());
    state.counters["bones"] = armatures * kBones;
    state.counters["ns_per_bone"] = perBone(stepSeconds + visitSeconds, frames, armatures);
    state.counters["step_ns_per_bone"] = perBone(stepSeconds, frames, armatures);
    state.counters["visit_ns_per_bone"] = perBone(visitSeconds, frames, armatures);
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
}

// ns_per_bone is the figure held to 300 ns.
void BM_ArmatureUpdateAndVisit(benchmark::State& state) { stepAndVisit(state, BetweenFrames::Nothing); }
BENCHMARK(BM_ArmatureUpdateAndVisit)->Arg(kArmatures)->Unit(benchmark::kMillisecond);

void BM_ArmatureUpdateAndVisitAfterDrawing(benchmark::State& state) {
    stepAndVisit(state, BetweenFrames::WaitForDrawing);
}
BENCHMARK(BM_ArmatureUpdateAndVisitAfterDrawing)->Arg(10)->Arg(kArmatures)->Unit(benchmark::kMillisecond);

void BM_ArmatureUpdateAndVisitAfterSleep(benchmark::State& state) { stepAndVisit(state, BetweenFrames::Sleep); }
BENCHMARK(BM_ArmatureUpdateAndVisitAfterSleep)->Arg(10)->Arg(kArmatures)->Unit(benchmark::kMillisecond);

void BM_ArmatureUpdateAndVisitColdCaches(benchmark::State& state) {
    stepAndVisit(state, BetweenFrames::EmptyCaches);
}
BENCHMARK(BM_ArmatureUpdateAndVisitColdCaches)->Arg(kArmatures)->Unit(benchmark::kMillisecond);

// The visit alone (skins placed and queued), the movements standing still.
void BM_ArmatureVisitOnly(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    const Mat4 identity;
    for (auto _ : state) {
        stage.scene->visit(renderer, identity, 0);
        state.PauseTiming();
        renderer->render();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["ns_per_bone"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kArmatures * kBones,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArmatureVisitOnly)->Unit(benchmark::kMillisecond);

// The armature step alone, without the visit.
void BM_ArmatureUpdateOnly(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    for (auto _ : state) {
        for (studio::Armature* armature : stage.armatures) armature->update(1.0f / 60.0f);
    }
    state.counters["ns_per_bone"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kArmatures * kBones,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArmatureUpdateOnly)->Unit(benchmark::kMillisecond);

void BM_ArmatureWholeFrameOnMesa(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    for (auto _ : state) {
        director->mainLoop();
        glFinish();
    }
    state.counters["bones"] = kArmatures * kBones;
}
BENCHMARK(BM_ArmatureWholeFrameOnMesa)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
