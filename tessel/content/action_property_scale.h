#pragma once

#include "tessel/content/action_interval.h"

namespace tessel {

// Scales the node to an end scale on x, y and z.
class ScaleTo : public ActionInterval {
public:
    // The same scale on all three axes.
    static ScaleTo* create(float duration, float scale);
    // z ends at 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    ScaleTo* clone() const override;
    // No reverse: the start scale is only known once it runs.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;
    static ScaleTo* createWithEnd(float duration, float endX, float endY, float endZ);

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

}  // namespace tessel
