/*
 * Implements the armature data records: a factory for each record type, field-by-field copies,
 * lookups by index, and BaseData::subtract, which turns two poses into the change between them for
 * tweening. Each factory allocates without throwing and returns either an autoreleased record or
 * null. FrameData::copy reuses BaseData::copy for the pose. It takes timing, easing and blending
 * only when the source is itself a frame. AnimationData::addMovement fills a map and an ordered
 * name list side by side.
 */
#include "tessel/editor/animation/armatures/datas.h"

#include <cmath>
#include <new>

#include "tessel/editor/animation/armatures/datas_movement.h"

namespace studio {

namespace {

// 2 pi as the float the skew wrap subtracts.
constexpr float kTwoPiFloat = 6.2831855f;

// Returns null when allocation fails; a record that is returned has already been handed to
// autorelease.
template <class T>
T* createRecord() {
    T* record = new (std::nothrow) T();
    if (record) record->autorelease();
    return record;
}

float wrapOnce(float value) {
    if (static_cast<double>(value) > M_PI) return value - kTwoPiFloat;
    if (static_cast<double>(value) < -M_PI) return value + kTwoPiFloat;
    return value;
}

}  // namespace

BaseData* BaseData::create() { return createRecord<BaseData>(); }
DisplayData* DisplayData::create() { return createRecord<DisplayData>(); }
SpriteDisplayData* SpriteDisplayData::create() { return createRecord<SpriteDisplayData>(); }
ArmatureDisplayData* ArmatureDisplayData::create() { return createRecord<ArmatureDisplayData>(); }
ParticleDisplayData* ParticleDisplayData::create() { return createRecord<ParticleDisplayData>(); }
BoneData* BoneData::create() { return createRecord<BoneData>(); }
ArmatureData* ArmatureData::create() { return createRecord<ArmatureData>(); }
ContourData* ContourData::create() { return createRecord<ContourData>(); }
TextureData* TextureData::create() { return createRecord<TextureData>(); }
FrameData* FrameData::create() { return createRecord<FrameData>(); }
MovementBoneData* MovementBoneData::create() { return createRecord<MovementBoneData>(); }
MovementData* MovementData::create() { return createRecord<MovementData>(); }
AnimationData* AnimationData::create() { return createRecord<AnimationData>(); }

void BaseData::copy(const BaseData* other) {
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    isUseColorInfo = other->isUseColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

// Only position, scale, skew and colour become differences; this record's own zOrder and
// tweenRotate are left as they were. For example, from.skewX 3.0 and to.skewX -3.0 give -6.0,
// which the wrap turns into about 0.283, the short way round.
void BaseData::subtract(const BaseData* from, const BaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // This record's own flag also counts, so a record that already used colour keeps colour
    // differences even when neither pose uses colour.
    if (isUseColorInfo || from->isUseColorInfo || to->isUseColorInfo) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        isUseColorInfo = true;
    } else {
        // Zero differences, so a tween that adds them changes no colour.
        a = r = g = b = 0;
        isUseColorInfo = false;
    }

    if (limit) {
        skewX = wrapOnce(skewX);
        skewY = wrapOnce(skewY);
    }

    // Whole turns are added after the wrap, so the wrap cannot remove them; one turn adds 2 pi to
    // skewX and subtracts it from skewY.
    if (to->tweenRotate != 0.0f) {
        const double turns = 2.0 * M_PI * static_cast<double>(to->tweenRotate);
        skewX = static_cast<float>(static_cast<double>(skewX) + turns);
        skewY = static_cast<float>(static_cast<double>(skewY) - turns);
    }
}

void BaseData::setColor(const tessel::ColorRGBA& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// Each channel is narrowed to 8 bits modulo 256, so an int of 300 becomes 44 and -1 becomes 255.
tessel::ColorRGBA BaseData::getColor() const {
    return tessel::ColorRGBA(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                             static_cast<uint8_t>(a));
}

void DisplayData::copy(const DisplayData* other) {
    displayName = other->displayName;
    displayType = other->displayType;
}

void SpriteDisplayData::copy(const DisplayData* other) {
    DisplayData::copy(other);
    // The skin transform is copied only when the source is also a sprite record; any other source
    // leaves skinData unchanged.
    if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(other)) skinData.copy(&sprite->skinData);
}

// Returns null for any index outside the list instead of failing.
DisplayData* BoneData::getDisplayData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= displayDataList.size()) return nullptr;
    return displayDataList.at(static_cast<size_t>(index));
}

ContourData* TextureData::getContourData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= contourDataList.size()) return nullptr;
    return contourDataList.at(static_cast<size_t>(index));
}

// The BaseData part is always copied. The frame fields are copied only from another FrameData that
// is not this one; frameIndex and the name fields are never copied.
void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame || frame == this) return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    easingParamNumber = frame->easingParamNumber;
    // The parameter list is made exactly easingParamNumber long. It is cut down or padded with
    // zeros, so a count of 4 with two source values gives [p0, p1, 0, 0].
    if (easingParamNumber > 0) {
        easingParams = frame->easingParams;
        easingParams.resize(static_cast<size_t>(easingParamNumber), 0.0f);
    } else {
        easingParams.clear();
    }
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
}

// The name list is not checked for duplicates, so after a repeated name getMovementCount, which
// counts the map, is smaller than movementNames.size().
void AnimationData::addMovement(MovementData* movData) {
    movementDataDic.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

}  // namespace studio
