#pragma once

#include <cstdint>

#include "tessel/content/action_interval.h"

namespace tessel {

// Fades the node's opacity to an end value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    ~FadeTo() override;

    FadeTo* clone() const override;
    // No reverse: the start opacity is only known once it runs.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    bool initWithOpacity(float duration, uint8_t opacity);
    // Makes this fade end where `linked` began; holds a reference to it.
    void setReverseAction(FadeTo* linked);
    // The linked fade's start opacity when it has started, else `fallback`.
    uint8_t linkedStartOpacity(uint8_t fallback) const;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    bool _hasStarted = false;
    // Set by FadeIn/FadeOut::reverse. Retained, so the link stays valid when
    // the reverse runs without the fade it came from.
    FadeTo* _reverseAction = nullptr;
};

// Fades to full opacity, or back to where its linked fade-out began.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    // A FadeOut that ends at the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;
    friend class FadeOut;
};

// Fades to transparent, or back to where its linked fade-in began.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    // A FadeIn that ends at the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;
    friend class FadeIn;
};

}  // namespace tessel
