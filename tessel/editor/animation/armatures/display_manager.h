#pragma once

#include <memory>
#include <unordered_set>
#include <utility>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/armatures/armature_tree_count.h"
#include "tessel/math/rect.h"
#include "tessel/math/vec2.h"

namespace tessel {
class Node;
}

namespace studio {

class Bone;
class BoneData;
class ColliderDetector;
class DisplayData;

// One display of a bone: its node, its data and its collider detector.
class DecorativeDisplay : public tessel::Ref {
public:
    static DecorativeDisplay* create();
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(tessel::Node* display);
    virtual tessel::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }
    // The count of the armature tree this display's node was made under; the
    // display takes itself off it when it goes.
    void setTreeCount(std::shared_ptr<ArmatureTreeCount> count) { _treeCount = std::move(count); }

    DecorativeDisplay() = default;

protected:
    std::shared_ptr<ArmatureTreeCount> _treeCount;

    tessel::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

// The displays of one bone and which of them is shown.
class DisplayManager : public tessel::Ref {
public:
    static DisplayManager* create(Bone* bone);
    ~DisplayManager() override;

    bool init(Bone* bone);
    virtual void initDisplayList(BoneData* boneData);

    // -1 hides the display; an index outside the list hides it too.
    void changeDisplayWithIndex(int index, bool force);
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    const tessel::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    tessel::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    // Whether the point (world space) is on the current sprite display.
    virtual bool containPoint(const tessel::Vec2& point) const;
    virtual bool containPoint(float x, float y) const { return containPoint(tessel::Vec2(x, y)); }
    virtual void setForceChangeDisplay(bool force);
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    tessel::Rect getBoundingBox() const;

    DisplayManager() = default;

protected:
    // Makes display `index` current (-1 or an index beyond the list: none).
    void showDisplayIndex(int index);

    tessel::Vector<DecorativeDisplay*> _decoDisplayList;
    tessel::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
    // Missing indices already logged: a looping movement names them again
    // on every pass.
    std::unordered_set<int> _reportedMissing;
};

}  // namespace studio
