#include "tessel/renderer/texture_cache.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/scheduler.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {

std::string fullPathFor(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    return files ? files->fullPathForFilename(name) : std::string();
}

// A name that no search path finds is a load that fails without a file to
// name: the line names what was asked for. An empty name asks for nothing.
void logNotFound(const std::string& name) {
    if (!name.empty()) log("TextureCache: cannot find %s", name.c_str());
}

}  // namespace

TextureCache* TextureCache::getInstance() { return Director::getInstance()->getTextureCache(); }

TextureCache::TextureCache() { _textures.max_load_factor(1.0f); }

TextureCache::~TextureCache() {
    // The thread reads the queues and the key mirror: it goes first.
    stopLoadingThread();
    unscheduleDelivery();
    // The callbacks go without being called: the director is ending. What
    // their destruction asks of the cache finds no request left to drop,
    // and a request made now is ignored.
    _destroying = true;
    std::deque<LoadRequest>().swap(_unanswered);
    for (auto& response : _responseQueue) safeRelease(response->image);
    _responseQueue.clear();
    _requestQueue.clear();
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

std::string TextureCache::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

// ---------------------------------------------------------------------------
// The texture map (main thread). Every change is mirrored, under the
// response lock, into the key set the loader thread tests.

void TextureCache::insertTexture(const std::string& key, Texture2D* texture) {
    _textures.emplace(key, texture);
    std::lock_guard<std::mutex> lock(_responseMutex);
    _cachedPathsForLoader.insert(key);
}

void TextureCache::eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator it) {
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        _cachedPathsForLoader.erase(it->first);
    }
    Texture2D* texture = it->second;
    _textures.erase(it);
    texture->release();
}

std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::findEntry(const std::string& key) const {
    auto it = _textures.find(key);
    if (it != _textures.end()) return it;
    const std::string full = fullPathFor(key);
    return full.empty() ? _textures.end() : _textures.find(full);
}

Texture2D* TextureCache::findTexture(const std::string& key) const {
    auto it = findEntry(key);
    return it == _textures.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(const std::string& key) {
    auto found = findEntry(key);
    if (found == _textures.end()) return;
    eraseTexture(_textures.find(found->first));
}

void TextureCache::removeAllTextures() {
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        _cachedPathsForLoader.clear();
    }
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

// ---------------------------------------------------------------------------
// Synchronous loads

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string full = fullPathFor(path);
    if (full.empty()) {
        logNotFound(path);
        return nullptr;
    }
    auto cached = _textures.find(full);
    if (cached != _textures.end()) return cached->second;

    // Decoded already by the loader and waiting for its frame: those pixels
    // serve, and the delivery later answers with the texture made here.
    Image* image = takeDecodedImage(full);
    const bool fromLoader = image != nullptr;
    if (!image) {
        image = new (std::nothrow) Image();
        if (image && !image->initFromFile(full)) safeReleaseNull(image);
    }
    if (!image) return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture && texture->initFromImage(image)) {
        insertTexture(full, texture);  // the cache keeps the initial reference
    } else {
        safeReleaseNull(texture);
        if (fromLoader) {
            std::lock_guard<std::mutex> lock(_responseMutex);
            _cachedPathsForLoader.erase(full);
        }
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    auto cached = _textures.find(key);
    if (cached != _textures.end()) return cached->second;
    if (!image) return nullptr;

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initFromImage(image)) {
        texture->release();
        return nullptr;
    }
    insertTexture(key, texture);
    texture->retain();
    texture->autorelease();
    return texture;
}

// ---------------------------------------------------------------------------
// Asynchronous loads

void TextureCache::addImageInBackground(const std::string& path, const LoadCallback& callback) {
    // Asked by a callback's destruction in the cache's own: no thread may
    // start and nothing is answered any more.
    if (_destroying) return;
    const std::string full = fullPathFor(path);
    if (full.empty()) {
        // Answered null in its turn, as every request is.
        logNotFound(path);
    } else if (auto cached = _textures.find(full); cached != _textures.end()) {
        if (callback) callback(cached->second);
        return;
    }

    if (!_loadingThread.joinable()) {
        // The decoders read the configuration; it must exist before a second
        // thread could race to create it.
        Configuration::getInstance();
        {
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _needQuit = false;
        }
        _loadingThread = std::thread(&TextureCache::loadingThreadMain, this);
    }

    if (_unanswered.empty()) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        scheduler->schedule(scheduleSelector(&TextureCache::deliverLoadedImage), this, 0.0f, false);
        setRetained(_deliveryScheduler, scheduler);
    }
    _unanswered.push_back(LoadRequest{path, full, callback});
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(full);
    }
    {
        // Raised under the waiting lock, so a loader about to wait sees it.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _wakeRequested = true;
    }
    _sleepCondition.notify_one();
}

Image* TextureCache::takeDecodedImage(const std::string& fullPath) {
    std::lock_guard<std::mutex> lock(_responseMutex);
    for (auto& response : _responseQueue) {
        if (response->fullPath == fullPath && response->image) {
            Image* image = response->image;
            response->image = nullptr;
            // Later requests for the file find it cached, as after a delivery.
            _cachedPathsForLoader.insert(fullPath);
            return image;
        }
    }
    return nullptr;
}

bool TextureCache::isKnownToLoader(const std::string& fullPath) const {
    if (_cachedPathsForLoader.count(fullPath)) return true;
    for (const auto& response : _responseQueue) {
        if (response->fullPath == fullPath && !response->unreadable) return true;
    }
    return false;
}

