#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/actions/action_object.h"

namespace studio {

// Keeps the action lists of the older widget files, built when a file is
// loaded and bound to its widgets, under the file's last path component.
class ActionManagerEx : public tessel::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    ~ActionManagerEx() override = default;

    // Replaces what was stored under the file's key.
    void loadActionsFromJson(const std::string& fileName, const rapidjson::Value& animation, tessel::Ref* root);
    // Defined with the other legacy binary readers, in legacy_binary_animation.cpp.
    void loadActionsFromBinary(const std::string& fileName, tessel::Ref* root, BinaryJsonDocument* document,
                               BinaryJsonNode* node);

    // The lists stored under a file's key, or null.
    const tessel::Vector<ActionObject*>* getActionList(const std::string& fileName) const;

    // The text after the last '/', or the whole name.
    static std::string fileKey(const std::string& fileName);

protected:
    ActionManagerEx();

private:
    void store(const std::string& fileName, tessel::Vector<ActionObject*>&& list);

    std::unordered_map<std::string, tessel::Vector<ActionObject*>> _actionListsByFile;
};

}  // namespace studio
