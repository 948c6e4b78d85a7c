#pragma once

#include <cstdint>

#include "tessel/content/action_interval.h"
#include "tessel/math/color.h"

namespace tessel {

// Tints the node's colour to an end colour, each channel like an opacity fade.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    // No reverse: the start colour is only known once it runs.
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintTo() = default;

    ColorRGB _to;
    ColorRGB _from;
};

}  // namespace tessel
