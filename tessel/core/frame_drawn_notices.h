#pragma once

namespace tessel {

// What the modules above the core ask to hear once the director's frame has
// drawn everything it queued (its last render done), before the after-draw
// event: work that must not run while a render walks commands that nodes
// own, such as telling a render texture's save that its file is written,
// whose callback may let those nodes go. Registered like the reset notices
// (registering twice is harmless); they stay registered.
using FrameDrawnNotice = void (*)();
void registerFrameDrawnNotice(FrameDrawnNotice notice);
// Calls every registered notice in the order registered; allocates nothing.
void runFrameDrawnNotices();

}  // namespace tessel
