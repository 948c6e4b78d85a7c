// The bunnymark on the engine, written as a user of the engine writes a
// scene: N bouncing 16x16 sprites of one texture, children of the scene
// ("sprites") or of one SpriteBatchNode ("batch"), moved by the scene's
// scheduled update and drawn by the Director's own frame on the headless
// EGL view (1024x768, RGBA8, OpenGL ES 2.0). glFinish ends every frame, as
// in the raw GLES2 twin (bunnymark_raw_gles2), so the two compare.
//
//   usage: bunnymark N [sprites|batch]
//   env: BM_WARM, BM_FRAMES, BM_SHOT=file.ppm (the last frame),
//        BM_PHASES=1 (also a PHASES line: main-thread CPU ms per frame of the
//        update, the visit and the render; diagnostics, not for timed runs),
//        BM_PERF_CTL=fifo (perf's --control fifo: profiling is enabled for
//        the timed frames only); under valgrind --tool=callgrind
//        --collect-atstart=no only the timed frames are collected too
//
// The application's own frame driver paces frames like a display link, so
// the program calls Director::mainLoop itself, back to back.
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "tessel/tessel.h"
#include "workload.h"

using namespace tessel;

namespace {

class BunnyScene : public Scene {
public:
    static BunnyScene* create(Texture2D* texture, int count, bool batched) {
        auto* scene = new BunnyScene();
        if (!scene->init() || !scene->addBunnies(texture, count, batched)) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }

    void update(float delta) override {
        Scene::update(delta);
        bunnymark::moveBunnies(_bunnies);
        place();
    }

private:
    bool addBunnies(Texture2D* texture, int count, bool batched) {
        _bunnies = bunnymark::makeBunnies(count);
        Node* parent = this;
        if (batched) {
            SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(texture, count > 0 ? count : 1);
            if (!batch) return false;
            addChild(batch);
            parent = batch;
        }
        _sprites.reserve(_bunnies.size());
        for (size_t i = 0; i < _bunnies.size(); ++i) {
            Sprite* sprite = Sprite::createFromTexture(texture);
            if (!sprite) return false;
            parent->addChild(sprite);
            _sprites.push_back(sprite);
        }
        place();
        scheduleUpdate();
        return true;
    }

    // The workload's top-left corners, y down, to the engine's centres, y up.
    void place() {
        const float half = bunnymark::kSpriteSize * 0.5f;
        for (size_t i = 0; i < _sprites.size(); ++i) {
            _sprites[i]->setPosition(_bunnies[i].x + half, bunnymark::kHeight - _bunnies[i].y - half);
        }
    }

    std::vector<bunnymark::Bunny> _bunnies;
    std::vector<Sprite*> _sprites;
};

// BM_PHASES: main-thread CPU of the update (frame start to the after-update
// event), the visit (to the after-visit event, which follows the scene's
// render) split by a marker node drawn after every sprite, and the rest.
struct Phases {
    enum { UPDATE, VISIT, RENDER, REST, COUNT };
    bool on = false;
    double last = 0;
    double cpu[COUNT] = {};
    static double now() { return bunnymark::clockSeconds(CLOCK_THREAD_CPUTIME_ID); }
    void mark(int phase) {
        if (!on) return;
        const double t = now();
        cpu[phase] += t - last;
        last = t;
    }
};
Phases g_phases;

class VisitMarker : public Node {
public:
    static VisitMarker* create() {
        auto* node = new VisitMarker();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { g_phases.mark(Phases::VISIT); }
};

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "bunnymark: %s\n", what);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::string mode = argc > 2 ? argv[2] : "sprites";
    if (mode != "sprites" && mode != "batch") die("the mode is sprites or batch");
    const bool batched = mode == "batch";
    const char* name = batched ? "tessel_batch" : "tessel_sprites";
    const int warm = bunnymark::warmFrames(), frames = bunnymark::timedFrames();

