#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tessel/core/file_utils.h"
#include "tessel/platform/linux/file_utils_linux.h"

namespace tessel {
namespace test {

// While it lives, the file utilities are the platform's with one difference:
// a read of the file named by hold() waits until release(), unless the
// thread that called hold() reads it. A test so stops another thread in the
// middle of loading that file (the texture cache's loader between taking a
// request and answering it) for as long as it needs, and may load the file
// itself meanwhile.
class HeldFileReads {
public:
    // Replaces the file-utilities singleton by one that honours the hold.
    HeldFileReads() {
        current() = this;
        FileUtils::destroyInstance();
        FileUtils::setFactory(&HoldingFileUtils::create);
    }
    // Lets a held read go and puts the platform's file utilities back.
    ~HeldFileReads() {
        release();
        FileUtils::setFactory(&FileUtilsLinux::create);
        FileUtils::destroyInstance();
        current() = nullptr;
    }
    HeldFileReads(const HeldFileReads&) = delete;
    HeldFileReads& operator=(const HeldFileReads&) = delete;

    // Reads of this full path by other threads wait from now on.
    void hold(const std::string& fullPath) {
        std::lock_guard<std::mutex> lock(_mutex);
        _held = fullPath;
        _holder = std::this_thread::get_id();
        _readerWaiting = false;
    }
    // Waits until a read of the held file has begun; false after a minute.
    bool waitForReader() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::minutes(1), [this] { return _readerWaiting; });
    }
    // Lets the held reads go; later reads of the file pass at once.
    void release() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _held.clear();
            _readerWaiting = false;
        }
        _changed.notify_all();
    }

private:
    class HoldingFileUtils : public FileUtilsLinux {
    public:
        static FileUtils* create() { return new HoldingFileUtils(); }
        Data getDataFromFile(const std::string& filename) override {
            if (HeldFileReads* reads = current()) reads->pass(filename);
            return FileUtilsLinux::getDataFromFile(filename);
        }
    };

    static HeldFileReads*& current() {
        static HeldFileReads* reads = nullptr;
        return reads;
    }

    void pass(const std::string& path) {
        std::unique_lock<std::mutex> lock(_mutex);
        if (path.empty() || path != _held || std::this_thread::get_id() == _holder) return;
        _readerWaiting = true;
        _changed.notify_all();
        _changed.wait(lock, [this, &path] { return path != _held; });
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _held;  // guarded by _mutex
    std::thread::id _holder;  // guarded by _mutex
    bool _readerWaiting = false;
};

}  // namespace test
}  // namespace tessel