void TextureCache::loadingThreadMain() {
    for (;;) {
        std::string path;
        bool requested = false;
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            if (!_requestQueue.empty()) {
                path = std::move(_requestQueue.front());
                _requestQueue.pop_front();
                requested = true;
            }
        }
        if (!requested) {
            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_needQuit) break;
            _sleepCondition.wait(lock, [this] { return _needQuit || _wakeRequested; });
            _wakeRequested = false;
            continue;
        }

        bool decode;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            decode = !isKnownToLoader(path);
        }
        Image* image = nullptr;
        // A request no file was found for has nothing to read (its line was
        // logged when it was made).
        bool unreadable = path.empty();
        if (decode && !unreadable) {
            image = new (std::nothrow) Image();
            if (image && !image->initFromFileThreadSafe(path)) safeReleaseNull(image);
            unreadable = image == nullptr;
        }

        auto response = std::make_unique<LoadedImage>();
        response->fullPath = std::move(path);
        response->image = image;
        response->unreadable = unreadable;
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(std::move(response));
    }
}

void TextureCache::deliverLoadedImage(float /*dt*/) {
    std::unique_ptr<LoadedImage> response;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue.empty()) return;
        response = std::move(_responseQueue.front());
        _responseQueue.pop_front();
        // From now on a duplicate request must find the path cached, even
        // while the upload below runs.
        if (response->image) _cachedPathsForLoader.insert(response->fullPath);
    }
    Texture2D* texture = textureForResponse(*response);

    // The loader answers in request order: this is the oldest request. It
    // stays queued during its callback, so a request made there does not
    // schedule the delivery a second time. The callback is taken out of it
    // and goes last, once the request has left the queue: its destruction
    // may drop or ask again.
    LoadCallback callback;
    callback.swap(_unanswered.front().callback);
    if (callback) callback(texture);
    _unanswered.pop_front();
    if (_unanswered.empty()) unscheduleDelivery();
}

Texture2D* TextureCache::textureForResponse(LoadedImage& response) {
    const std::string& path = response.fullPath;
    if (path.empty()) return nullptr;  // no file was found
    const bool decoded = response.image != nullptr;
    // Cached meanwhile, by a synchronous load or an earlier answer: every
    // requester of the file shares that texture, and the pixels decoded for
    // this request go without a second upload.
    auto cached = _textures.find(path);
    if (cached != _textures.end()) {
        safeReleaseNull(response.image);
        return cached->second;
    }
    if (decoded) {
        Texture2D* made = new (std::nothrow) Texture2D();
        const bool uploaded = made && made->initFromImage(response.image);
        safeReleaseNull(response.image);
        if (uploaded) {
            // The cache keeps one reference, the pool takes the other.
            insertTexture(path, made);
            made->retain();
            made->autorelease();
            return made;
        }
        // A texture without pixels is never cached; the requester learns of
        // the failure, and a later request decodes the file again.
        safeRelease(made);
        std::lock_guard<std::mutex> lock(_responseMutex);
        _cachedPathsForLoader.erase(path);
        return nullptr;
    }
    // The loader left this file to the cache (it was cached, or an earlier
    // answer was to cache it) and the cache lost it since, say to a callback
    // that emptied it: a readable file is still answered with its texture.
    return response.unreadable ? nullptr : addImage(path);
}

void TextureCache::unscheduleDelivery() {
    if (!_deliveryScheduler) return;
    _deliveryScheduler->unschedule(scheduleSelector(&TextureCache::deliverLoadedImage), this);
    safeReleaseNull(_deliveryScheduler);
}

void TextureCache::dropPendingCallback(const std::string& path) {
    // Nothing to silence: the name is not resolved either, which matters at
    // the director's end, when the file utilities are already gone.
    if (_unanswered.empty()) return;
    // A name no search path finds resolves to nothing, so the name as asked
    // tells such requests apart; a found file also silences the requests
    // that named it otherwise.
    const std::string full = fullPathFor(path);
    std::vector<LoadCallback> dropped;
    for (auto& request : _unanswered) {
        if (request.name == path || (!full.empty() && request.fullPath == full)) takeCallback(request, &dropped);
    }
    // The dropped callbacks are destroyed here, out of every request.
}

void TextureCache::dropAllPendingCallbacks() {
    std::vector<LoadCallback> dropped;
    for (auto& request : _unanswered) takeCallback(request, &dropped);
}

void TextureCache::takeCallback(LoadRequest& request, std::vector<LoadCallback>* taken) {
    if (!request.callback) return;
    taken->emplace_back();
    taken->back().swap(request.callback);
}

void TextureCache::stopLoadingThread() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_all();
    if (_loadingThread.joinable()) _loadingThread.join();
}

// ---------------------------------------------------------------------------

std::string TextureCache::dumpDebugInfo() const {
    std::string report;
    char line[4095];
    uint32_t totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned long bpp = texture->getBitsPerPixel();
        const unsigned long width = static_cast<unsigned long>(texture->getPixelWidth());
        const unsigned long height = static_cast<unsigned long>(texture->getPixelHeight());
        // Wraps like the 32-bit total it reports.
        totalBytes += static_cast<uint32_t>(bpp * width * height / 8);
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getGLName()), width, height, static_cast<long>(bpp),
                      (bpp * width * height) >> 13);
        report += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes >> 10),
                  totalBytes / (1024.0f * 1024.0f));
    report += line;
    return report;
}

}  // namespace tessel
