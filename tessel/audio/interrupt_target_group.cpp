/*
 * Groups audio interrupt targets so that one setMute or setEnabled call reaches all of them.
 * Members are retained on add and released on removal or when the group is destroyed, and each new
 * member first takes the group's current mute and enabled state.
 */
#include "tessel/audio/interrupt_target_group.h"

#include <algorithm>

namespace tessel {

AuAudioInterruptTargetGroup* AuAudioInterruptTargetGroup::create() {
    auto* group = new AuAudioInterruptTargetGroup();
    group->autorelease();
    return group;
}

AuAudioInterruptTargetGroup::~AuAudioInterruptTargetGroup() {
    for (AuAudioInterruptProtocol* child : _children) child->release();
}

void AuAudioInterruptTargetGroup::addAudioInterruptTarget(AuAudioInterruptProtocol* target) {
    if (!target) return;
    // Applied before the member is appended, so a target that joins a muted group is muted at
    // once.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    target->retain();
    // Nothing stops the same object being added twice; it is then retained twice, and each remove
    // takes out one copy.
    _children.push_back(target);
}

void AuAudioInterruptTargetGroup::removeAudioInterruptTarget(AuAudioInterruptProtocol* target) {
    auto found = std::find(_children.begin(), _children.end(), target);
    if (found == _children.end()) return;
    _children.erase(found);
    target->release();
}

void AuAudioInterruptTargetGroup::setMute(bool mute) {
    // Unchanged values are not forwarded, so a member changed directly keeps its own value until
    // the group's value really changes.
    if (mute == _mute) return;
    _mute = mute;
    for (AuAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void AuAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (AuAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

}  // namespace tessel
