/*
 * Keeps one lazily created registry from class names to creator records. Each TypeInfo constructor
 * registers a copy through registerType, and createObject looks a name up and calls its stored
 * creator.
 */
#include "tessel/core/object_factory.h"

#include <new>

namespace tessel {

namespace {
ObjectFactory* s_sharedFactory = nullptr;
}

ObjectFactory::TypeInfo::TypeInfo(const std::string& type, Instance instance)
    : _class(type), _fun(instance) {
    if (auto* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::TypeInfo::~TypeInfo() {
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    // With nothrow a failed allocation leaves the pointer null, which is why the TypeInfo
    // constructor checks the result.
    if (!s_sharedFactory) s_sharedFactory = new (std::nothrow) ObjectFactory();
    return s_sharedFactory;
}

void ObjectFactory::destroyInstance() {
    delete s_sharedFactory;
    s_sharedFactory = nullptr;
}

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

void ObjectFactory::registerType(const TypeInfo& t) { _typeMap.emplace(t._class, t); }

Ref* ObjectFactory::createObject(const std::string& name) {
    const TypeInfo& t = _typeMap[name];
    // A plain function pointer wins over the std::function when both are set.
    if (t._fun) return t._fun();
    if (t._func) return t._func();
    return nullptr;
}

}  // namespace tessel
