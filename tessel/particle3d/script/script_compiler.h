#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "tessel/particle3d/script/script_nodes.h"
#include "tessel/particle3d/script/script_parser.h"

namespace tessel {

// Compiles particle and material scripts into abstract nodes and keeps the
// result per file name, so each file is read and parsed once however many
// systems or material caches use it.
class PSScriptCompiler {
public:
    // Larger files are not read, with a log line (real scripts take a few
    // kilobytes). A byte makes at most one token and every token at most one
    // node of each tree, so this bounds what a compile holds.
    static constexpr int64_t kMaxScriptBytes = 1024 * 1024;

    // Created on first use; destroyInstance deletes it with every tree.
    static PSScriptCompiler* getInstance();
    static void destroyInstance();

    // The nodes of the file, or null when it yields none (missing, empty,
    // only comments, too large); such a file is not remembered. `isFirstCompile` tells
    // whether this call read the file. The list stays owned by the compiler.
    PSAbstractNodeList* compile(const std::string& fileName, bool& isFirstCompile);

    // Converts the concrete nodes and stores them under the file name; false
    // (and nothing stored) for an empty list.
    bool compileNodes(const PSConcreteNodeList& nodes, const std::string& fileName);

    void visitList(const PSConcreteNodeList& nodes);
    void visit(const PSConcreteNode& node);

private:
    PSScriptCompiler() = default;

    std::unordered_map<std::string, std::unique_ptr<PSAbstractNodeList>> _compiledFiles;
    PSAbstractNode* _currentParent = nullptr;
    PSAbstractNodeList* _currentNodes = nullptr;
};

}  // namespace tessel
