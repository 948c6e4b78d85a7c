#pragma once

#include <string>
#include <vector>

#include "tessel/editor/animation/armatures/datas.h"

namespace studio {

// Easing code that means: jump to the next key frame instead of tweening.
constexpr int kTweenEasingMax = 10000;

// One key frame of one bone in one movement; the BaseData part is the pose,
// relative to the bone's rest transform.
class FrameData : public BaseData {
public:
    static FrameData* create();
    FrameData() = default;

    // The pose and colour; from another frame also its timing, display, easing
    // and blending. The position in time and the names never change by copy.
    void copy(const BaseData* other) override;

    // The tween flag and display index sit next to the pose: every step of
    // an armature reads them with it.
    bool isTween = true;
    int displayIndex = 0;
    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamNumber = 0;
    // Parameters of the custom curve (code -1); easingParamNumber of them.
    std::vector<float> easingParams;
    tessel::BlendFunc blendFunc = tessel::BlendFunc::PREMULTIPLIED_ALPHA;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// The key frames of one bone in one movement.
class MovementBoneData : public tessel::Ref {
public:
    static MovementBoneData* create();
    MovementBoneData() = default;

    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData) { frameList.pushBack(frameData); }
    // Callers check the index against frameList first.
    FrameData* getFrameData(int index) const { return frameList.at(static_cast<size_t>(index)); }

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    tessel::Vector<FrameData*> frameList;
};

// One named movement (animation clip).
class MovementData : public tessel::Ref {
public:
    static MovementData* create();
    MovementData() = default;

    void addMovementBoneData(MovementBoneData* data) { movBoneDataDic.insert(data->name, data); }
    MovementBoneData* getMovementBoneData(const std::string& boneName) const { return movBoneDataDic.at(boneName); }

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    tessel::Map<std::string, MovementBoneData*> movBoneDataDic;
};

// All movements of one armature.
class AnimationData : public tessel::Ref {
public:
    static AnimationData* create();
    AnimationData() = default;

    // A second movement of one name replaces the first in the map; its name
    // is listed again.
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName) const { return movementDataDic.at(movementName); }
    int getMovementCount() const { return static_cast<int>(movementDataDic.size()); }

    std::string name;
    tessel::Map<std::string, MovementData*> movementDataDic;
    std::vector<std::string> movementNames;
};

}  // namespace studio
