#pragma once

namespace studio {

class Bone;
class DecorativeDisplay;
class DisplayData;

// Creates display nodes from display records and moves them with their bone.
class DisplayFactory {
public:
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Each frame: the current display follows the bone (`dirty`: the bone or
    // the armature moved).
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
};

}  // namespace studio
