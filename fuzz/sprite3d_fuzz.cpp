// Model bytes made into a 3D sprite on the headless director, drawn once in
// the running scene, with its animation evaluated at a few progress values.
// The first byte picks the form (even: ".c3b", odd: ".c3t"); the rest is the
// file. Nothing may crash, overread or allocate without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "headless_director.h"
#include "tessel/3d/animate3d.h"
#include "tessel/3d/animation3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/3d/sprite3d_cache.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/shaders.h"
#include "tessel/scene/scene.h"

using namespace tessel;

namespace {

const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-sprite3d-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return dir;
}

Scene* runningScene() {
    static Scene* scene = [] {
        Scene* s = Scene::create();
        s->retain();
        Director::getInstance()->runWithScene(s);
        return s;
    }();
    return scene;
}

}  // namespace

// The GL context, the programs and the scene are made before the first
// input, so that their cost does not count against its time limit.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Mesa's interpreting rasterizer: the JIT one compiles a shader variant
    // for each new vertex layout at its first draw, which takes seconds on a
    // busy machine and would count against an input's limit.
    setenv("GALLIUM_DRIVER", "softpipe", 0);
    if (fuzzsupport::ensureHeadlessDirector()) {
        runningScene();
        Director::getInstance()->mainLoop();
        for (const char* key : {SHADER_3D_POSITION, SHADER_3D_POSITION_TEXTURE, SHADER_3D_SKINPOSITION_TEXTURE}) {
            GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(key));
        }
        fuzzsupport::endOfInput();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !fuzzsupport::ensureHeadlessDirector()) return 0;
    const std::string path = scratchDirectory() + ((data[0] & 1) ? "m.c3t" : "m.c3b");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    Scene* scene = runningScene();
    if (Sprite3D* sprite = Sprite3D::create(path)) {
        sprite->setPosition(Vec2(32, 24));
        sprite->setScale(8);
        scene->addChild(sprite);
        Director::getInstance()->mainLoop();
        if (Animation3D* animation = Animation3D::create(path)) {
            Animate3D* animate = Animate3D::create(animation);
            animate->startWithTarget(sprite);
            for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) animate->update(t);
            sprite->getAABB();
            animate->stop();
        }
        sprite->removeFromParent();
    }
    // Every input is a new file under the same name.
    Sprite3DCache::destroyInstance();
    Animation3DCache::destroyInstance();
    Animate3D::clearTransitions();
    fuzzsupport::endOfInput();
    return 0;
}
