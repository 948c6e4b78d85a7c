#pragma once

#include <array>
#include <cstdint>

namespace tessel {

// Fractal sums of the absolute value of improved gradient noise.
class PSNoise3D {
public:
    // At most this many octaves are summed: each one doubles the frequency
    // and costs a full noise evaluation, and past a few dozen they add
    // nothing but cost.
    static constexpr uint16_t kMaxEvaluatedOctaves = 16;

    PSNoise3D() = default;
    virtual ~PSNoise3D() = default;

    void initialise(uint16_t octaves, double frequency = 1.0, double amplitude = 1.0, double persistence = 1.0);
    // The sum over the octaves; 0 with no octaves.
    double noise3D(double x, double y, double z) const;
    // One octave: never negative, 0 at lattice points and for coordinates
    // that are not finite.
    double noise(double x, double y, double z) const;

    const std::array<int32_t, 512>& getPermutation() const { return _permutation; }
    uint16_t getOctaves() const { return _octaves; }

private:
    std::array<int32_t, 512> _permutation{};
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
};

}  // namespace tessel
