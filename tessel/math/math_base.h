#pragma once

namespace tessel {

// Two floats count as equal when they differ by less than this (2^-23).
constexpr float kFloatEpsilon = 1.1920929e-7f;

// Vector lengths below this are treated as zero: normalising leaves such a
// vector alone instead of dividing by (almost) nothing.
constexpr float kMathTolerance = 2e-37f;

}  // namespace tessel
