#pragma once

#include <string>

#include <rapidjson/document.h>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/actions/action_node.h"

namespace studio {

// One named animation of an editor action list: a track per animated widget.
class ActionObject : public tessel::Ref {
public:
    static ActionObject* create();

    ~ActionObject() override = default;

    void initFromJson(const rapidjson::Value& json, tessel::Ref* root);
    // Defined with the other legacy binary readers, in legacy_binary_animation.cpp.
    void initFromBinary(BinaryJsonDocument* document, BinaryJsonNode* node, tessel::Ref* root);
    void setUnitTime(float unitTime);

    const tessel::Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }
    const std::string& getName() const { return _name; }
    bool getLoop() const { return _loop; }
    float getUnitTime() const { return _unitTime; }
    float getTotalTime() const { return _totalTime; }

protected:
    ActionObject() = default;

private:
    void addNode(ActionNode* node);
    void computeTotalTime();

    tessel::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    float _unitTime = 0.1f;
    float _totalTime = 0.0f;
};

}  // namespace studio
