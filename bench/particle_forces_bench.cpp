// Per-particle cost of the force field and the colliders, over 10,000
// particles per frame. Targets: the force field with two octaves (twelve
// noise evaluations) at most 1 us of CPU per particle per frame; a box,
// sphere or plane collider at most 30 ns per particle.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/particle3d/runtime/affectors/ps_box_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/affectors/ps_plane_collider.h"
#include "tessel/particle3d/runtime/affectors/ps_sphere_collider.h"

namespace {

constexpr int kParticles = 10000;

// Particles spread through a 400-unit cube around the origin, all moving.
std::vector<tessel::PSParticle3D> makeParticles() {
    std::vector<tessel::PSParticle3D> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        particles[i].position = tessel::Vec3(static_cast<float>(i % 20) * 20 - 200, static_cast<float>(i / 20 % 20) * 20 - 200,
                                             static_cast<float>(i / 400) * 16 - 200);
        particles[i].direction = tessel::Vec3(1, -2, 3);
    }
    return particles;
}

void runFrames(benchmark::State& state, tessel::PSAffector* affector) {
    std::vector<tessel::PSParticle3D> particles = makeParticles();
    std::vector<tessel::Vec3> start;
    for (const tessel::PSParticle3D& particle : particles) start.push_back(particle.position);
    for (auto _ : state) {
        affector->preUpdateAffector(0.016f);
        for (tessel::PSParticle3D& particle : particles) affector->affectParticle(&particle, 0.016f);
        // Keep the particles where they started, so every frame does the same work.
        state.PauseTiming();
        for (int i = 0; i < kParticles; ++i) {
            particles[i].position = start[i];
            particles[i].direction = tessel::Vec3(1, -2, 3);
        }
        state.ResumeTiming();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_ForceFieldTwoOctaves(benchmark::State& state) {
    tessel::PSForceFieldAffector* field = tessel::PSForceFieldAffector::create();
    field->retain();
    field->prepare();
    runFrames(state, field);
    field->release();
}
BENCHMARK(BM_ForceFieldTwoOctaves)->Unit(benchmark::kMillisecond);

void BM_BoxCollider(benchmark::State& state) {
    tessel::PSBoxCollider* collider = tessel::PSBoxCollider::create();
    collider->retain();
    runFrames(state, collider);
    collider->release();
}
BENCHMARK(BM_BoxCollider)->Unit(benchmark::kMicrosecond);

void BM_SphereCollider(benchmark::State& state) {
    tessel::PSSphereCollider* collider = tessel::PSSphereCollider::create();
    collider->retain();
    runFrames(state, collider);
    collider->release();
}
BENCHMARK(BM_SphereCollider)->Unit(benchmark::kMicrosecond);

void BM_PlaneCollider(benchmark::State& state) {
    tessel::PSPlaneCollider* collider = tessel::PSPlaneCollider::create();
    collider->retain();
    collider->setNormal(tessel::Vec3(0, 1, 0));
    runFrames(state, collider);
    collider->release();
}
BENCHMARK(BM_PlaneCollider)->Unit(benchmark::kMicrosecond);

}  // namespace
