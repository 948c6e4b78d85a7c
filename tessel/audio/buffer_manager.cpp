/*
 * Hands out engine buffer ids per file path. bufferForFile returns the cached id, or, when asked,
 * takes the most recently freed id (or the next new one) and has the engine load the file into it.
 * releaseBufferForFile unloads the buffer and puts its id back on the free list.
 */
#include "tessel/audio/buffer_manager.h"

#include "tessel/audio/sound_engine.h"

namespace tessel {

// Autoreleased, so the caller must retain the request to keep it.
AuBufferLoadRequest* AuBufferLoadRequest::create(int soundId, const std::string& filePath) {
    auto* request = new AuBufferLoadRequest(soundId, filePath);
    request->autorelease();
    return request;
}

AuBufferManager* AuBufferManager::createWithEngine(AuSoundEngine* engine) {
    auto* manager = new AuBufferManager(engine);
    manager->autorelease();
    return manager;
}

AuBufferManager::AuBufferManager(AuSoundEngine* engine) : _soundEngine(engine) { _loadedBuffers.reserve(64); }

int AuBufferManager::bufferForFile(const std::string& path, bool create) {
    auto found = _loadedBuffers.find(path);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create || !_soundEngine) return -1;
    int id;
    if (!_freedBuffers.empty()) {
        id = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        id = _nextBufferId++;
    }
    // On a failed load the id goes back on the free list, so the next request reuses it instead of
    // leaving a gap.
    if (_soundEngine->loadBuffer(id, path)) {
        _loadedBuffers[path] = id;
        return id;
    }
    _freedBuffers.push_back(id);
    return -1;
}

void AuBufferManager::releaseBufferForFile(const std::string& path) {
    int id = bufferForFile(path, false);
    // An unknown path is ignored, because this lookup never loads.
    if (id < 0) return;
    _soundEngine->unloadBuffer(id);
    _loadedBuffers.erase(path);
    _freedBuffers.push_back(id);
}

}  // namespace tessel
