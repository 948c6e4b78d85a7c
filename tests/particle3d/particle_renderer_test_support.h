#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/headless_director.h"
#include "tessel/core/director.h"
#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/scene.h"

namespace tessel::test {

// A running scene on the headless view for renderers, which need GL
// programs; the script side is purged afterwards.
class ParticleRendererTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        getRandomEngine().seed(7);
        std::srand(7);
        PSRibbonTrail::resetSharedFadeClock();
        scene = Scene::create();
        director()->runWithScene(scene);
    }
    void TearDown() override {
        PSTranslateManager::destroyInstance();
        PSScriptCompiler::destroyInstance();
        PSMaterialCache::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }

    Renderer* renderer() const { return director()->getRenderer(); }

    // A technique with the renderer, not in the scene.
    static PSParticleSystem3D* technique(Particle3DRender* render, uint32_t quota = 500) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        system->setParticleQuota(quota);
        system->setRender(render);
        return system;
    }

    // A live visual particle of the technique (the pool owns it).
    static PSParticle3D* addParticle(PSParticleSystem3D* system, const Vec3& position, float width = 10.0f,
                                     float height = 10.0f, const Vec4& color = Vec4(1, 1, 1, 1)) {
        ParticlePool& pool = system->getParticlePool();
        if (pool.freeCount() == 0) pool.addData(new PSParticle3D());
        auto* particle = static_cast<PSParticle3D*>(pool.activateOne());
        particle->position = position;
        particle->width = width;
        particle->height = height;
        particle->depth = width;
        particle->color = color;
        return particle;
    }

    // Draws the technique once outside a frame (camera axes are the
    // world's) and runs the queued commands, so none outlives its renderer.
    void drawOnce(PSParticleSystem3D* system) {
        system->getRender()->render(renderer(), Mat4::IDENTITY, system);
        renderer()->render();
    }

    Scene* scene = nullptr;
};

}  // namespace tessel::test
