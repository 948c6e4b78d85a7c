/*
 * A process-wide store of shared model data keyed by path, made on the first getInstance, which
 * also registers destroyInstance as a reset purge; lookups return pointers the cache still owns.
 */
#include "tessel/3d/sprite3d_cache.h"

#include "tessel/core/reset_purges.h"

namespace tessel {
namespace {

Sprite3DCache* s_instance = nullptr;

}  // namespace

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!s_instance) {
        s_instance = new Sprite3DCache();
        registerResetPurge(&Sprite3DCache::destroyInstance);
    }
    return s_instance;
}

void Sprite3DCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

bool Sprite3DCache::addSprite3DData(const std::string& key, std::unique_ptr<Sprite3DData> data) {
    // A taken key keeps its first data, and the data passed in is destroyed on return.
    if (_spriteDatas.count(key)) return false;
    _spriteDatas.max_load_factor(1.0f);
    _spriteDatas.emplace(key, std::move(data));
    return true;
}

Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const {
    const auto it = _spriteDatas.find(key);
    return it == _spriteDatas.end() ? nullptr : it->second.get();
}

}  // namespace tessel
