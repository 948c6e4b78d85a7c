#include "tessel/core/action.h"

#include <cstdio>

namespace tessel {

Action::Action() = default;

Action::~Action() = default;

std::string Action::getDescription() const {
    // No closing bracket: callers match the text as it always was.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<Action | Tag = %d", _tag);
    return buffer;
}

Action* Action::clone() const { return nullptr; }

Action* Action::reverse() const { return nullptr; }

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::step(float /*dt*/) {}

void Action::update(float /*t*/) {}

}  // namespace tessel
