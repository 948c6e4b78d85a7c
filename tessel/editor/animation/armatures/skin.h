#pragma once

#include <string>

#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/math/mat4.h"
#include "tessel/scene/sprite.h"

namespace studio {

class Armature;
class Bone;

// The sprite display of a bone: a sprite whose transform is relative to the
// armature (bone transform x the skin's own offset within the bone). The
// armature draws it with its own model-view.
class Skin : public tessel::Sprite {
public:
    static Skin* create();
    static Skin* createWithSpriteFrameName(const std::string& frameName);
    static Skin* create(const std::string& fileName);

    bool initFromFrameName(const std::string& frameName) override;
    bool initFromFile(const std::string& fileName) override;

    // The sprite's offset, skew and scale within its bone.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    // Bone transform x skin transform, as the skin's node-to-parent matrix.
    void updateArmatureTransform();
    // Writes the quad's corners in armature space.
    void updateTransform() override;
    void draw(tessel::Renderer* renderer, const tessel::Mat4& transform, uint32_t flags) override;
    using tessel::Sprite::draw;
    tessel::Mat4 getNodeToWorldTransform() const override;
    // Asks the cache for what a step, or a drawing, reads and writes of the
    // skin; the armature does so for all its bones before going through them.
    void prefetchForStep() const;
    void prefetchForDraw() const;

    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    Armature* getArmature() const { return _armature; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    Skin() = default;

protected:

    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    tessel::Mat4 _skinTransform;
    std::string _displayName;
};

}  // namespace studio
