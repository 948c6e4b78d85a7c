#pragma once

namespace studio {

// What a top armature and every armature nested under it hold together,
// shared by all of them, so that limits hold for the whole tree and not for
// each armature alone.
struct ArmatureTreeCount {
    int armatures = 0;  // nested armatures alive
    int bones = 0;      // bones of those
    int displays = 0;   // displays alive, made for any armature of the tree
    bool reportedDisplays = false;
};

}  // namespace studio
