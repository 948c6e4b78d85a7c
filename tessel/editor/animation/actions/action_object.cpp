/*
 * Builds one named animation from its JSON description. It reads the name, the loop flag and the
 * unit time, then makes one track per entry of "actionnodelist", and finally takes the total time
 * from the longest frame span of any track. Each track takes the object's unit time when it is
 * added, and setUnitTime passes later changes on to every track already held. computeTotalTime
 * reads the tracks, so it must run after all of them are added.
 */
#include "tessel/editor/animation/actions/action_object.h"

#include <algorithm>
#include <new>

namespace studio {

namespace {

// Returns null when the value is not an object, when the key is missing, or when the key holds
// JSON null, so callers treat an explicit null the same as an absent key.
const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() || found->value.IsNull() ? nullptr : &found->value;
}

}  // namespace

ActionObject* ActionObject::create() {
    auto* object = new (std::nothrow) ActionObject();
    if (object) object->autorelease();
    return object;
}

void ActionObject::initFromJson(const rapidjson::Value& json, tessel::Ref* root) {
    const rapidjson::Value* name = memberOf(json, "name");
    _name = name && name->IsString() ? name->GetString() : "";
    const rapidjson::Value* loop = memberOf(json, "loop");
    // Only a JSON true turns looping on; 1 or "true" leave it off.
    _loop = loop && loop->IsTrue();
    // JSON files without a unit time get 0, unlike the binary form.
    const rapidjson::Value* unitTime = memberOf(json, "unittime");
    // The unit time is set before any track exists; addNode then passes it to each new track.
    setUnitTime(unitTime && unitTime->IsNumber() ? static_cast<float>(unitTime->GetDouble()) : 0.0f);
    const rapidjson::Value* nodes = memberOf(json, "actionnodelist");
    if (nodes && nodes->IsArray()) {
        for (const rapidjson::Value& nodeJson : nodes->GetArray()) {
            ActionNode* node = ActionNode::create();
            // A track that could not be allocated is skipped, and the rest still load.
            if (!node) continue;
            node->initFromJson(nodeJson, root);
            // The track reads its frames before addNode overwrites its unit time with the
            // object's.
            addNode(node);
        }
    }
    computeTotalTime();
}

void ActionObject::addNode(ActionNode* node) {
    node->setUnitTime(_unitTime);
    _actionNodes.pushBack(node);
}

void ActionObject::computeTotalTime() {
    int64_t longest = 0;
    for (ActionNode* node : _actionNodes) {
        // The span is counted in frame indices and widened to 64 bits so that last minus first
        // cannot overflow int. Example: tracks spanning frames 5..25 and 0..12 give a longest span
        // of 20, and with a unit time of 0.1 that is 2 seconds.
        longest = std::max(longest, int64_t{node->getLastFrameIndex()} - int64_t{node->getFirstFrameIndex()});
    }
    // With no tracks the total time stays 0.
    _totalTime = static_cast<float>(longest) * _unitTime;
}

void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodes) node->setUnitTime(unitTime);
}

}  // namespace studio