    GLContextAttributes attributes;
    attributes.redBits = attributes.greenBits = attributes.blueBits = attributes.alphaBits = 8;
    attributes.depthBits = 16;
    attributes.stencilBits = 0;
    GLView::setGLContextAttrs(attributes);
    GLViewImpl* view = GLViewImpl::createHeadless("bunnymark", bunnymark::kWidth, bunnymark::kHeight);
    if (!view) die("no OpenGL ES 2.0 view");
    Director* director = Director::getInstance();
    director->setGLView(view);
    // The orthographic projection maps points to pixels exactly.
    director->setProjection(Director::Projection::_2D);
    glClearColor(32 / 255.f, 32 / 255.f, 48 / 255.f, 1);
    std::printf("RENDERER %s: %s | %s\n", name, glGetString(GL_RENDERER), glGetString(GL_VERSION));

    // Straight alpha: sprites blend with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
    // like the raw program.
    std::vector<unsigned char> pixels = bunnymark::makeTexture();
    auto* image = new Image();
    if (!image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), bunnymark::kSpriteSize,
                                  bunnymark::kSpriteSize, 8, false)) {
        die("Image::initFromRawPixels");
    }
    Texture2D* texture = director->getTextureCache()->addImage(image, "bunnymark disc");
    image->release();
    if (!texture) die("TextureCache::addImage");
    texture->setNearestFiltering();

    BunnyScene* scene = BunnyScene::create(texture, count, batched);
    if (!scene) die("the scene");
    g_phases.on = bunnymark::envInt("BM_PHASES", 0) != 0;
    if (g_phases.on) {
        scene->addChild(VisitMarker::create());
        EventDispatcher* events = director->getEventDispatcher();
        events->addCustomEventListener(Director::EVENT_AFTER_UPDATE,
                                       [](EventCustom*) { g_phases.mark(Phases::UPDATE); });
        events->addCustomEventListener(Director::EVENT_AFTER_VISIT,
                                       [](EventCustom*) { g_phases.mark(Phases::RENDER); });
    }
    director->runWithScene(scene);
    // The first frame enters the scene and draws the start positions; every
    // later frame moves the sprites once, as the raw program does.
    director->mainLoop();
    glFinish();

    FILE* perfControl = nullptr;
    if (const char* fifo = std::getenv("BM_PERF_CTL")) perfControl = std::fopen(fifo, "w");
    auto tellPerf = [perfControl](const char* command) {
        if (!perfControl) return;
        std::fputs(command, perfControl);
        std::fflush(perfControl);
    };

    bunnymark::Times start = bunnymark::Times::now();
    for (int frame = 0; frame < warm + frames; ++frame) {
        if (frame == warm) {
            tellPerf("enable\n");
            CALLGRIND_TOGGLE_COLLECT;
            start = bunnymark::Times::now();
            for (double& c : g_phases.cpu) c = 0;
        }
        g_phases.last = Phases::now();
        director->mainLoop();
        glFinish();
        g_phases.mark(Phases::REST);
    }
    const bunnymark::Times end = bunnymark::Times::now();
    CALLGRIND_TOGGLE_COLLECT;
    tellPerf("disable\n");
    if (perfControl) std::fclose(perfControl);
    bunnymark::report(name, count, frames, start, end);
    if (g_phases.on) {
        const double perFrame = 1000.0 / (frames > 0 ? frames : 1);
        std::printf("PHASES %s %d cpu_ms/frame update=%.3f visit=%.3f render=%.3f rest=%.3f\n", name, count,
                    g_phases.cpu[Phases::UPDATE] * perFrame, g_phases.cpu[Phases::VISIT] * perFrame,
                    g_phases.cpu[Phases::RENDER] * perFrame, g_phases.cpu[Phases::REST] * perFrame);
    }

    if (const char* shot = std::getenv("BM_SHOT")) {
        std::vector<unsigned char> rgba(4u * bunnymark::kWidth * bunnymark::kHeight);
        glReadPixels(0, 0, bunnymark::kWidth, bunnymark::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        bunnymark::writePPM(shot, rgba);
    }
    if (glGetError() != GL_NO_ERROR) die("GL error");
    director->end();
    director->mainLoop();
    return 0;
}
