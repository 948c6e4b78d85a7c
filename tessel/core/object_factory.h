#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace tessel {

class Ref;

// Creates engine objects from a class name held in a string. Classes register
// a creator under their name (a static TypeInfo record, or a loader when it is
// constructed); the scene-file loaders then create objects by the names
// written in their files.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeInfo {
        TypeInfo() = default;
        // Stores the creator and registers a copy of this record at once, so
        // a static record registers its class before main runs.
        TypeInfo(const std::string& type, Instance instance);
        TypeInfo(const TypeInfo& other) = default;
        TypeInfo& operator=(const TypeInfo& other) = default;
        ~TypeInfo();

        std::string _class;
        Instance _fun = nullptr;
        InstanceFunc _func;
    };

    static ObjectFactory* getInstance();
    // Drops the singleton and every registration; tests use it to start clean.
    static void destroyInstance();

    virtual ~ObjectFactory();

    // The first registration of a name wins; later ones are dropped.
    void registerType(const TypeInfo& t);
    // The creator's result (usually autoreleased), or null when the name has
    // no creator. An unknown name leaves an empty record under it, so that a
    // later registration of the name is dropped as well.
    Ref* createObject(const std::string& name);

private:
    ObjectFactory() = default;
    std::unordered_map<std::string, TypeInfo> _typeMap;
};

}  // namespace tessel
