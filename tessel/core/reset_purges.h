#pragma once

namespace tessel {

// Caches of the modules above the core (sprite frames, animations, fonts,
// settings) that the director's reset destroys. The core cannot name them,
// so each registers its destroy function when it is first created; a cache
// never created needs no purge. Registering twice is harmless.
using ResetPurge = void (*)();
void registerResetPurge(ResetPurge purge);
// Calls every registered purge, in the order they were registered. They
// stay registered: each destroy function also works with nothing to destroy.
void runResetPurges();

// What the director's reset tells the program before any cache goes (a
// save that will never be written, say). What such a callback makes may
// need the caches: the director runs the notices first and empties the
// autorelease pool after them, while the caches still exist. Registered
// and run like the purges.
using ResetNotice = void (*)();
void registerResetNotice(ResetNotice notice);
void runResetNotices();

}  // namespace tessel
