#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/particle3d/script/script_file_name.h"

namespace tessel {

enum class PSScriptTokenType : uint32_t {
    LeftBrace = 0,
    RightBrace = 1,
    Colon = 2,
    Variable = 3,  // begins with "$"
    Word = 4,
    Quote = 5,     // keeps its surrounding double quotes
    Newline = 6,   // one token stands for a run of line breaks
};

// One token of a particle or material script.
struct PSScriptToken {
    std::string lexeme;
    PSScriptFileName file;  // shared by every token of the script
    PSScriptTokenType type = PSScriptTokenType::Word;
    uint32_t line = 0;  // 1-based
};

using PSScriptTokenList = std::vector<std::unique_ptr<PSScriptToken>>;

// Splits script text into tokens. It works on bytes: every byte that is not
// a blank, a line break, a separator, "$", a double quote or part of a
// comment belongs to a word, whatever the text's encoding.
class PSScriptLexer {
public:
    enum State { Ready = 0, LineComment, BlockComment, Word, Quote, Variable, PossibleComment };

    // Appends the tokens of the whole text. A quote left open at the end is
    // dropped with the line "Exception" on standard output; the tokens before
    // it stay.
    void openLexer(const std::string& text, const std::string& fileName, PSScriptTokenList& tokens);

    // Classifies the lexeme and appends its token, except a newline directly
    // after another newline.
    void setToken(const std::string& lexeme, uint32_t line, const PSScriptFileName& fileName,
                  PSScriptTokenList& tokens);
};

}  // namespace tessel
