#pragma once

namespace tessel {
namespace test {

// Counts the allocations made through operator new on the calling thread
// between start and stop, so that a test can check that a frame allocates
// nothing. The scene tests' executable replaces operator new for this.
void startCountingAllocations();
// The number of allocations since the matching start.
long stopCountingAllocations();

}  // namespace test
}  // namespace tessel
