/*
 * Creates particle materials and keeps one process-wide cache of them by name. getInstance builds
 * the cache lazily and registers destroyInstance as a reset purge, and addMaterial indexes each
 * material by name while keeping insertion order in a retaining vector.
 */
#include "tessel/particle3d/runtime/material.h"

#include <new>

#include "tessel/core/reset_purges.h"

namespace tessel {

namespace {

// Null until the first getInstance, and again after destroyInstance.
PSMaterialCache* s_materialCache = nullptr;

}  // namespace

PSMaterial* PSMaterial::create() {
    auto* material = new (std::nothrow) PSMaterial();
    if (material) material->autorelease();
    return material;
}

PSMaterialCache* PSMaterialCache::getInstance() {
    if (!s_materialCache) {
        s_materialCache = new PSMaterialCache();
        registerResetPurge(&PSMaterialCache::destroyInstance);
    }
    return s_materialCache;
}

void PSMaterialCache::destroyInstance() {
    PSMaterialCache* cache = s_materialCache;
    // The global is cleared before the delete, so the next getInstance builds a fresh cache.
    s_materialCache = nullptr;
    delete cache;
}

PSMaterial* PSMaterialCache::getMaterial(const std::string& name) const {
    const auto found = _byName.find(name);
    return found == _byName.end() ? nullptr : found->second;
}

void PSMaterialCache::addMaterial(PSMaterial* material) {
    // emplace fails on a name that is already cached, so the first material keeps the name and a
    // duplicate is neither stored nor retained; null is ignored.
    if (!material || !_byName.emplace(material->name, material).second) return;
    _materials.pushBack(material);
}

}  // namespace tessel
