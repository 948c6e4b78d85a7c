// Filling the material cache from material scripts: the cache itself lives
// with the runtime, which reads no scripts; compiling and translating them
// is the translators' part.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel {

namespace {

constexpr const char kMaterialSuffix[] = ".material";
constexpr std::size_t kMaterialSuffixLength = sizeof(kMaterialSuffix) - 1;

bool isMaterialPath(const std::string& path) {
    return path.size() > kMaterialSuffixLength &&
           path.compare(path.size() - kMaterialSuffixLength, kMaterialSuffixLength, kMaterialSuffix) == 0;
}

// The entries of one directory, sorted by name; none when it cannot be read.
std::vector<std::filesystem::path> sortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.native() < b.native(); });
    return entries;
}

}  // namespace

bool PSMaterialCache::loadMaterials(const std::string& filePath) {
    PSScriptCompiler* compiler = PSScriptCompiler::getInstance();
    bool isFirstCompile = false;
    PSAbstractNodeList* nodes = compiler->compile(filePath, isFirstCompile);
    if (!nodes || nodes->empty()) return false;
    // A file compiled before was translated then; its materials are cached.
    if (isFirstCompile) PSTranslateManager::getInstance()->translateMaterialSystem(this, *nodes);
    return true;
}

bool PSMaterialCache::loadMaterialsFromSearchPath(const std::string& folder) {
    namespace fs = std::filesystem;
    // Depth first, each directory's entries in name order; an explicit stack
    // keeps deep trees off the call stack.
    std::vector<fs::path> pending;
    pending.push_back(fs::path(folder));
    bool root = true;
    while (!pending.empty()) {
        const fs::path path = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        const fs::file_status linkStatus = fs::symlink_status(path, error);
        if (error) continue;
        if (fs::is_directory(linkStatus) || (root && fs::is_directory(fs::status(path, error)))) {
            std::vector<fs::path> entries = sortedEntries(path);
            pending.insert(pending.end(), std::make_move_iterator(entries.rbegin()),
                           std::make_move_iterator(entries.rend()));
        } else if (fs::is_regular_file(fs::status(path, error)) && !error && isMaterialPath(path.native())) {
            loadMaterials(path.native());
        }
        root = false;
    }
    return false;
}

}  // namespace tessel
