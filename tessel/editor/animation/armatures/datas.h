#pragma once

#include <string>
#include <vector>

#include "tessel/core/map.h"
#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"
#include "tessel/math/vec2.h"

namespace studio {

// Records of a skeletal armature as its data files describe it. Readers fill
// them once; the run time only reads them (a bone's own tween state is a
// separate copy). Angles are radians.

// The transform and colour of a bone or of a key frame.
class BaseData : public tessel::Ref {
public:
    static BaseData* create();
    BaseData() = default;

    virtual void copy(const BaseData* other);
    // This record becomes the change from `from` to `to`; with `limit` each
    // skew difference is wrapped once into [-pi, pi], and whole turns the
    // target asks for (`tweenRotate`) are added on top.
    virtual void subtract(const BaseData* from, const BaseData* to, bool limit);
    virtual void setColor(const tessel::ColorRGBA& color);
    virtual tessel::ColorRGBA getColor() const;

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool isUseColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

// Display kinds of a bone.
enum DisplayType { CS_DISPLAY_SPRITE = 0, CS_DISPLAY_ARMATURE = 1, CS_DISPLAY_PARTICLE = 2, CS_DISPLAY_MAX = 3 };

// One display of a bone: a sprite frame, a nested armature or a particle
// definition file, by `displayName`.
class DisplayData : public tessel::Ref {
public:
    static DisplayData* create();
    DisplayData() = default;

    virtual void copy(const DisplayData* other);

    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }

    void copy(const DisplayData* other) override;

    // The sprite's own offset, skew and scale within its bone; held by value.
    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

// One bone; its BaseData part is the rest transform.
class BoneData : public BaseData {
public:
    static BoneData* create();
    BoneData() = default;

    virtual bool init() { return true; }
    void addDisplayData(DisplayData* displayData) { displayDataList.pushBack(displayData); }
    DisplayData* getDisplayData(int index) const;

    std::string name;
    std::string parentName;
    tessel::Vector<DisplayData*> displayDataList;
};

// One armature's skeleton.
class ArmatureData : public tessel::Ref {
public:
    static ArmatureData* create();
    ArmatureData() = default;

    bool init() { return true; }
    void addBoneData(BoneData* boneData) { boneDataDic.insert(boneData->name, boneData); }
    BoneData* getBoneData(const std::string& boneName) const { return boneDataDic.at(boneName); }

    std::string name;
    tessel::Map<std::string, BoneData*> boneDataDic;
    float dataVersion = 0.1f;
};

// One closed collision polygon in the display's local space.
class ContourData : public tessel::Ref {
public:
    static ContourData* create();
    ContourData() = default;

    virtual bool init() { return true; }
    virtual void addVertex(const tessel::Vec2& vertex) { vertexList.push_back(vertex); }

    std::vector<tessel::Vec2> vertexList;
};

// Pivot and collision contours of one sub-image of a sprite sheet.
class TextureData : public tessel::Ref {
public:
    static TextureData* create();
    TextureData() = default;

    virtual bool init() { return true; }
    void addContourData(ContourData* contourData) { contourDataList.pushBack(contourData); }
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    tessel::Vector<ContourData*> contourDataList;
};

}  // namespace studio
