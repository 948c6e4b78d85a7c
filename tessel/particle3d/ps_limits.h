#pragma once

#include <cstdint>

namespace tessel {

// Hard limits on what a scripted system allocates. Pools are filled to
// their quotas at once, so a quota read as 4294967295 (or a ring of
// techniques emitting each other) would otherwise allocate without bound.
constexpr uint32_t kMaxVisualParticleQuota = 100000;
// Per emitted technique or emitted emitter pool.
constexpr uint32_t kMaxEmittedQuota = 1000;
// Every particle of a system, those of its emitted technique clones included.
constexpr uint32_t kMaxParticlesPerSystem = 1000000;

}  // namespace tessel
