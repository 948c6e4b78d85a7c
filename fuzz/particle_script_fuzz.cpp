// Particle scripts come from resource files. The input is one whole script,
// loaded through PSParticleSystem3D::create beside a fixed materials folder,
// started, run for 30 frames and drawn on a headless director. Whatever the
// script asks for, a system stays within its particle caps, and memory stays
// flat from one input to the next.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "headless_director.h"
#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/scene/scene.h"

using namespace tessel;

namespace {

// <dir>/scripts for the inputs, <dir>/materials with two fixed materials.
const std::string& scriptsDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-particle-script-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        const std::string root = made ? std::string(made) : std::string("/tmp");
        ::mkdir((root + "/scripts").c_str(), 0700);
        ::mkdir((root + "/materials").c_str(), 0700);
        std::ofstream(root + "/materials/fixed.material")
            << "material Glow\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n   texture_unit\n   {\n"
               "    texture flare.png\n   }\n  }\n }\n}\n"
               "material Smoke\n{\n technique\n {\n  pass\n  {\n   scene_blend alpha_blend\n  }\n }\n}\n";
        return root + "/scripts";
    }();
    return dir;
}

Scene* runningScene() {
    static Scene* scene = [] {
        Scene* made = Scene::create();
        made->retain();
        Director::getInstance()->runWithScene(made);
        return made;
    }();
    return scene;
}

uint32_t aliveInTechniques(PSParticleSystem3D* system) {
    uint32_t alive = 0;
    for (Node* child : system->getChildren()) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (!technique) continue;
        if (technique->getParticlePool().getActiveDataList().size() > technique->getParticleQuota())
            __builtin_trap();
        alive += technique->getAliveParticleCount();
    }
    return alive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    Scene* scene = runningScene();
    // A name never used before, so every input is compiled afresh.
    static unsigned counter = 0;
    const std::string path = scriptsDirectory() + "/in" + std::to_string(counter++) + ".pu";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (PSParticleSystem3D* system = PSParticleSystem3D::create(path)) {
        scene->addChild(system);
        system->startParticleSystem();
        for (int frame = 0; frame < 30; ++frame) {
            system->update(1.0f / 30);
            for (Node* child : system->getChildren()) {
                if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) technique->update(1.0f / 30);
            }
            Director::getInstance()->drawScene();
            if (aliveInTechniques(system) > kMaxParticlesPerSystem) __builtin_trap();
        }
        scene->removeChild(system);
    }
    ::unlink(path.c_str());
    fuzzsupport::endOfInput();
    // The compiler keeps every file it compiled for the process, and every
    // input has a name of its own: drop them (the materials are translated
    // already), so that a long run holds one input's tree, not all of them.
    PSScriptCompiler::destroyInstance();
    return 0;
}
