#pragma once

#include "tessel/core/ref.h"

namespace tessel {

// One accelerometer sample.
class Acceleration : public Ref {
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

}  // namespace tessel
