#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessel::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away. path() ends in "/".
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/tessel-test-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) _path = std::string(name.data()) + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return _path; }
    std::string path(const std::string& relative) const { return _path + relative; }

    // Told of every file written through write(), before it is written; a
    // test program sets it to look again at what its tests wrote.
    using WriteObserver = void (*)(const std::string& relative, const std::string& content);
    static WriteObserver& writeObserver() {
        static WriteObserver observer = nullptr;
        return observer;
    }

    // Writes `content` to the relative path, creating missing directories.
    std::string write(const std::string& relative, const std::string& content) const {
        if (writeObserver()) writeObserver()(relative, content);
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

    static std::string read(const std::string& fullPath) {
        std::ifstream in(fullPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string _path;
};

}  // namespace tessel::testing
