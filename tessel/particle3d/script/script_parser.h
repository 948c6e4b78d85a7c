#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/particle3d/script/script_lexer.h"

namespace tessel {

enum class PSConcreteNodeType : uint32_t {
    Variable = 0,
    VariableAssign = 1,  // "set": the variable and the value
    Word = 2,
    Import = 3,          // "import": target and source
    Quote = 4,
    LeftBrace = 5,       // holds the statements of its block
    RightBrace = 6,
    Colon = 7,           // holds the names after it
};

struct PSConcreteNode;
using PSConcreteNodeList = std::vector<std::unique_ptr<PSConcreteNode>>;

// A node of the tree that still mirrors the script text. It owns its
// children, so deleting a node deletes its subtree.
struct PSConcreteNode {
    std::string token;
    PSScriptFileName file;
    uint32_t line = 0;
    PSConcreteNodeType type = PSConcreteNodeType::Word;
    PSConcreteNodeList children;
    PSConcreteNode* parent = nullptr;  // null at top level
};

// Builds the concrete tree of one script's tokens. Errors are printed and
// parsing goes on.
class ScriptParser {
public:
    // Blocks nest at most this deep; a deeper block is dropped with its
    // header, so every later walk of the tree stays shallow. Real scripts
    // nest four or five levels.
    static constexpr std::size_t kMaxBlockDepth = 64;

    // Appends the top-level nodes built from the tokens, which are only read.
    void parse(PSConcreteNodeList& nodes, const PSScriptTokenList& tokens);
};

}  // namespace tessel
