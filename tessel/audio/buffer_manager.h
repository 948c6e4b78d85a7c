#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class AuSoundEngine;

// One file to load into one buffer id, for asynchronous loading.
class AuBufferLoadRequest : public Ref {
public:
    static AuBufferLoadRequest* create(int soundId, const std::string& filePath);
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    AuBufferLoadRequest(int soundId, const std::string& filePath) : _soundId(soundId), _filePath(filePath) {}
    int _soundId;
    std::string _filePath;
};

// Maps file paths to the engine's buffer ids so that each file is decoded
// once. Ids count up from 0; released ids are reused last in first out.
class AuBufferManager : public Ref {
public:
    // The engine is not owned and must outlive the manager.
    static AuBufferManager* createWithEngine(AuSoundEngine* engine);

    // The path's buffer id; when missing and `create` is set, the file is
    // loaded into a new buffer. -1 when there is none.
    int bufferForFile(const std::string& path, bool create);
    void releaseBufferForFile(const std::string& path);

private:
    explicit AuBufferManager(AuSoundEngine* engine);

    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    AuSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

}  // namespace tessel
