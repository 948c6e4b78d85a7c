#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

class Image;
class Scheduler;
class Texture2D;

// One texture per image file (keyed by its full path) or per caller-chosen
// key, so that everything naming the same file shares one GL texture. Files
// load synchronously on the main thread, or asynchronously: a loader thread
// decodes them and the main thread turns one decoded image per frame into a
// texture and calls the requester back.
//
// The director owns the cache and stops the loader thread before releasing
// it. Every public operation belongs to the main thread; the loader thread
// only decodes, and meets the main thread through the request and response
// queues (one mutex each) and a condition variable with its own mutex.
class TextureCache : public Ref {
public:
    using LoadCallback = std::function<void(Texture2D*)>;

    // The director's cache.
    static TextureCache* getInstance();

    TextureCache();
    // Stops and joins the loader thread if it still runs, discards queued
    // work without callbacks and releases every cached texture. A callback's
    // destruction may call the cache meanwhile: a drop finds nothing left
    // and a request is ignored.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The texture of a file, loading and caching it on first use; null when
    // the name resolves nowhere, the file does not decode or the texture does
    // not upload (nothing is cached then). Each failure logs one line naming
    // the file (or the name no search path finds).
    Texture2D* addImage(const std::string& path);
    // The texture cached under the key, or a new one made from the image and
    // cached under it (autoreleased, the cache holding its own reference);
    // null when the upload fails.
    Texture2D* addImage(Image* image, const std::string& key);

    // Loads the file on the loader thread; the callback runs on the main
    // thread with the texture (null when the file could not be loaded, which
    // logs a line naming it), at once when the file is cached already, else
    // from a later frame. A file cached meanwhile (by a synchronous load, say)
    // is answered with that cached texture, the one every sprite of the file
    // shares. Requests are answered in order, at most one per frame.
    virtual void addImageInBackground(const std::string& path, const LoadCallback& callback);
    // Silences every unanswered request asked by this name or for the file
    // it resolves to, whether it still waits, is being decoded or waits for
    // its frame, so a requester may drop in its destructor. The file is
    // still loaded and cached; requests made after the drop are answered.
    // The callbacks are destroyed once out of their requests, so their
    // destruction may drop, request or release anything, the requester that
    // owns them included.
    virtual void dropPendingCallback(const std::string& path);
    // Silences every unanswered request, as above.
    virtual void dropAllPendingCallbacks();

    // Looks the key up as given, then as a resolved full path.
    Texture2D* findTexture(const std::string& key) const;
    void removeTexture(const std::string& key);
    void removeAllTextures();

    // Asks the loader thread to finish what is queued and end, and joins it.
    // A later asynchronous request starts a new thread.
    void stopLoadingThread();

    // One line per cached texture and a total.
    std::string dumpDebugInfo() const;

    // Turns one decoded image into a texture and answers its request; the
    // scheduler calls it every frame while requests are pending.
    void deliverLoadedImage(float dt);

    // Asynchronous requests not yet answered.
    int getPendingCount() const { return static_cast<int>(_unanswered.size()); }

private:
    // A request as the main thread keeps it until it is answered. The
    // callback never leaves the main thread, so a drop reaches it at any
    // stage without a lock.
    struct LoadRequest {
        std::string name;      // as asked
        std::string fullPath;  // empty when no search path finds the name
        LoadCallback callback;
    };
    // The loader's answer to one request; answers come in request order.
    struct LoadedImage {
        std::string fullPath;
        Image* image = nullptr;   // owned; null when not decoded
        bool unreadable = false;  // the file did not decode: answered null
    };

    void loadingThreadMain();
    // Under the response lock: whether the loader may skip decoding the path,
    // cached or answered with a texture by a queued response. A queued
    // failure does not count: the file may have become readable since.
    bool isKnownToLoader(const std::string& fullPath) const;
    // The loader's decoded image of the file that waits for its delivery,
    // taken out of its response (which then answers with the cached
    // texture); null when there is none.
    Image* takeDecodedImage(const std::string& fullPath);
    void insertTexture(const std::string& key, Texture2D* texture);
    void eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator it);
    std::unordered_map<std::string, Texture2D*>::const_iterator findEntry(const std::string& key) const;
    void unscheduleDelivery();
    // Moves the request's callback, if any, to `taken`, leaving it empty.
    static void takeCallback(LoadRequest& request, std::vector<LoadCallback>* taken);

    // The texture a response answers with (releasing its image): the one
    // cached for the file when there is one (the decoded pixels are not
    // uploaded then), else one made from the decoded pixels and cached, else,
    // for a file the loader left to the cache, loaded here.
    Texture2D* textureForResponse(LoadedImage& response);

    std::thread _loadingThread;
    // Unanswered requests in request order; main thread only.
    std::deque<LoadRequest> _unanswered;
    bool _destroying = false;  // main thread only: the destructor runs
    // The loader's work: the full path of each request, in the same order.
    std::deque<std::string> _requestQueue;                    // guarded by _requestMutex
    std::deque<std::unique_ptr<LoadedImage>> _responseQueue;  // guarded by _responseMutex
    // The keys of the texture map, mirrored for the loader thread's
    // already-cached test; guarded by _responseMutex.
    std::unordered_set<std::string> _cachedPathsForLoader;
    std::mutex _requestMutex;
    mutable std::mutex _responseMutex;
    std::mutex _sleepMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;       // guarded by _sleepMutex
    bool _wakeRequested = false;  // guarded by _sleepMutex: a request arrived since the last wait

    Scheduler* _deliveryScheduler = nullptr;  // retained while delivery is scheduled
    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace tessel
