/*
 * Sums octaves of a 3D gradient noise over a doubled permutation table. initialise stores the
 * settings and fills the table that noise reads, so it must come before any evaluation. noise3D
 * adds up to the capped octave count, each octave at twice the frequency of the one before and
 * persistence times its amplitude.
 */
#include "tessel/particle3d/runtime/affectors/ps_noise.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The fixed permutation of the improved gradient noise.
constexpr int32_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// A fifth-degree smoothstep: 0 maps to 0, 1 to 1 and 0.5 to 0.5, with zero slope at both ends.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double lerp(double t, double a, double b) { return a + t * (b - a); }

// One of twelve edge directions, from the low four bits of the hash.
double grad(int32_t hash, double x, double y, double z) {
    const int32_t h = hash & 15;
    const double u = h < 8 ? x : y;
    // E.g. hash 5: h is 5, u is x, v is z, and bit 0 negates u, giving z - x.
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The lattice cell 0..255 of a finite coordinate, without converting a
// value out of integer range.
int32_t latticeCell(double floored) {
    double cell = std::fmod(floored, 256.0);
    // fmod keeps the sign, so -1 gives -1 and then 255, while 300 gives 44.
    if (cell < 0.0) cell += 256.0;
    return static_cast<int32_t>(cell) & 255;
}

}  // namespace

void PSNoise3D::initialise(uint16_t octaves, double frequency, double amplitude, double persistence) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    // Two copies make indices 0 to 511 valid, which noise needs.
    for (int i = 0; i < 256; ++i) _permutation[i] = _permutation[256 + i] = kPermutation[i];
}

double PSNoise3D::noise3D(double x, double y, double z) const {
    double sum = 0.0;
    double amplitude = _amplitude;
    double frequency = _frequency;
    // With zero octaves the sum stays 0.
    const uint16_t octaves = std::min(_octaves, kMaxEvaluatedOctaves);
    for (uint16_t octave = 0; octave < octaves; ++octave) {
        sum += amplitude * noise(frequency * x, frequency * y, frequency * z);
        // Frequency 1, amplitude 1, persistence 3 and two octaves give noise(x) + 3 * noise(2x).
        amplitude *= _persistence;
        frequency *= 2.0;
    }
    return sum;
}

double PSNoise3D::noise(double x, double y, double z) const {
    // Non-finite input returns 0 before floor or the cell mapping sees it.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int32_t X = latticeCell(fx), Y = latticeCell(fy), Z = latticeCell(fz);
    // Each coordinate becomes its fraction in [0, 1) within the cell.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x), v = fade(y), w = fade(z);
    const auto& p = _permutation;
    // Hashed indices stay in range: p values and cells are at most 255, so A, B, AA and the rest
    // reach at most 510, and their +1 lookups at most 511.
    const int32_t A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const int32_t B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    const double value =
        lerp(w,
             lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                  lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
             lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                  lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    // The result is never negative. At a lattice point every corner gradient gives 0, so the value
    // there is 0.
    return std::fabs(value);
}

}  // namespace tessel
