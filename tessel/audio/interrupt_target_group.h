#pragma once

#include <vector>

#include "tessel/audio/audio_interrupt.h"

namespace tessel {

// Mutes or disables a set of audio objects together. Members added later
// take the group's current state; members are retained.
class AuAudioInterruptTargetGroup : public AuAudioInterruptProtocol {
public:
    static AuAudioInterruptTargetGroup* create();
    ~AuAudioInterruptTargetGroup() override;

    void addAudioInterruptTarget(AuAudioInterruptProtocol* target);
    // Removes that very object.
    void removeAudioInterruptTarget(AuAudioInterruptProtocol* target);
    std::size_t size() const { return _children.size(); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    AuAudioInterruptTargetGroup() { _children.reserve(32); }
    std::vector<AuAudioInterruptProtocol*> _children;
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace tessel
