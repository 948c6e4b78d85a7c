/*
 * A lazily created, process-wide registry of the action lists read from older widget files. The
 * first getInstance creates the singleton and registers destroyInstance with the reset purges.
 * Loading from JSON builds one ActionObject per entry of "actionlist" and stores the whole list
 * under the file's last path component. That key replaces any earlier list.
 */
#include "tessel/editor/animation/actions/action_manager_ex.h"

#include <new>

#include "tessel/core/reset_purges.h"

namespace studio {

namespace {

ActionManagerEx* s_manager = nullptr;

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!s_manager) {
        s_manager = new (std::nothrow) ActionManagerEx();
        tessel::registerResetPurge(&ActionManagerEx::destroyInstance);
    }
    return s_manager;
}

// Releases the singleton and nulls the pointer, so the next getInstance builds a fresh one.
void ActionManagerEx::destroyInstance() { tessel::safeReleaseNull(s_manager); }

ActionManagerEx::ActionManagerEx() { _actionListsByFile.max_load_factor(1.0f); }

// For example, "ui/menu/intro.json" gives "intro.json". Only '/' separates components here.
std::string ActionManagerEx::fileKey(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void ActionManagerEx::store(const std::string& fileName, tessel::Vector<ActionObject*>&& list) {
    // Files with the same last component in different folders share a key, so the later load
    // replaces the earlier list.
    _actionListsByFile[fileKey(fileName)] = std::move(list);
}

void ActionManagerEx::loadActionsFromJson(const std::string& fileName, const rapidjson::Value& animation,
                                          tessel::Ref* root) {
    tessel::Vector<ActionObject*> list;
    // A missing or malformed "actionlist" still stores an empty list, which clears what was stored
    // before.
    if (animation.IsObject()) {
        auto actions = animation.FindMember("actionlist");
        if (actions != animation.MemberEnd() && actions->value.IsArray()) {
            for (const rapidjson::Value& actionJson : actions->value.GetArray()) {
                ActionObject* object = ActionObject::create();
                // An object that fails to allocate is skipped, so the list can be shorter than the
                // JSON array.
                if (!object) continue;
                object->initFromJson(actionJson, root);
                list.pushBack(object);
            }
        }
    }
    store(fileName, std::move(list));
}

const tessel::Vector<ActionObject*>* ActionManagerEx::getActionList(const std::string& fileName) const {
    auto found = _actionListsByFile.find(fileKey(fileName));
    return found == _actionListsByFile.end() ? nullptr : &found->second;
}

}  // namespace studio
