#pragma once

namespace tessel {
namespace test {

// glReadPixels calls made by this test program so far. The program defines
// glReadPixels itself (its definition wins over the GL library's at link
// time), counts and forwards: no allocation, so frames may be counted too.
int readPixelsCalls();

}  // namespace test
}  // namespace tessel
