#pragma once

#include <cstdint>

namespace tessel {

// Hard limits on what a scripted system allocates. Pools grow as particles
// are emitted, up to their quotas, so a quota read as 4294967295 (or a ring
// of techniques emitting each other) would otherwise allocate without bound.
constexpr uint32_t kMaxVisualParticleQuota = 100000;
// Per emitted technique or emitted emitter pool.
constexpr uint32_t kMaxEmittedQuota = 1000;
// Every particle of a system, those of its emitted technique clones
// included: about 90 MB of particles, far more than a frame can draw.
constexpr uint32_t kMaxParticlesPerSystem = 250000;
// What a copied emitter, or each part of a copied technique, is charged to
// that budget, in particles: an emitter weighs about as much as this many
// particles, and without a charge a few emitters emitting copies of a large
// technique would multiply past any particle count.
constexpr uint32_t kParticlesPerCopiedPart = 4;
// Real effects use a handful of each; every emitter is cloned into each
// emitted copy of its technique and visited every frame.
constexpr uint32_t kMaxEmittersPerTechnique = 64;
constexpr uint32_t kMaxTechniquesPerSystem = 64;

}  // namespace tessel
