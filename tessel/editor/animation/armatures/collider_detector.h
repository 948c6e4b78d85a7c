#pragma once

#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"

namespace studio {

class Bone;

// One collision contour with its corners in the armature's parent space.
class ColliderBody : public tessel::Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    ContourData* getContourData() const { return _contourData; }
    // One corner per contour corner; (0, 0) until first calculated.
    virtual const std::vector<tessel::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }
    std::vector<tessel::Vec2>& calculatedVertexList() { return _calculatedVertexList; }

private:
    ContourData* _contourData = nullptr;
    std::vector<tessel::Vec2> _calculatedVertexList;
};

// The collision contours of one sprite display. Only the detector of the
// current display is active; only it follows the bone.
class ColliderDetector : public tessel::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    virtual bool init();
    virtual bool init(Bone* bone);

    void addContourData(ContourData* contourData);
    void addContourDataList(const tessel::Vector<ContourData*>& contourDataList);

    void setActive(bool active);
    bool getActive() const { return _active; }

    const tessel::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    // Moves every corner by the matrix (armature's parent space), while active.
    void updateTransform(const tessel::Mat4& transform);

    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    ColliderDetector() = default;

protected:

private:
    tessel::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

}  // namespace studio
