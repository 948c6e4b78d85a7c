#pragma once

#include "tessel/core/ref.h"

namespace tessel {

// Audio objects that can be muted (silent but running) and disabled
// (stopped, refusing to play) as a whole.
class AuAudioInterruptProtocol : public Ref {
public:
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace tessel
