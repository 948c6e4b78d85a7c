/*
 * Builds autoreleased layout parameters and clones them. clone asks the virtual
 * createCloneInstance for a fresh object of the same class, then runs the virtual copyProperties
 * chain, where the base copies the margin first and each subclass then copies its own fields.
 */
#include "tessel/ui/layout_parameter.h"

#include <new>

namespace tessel {
namespace ui {

namespace {
// Only an object the nothrow new actually produced goes to the autorelease pool; a null result
// passes straight through to the caller.
template <typename T>
T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}
}  // namespace

LayoutParameter* LayoutParameter::create() { return autoreleased(new (std::nothrow) LayoutParameter()); }

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy) copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    return autoreleased(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another class leaves this gravity as it was, so only its margin is copied.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_linearGravity);
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The placed flag is not copied, so a clone always starts unplaced for the relative manager.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->_relativeAlign);
        setRelativeName(relative->_relativeLayoutName);
        setRelativeToName(relative->_relativeWidgetName);
    }
}

}  // namespace ui
}  // namespace tessel
