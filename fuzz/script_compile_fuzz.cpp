// Particle scripts come from resource files. The input is one script: it is
// written under a name never used before (so the compiler's per-file cache
// cannot answer), compiled, checked and cloned. Every node must hang from
// its parent, the tree must stay as shallow as the parser's block limit
// allows, and a clone must read like its source.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tessel/particle3d/script/script_compiler.h"

using namespace tessel;

namespace {

const std::string& scratchDirectory() {
    static const std::string dir = [] {
        char name[] = "/tmp/tessel-script-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return made ? std::string(made) : std::string("/tmp");
    }();
    return dir;
}

// An object nests objects, one level per block; a property adds one more
// level for its values, which may be properties of their own only for the
// statements the parser nests under a header.
constexpr std::size_t kMaxDepth = 2 * ScriptParser::kMaxBlockDepth + 4;

void check(const PSAbstractNodeList& nodes, const PSAbstractNode* parent, std::size_t depth) {
    if (depth > kMaxDepth) __builtin_trap();
    for (const auto& node : nodes) {
        if (node->parent != parent) __builtin_trap();
        if (node->type == PSAbstractNodeType::Object) {
            const auto* object = static_cast<const PSObjectAbstractNode*>(node.get());
            check(object->values, object, depth + 1);
            check(object->children, object, depth + 1);
        } else if (node->type == PSAbstractNodeType::Property) {
            check(static_cast<const PSPropertyAbstractNode*>(node.get())->values, node.get(), depth + 1);
        }
    }
}

std::string text(const PSAbstractNode& node) {
    std::string out = node.getValue() + "(";
    if (node.type == PSAbstractNodeType::Object) {
        const auto& object = static_cast<const PSObjectAbstractNode&>(node);
        out += object.name + ":";
        for (const auto& value : object.values) out += text(*value);
        for (const auto& child : object.children) out += text(*child);
    } else if (node.type == PSAbstractNodeType::Property) {
        for (const auto& value : static_cast<const PSPropertyAbstractNode&>(node).values) out += text(*value);
    }
    return out + ")";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long inputs = 0;
    const std::string path = scratchDirectory() + "/s" + std::to_string(inputs++) + ".pu";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    // The parser's messages go to standard output; keep the run readable.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    bool first = false;
    PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(path, first);
    if (!first) __builtin_trap();
    if (nodes) {
        check(*nodes, nullptr, 0);
        for (const auto& node : *nodes) {
            const std::unique_ptr<PSAbstractNode> copy = node->clone();
            if (copy->parent != node->parent || text(*copy) != text(*node)) __builtin_trap();
        }
    }
    std::remove(path.c_str());
    // The compiler keeps every file for the process; drop them so memory
    // stays flat over millions of inputs.
    PSScriptCompiler::destroyInstance();
    return 0;
}
