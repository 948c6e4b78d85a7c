#pragma once

#include <cstdint>

#include "tessel/core/director.h"

namespace tessel {
namespace test {

// A clock that only moves when told to, for deterministic frame deltas.
class ManualClock {
public:
    void advance(double seconds) { _microseconds += static_cast<int64_t>(seconds * 1e6 + 0.5); }
    // While failing, reading the clock fails.
    void setFailing(bool failing) { _failing = failing; }

    // A reader for Director::setClock; the clock must outlive its use.
    ClockReader reader() {
        return [this](ClockTime& now) {
            if (_failing) return false;
            now.seconds = _microseconds / 1000000;
            now.microseconds = _microseconds % 1000000;
            return true;
        };
    }

private:
    int64_t _microseconds = 1000000000LL * 1000000LL;  // far from zero, like a wall clock
    bool _failing = false;
};

}  // namespace test
}  // namespace tessel
