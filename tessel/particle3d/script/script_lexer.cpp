/*
 * Turns script text into a flat list of tokens with one state machine driven byte by byte.
 * openLexer tracks the lexeme being built, the state, the previous byte and the line. It hands
 * each finished lexeme to setToken, which types it from its text and appends it. Comments are
 * consumed without tokens.
 */
#include "tessel/particle3d/script/script_lexer.h"

#include <cstdio>

namespace tessel {

namespace {

// Starting prev at a value no byte takes keeps the first byte from pairing with a '/' or backslash
// before it.
constexpr int kNone = -1;  // no previous character yet

bool isLineBreak(int c) { return c == '\n' || c == '\r'; }
// Form feed, vertical tab and the other control bytes are word characters.
bool isBlank(int c) { return c == '\t' || c == '\r' || c == ' '; }
bool isSeparator(int c) { return c == ':' || c == '{' || c == '}'; }

}  // namespace

void PSScriptLexer::openLexer(const std::string& text, const std::string& fileName, PSScriptTokenList& tokens) {
    const PSScriptFileName file(fileName);
    std::string lexeme;
    State state = Ready;
    int prev = kNone;
    // Tokens are emitted before the counter moves for the current byte, so a newline token carries
    // the line it ends.
    uint32_t line = 1;
    const auto emit = [&] { setToken(lexeme, line, file, tokens); };

    for (const char byte : text) {
        const int c = static_cast<unsigned char>(byte);
        switch (state) {
            case Ready:
                if (prev == '/' && c == '/') {
                    lexeme.clear();
                    state = LineComment;
                } else if (prev == '/' && c == '*') {
                    lexeme.clear();
                    state = BlockComment;
                } else if (c == '"') {
                    lexeme.assign(1, '"');
                    state = Quote;
                } else if (isLineBreak(c)) {
                    // A line break is its own one-byte lexeme; setToken drops it if the last token
                    // already is a newline.
                    lexeme.assign(1, static_cast<char>(c));
                    emit();
                } else if (c == '$') {
                    lexeme.assign(1, '$');
                    state = Variable;
                } else if (!isBlank(c)) {
                    // A separator starts a word too; it stands alone only
                    // when the next character ends the lexeme.
                    lexeme.assign(1, static_cast<char>(c));
                    state = c == '/' ? PossibleComment : Word;
                }
                break;
            case LineComment:
                // The break that ends the comment gives no newline token.
                if (isLineBreak(c)) state = Ready;
                break;
            case BlockComment:
                if (prev == '*' && c == '/') state = Ready;
                break;
            case PossibleComment:
            case Word:
            case Variable:
                // Two slashes, or a slash and a star, discard the pending "/" and start a comment.
                if (state == PossibleComment && (c == '/' || c == '*')) {
                    lexeme.clear();
                    state = c == '/' ? LineComment : BlockComment;
                } else if (isLineBreak(c) || isSeparator(c)) {
                    // e.g. "a:b" gives "a", then ":" alone, then starts "b"; "{{" gives two left
                    // braces.
                    emit();
                    lexeme.assign(1, static_cast<char>(c));
                    emit();
                    state = Ready;
                } else if (isBlank(c)) {
                    emit();
                    state = Ready;
                } else {
                    lexeme += static_cast<char>(c);
                    // A '/' followed by an ordinary byte is a plain word, such as "/x".
                    if (state == PossibleComment) state = Word;
                }
                break;
            case Quote:
                if (c == '\\') {
                    // Dropped; it escapes the next character.
                } else if (prev == '\\' && c == '"') {
                    // An escaped quote is kept as a plain '"' and the quote stays open.
                    lexeme += '"';
                } else if (c == '"') {
                    // The closing quote stays in the lexeme; setToken recognises a quote by it.
                    lexeme += '"';
                    emit();
                    state = Ready;
                } else if (prev == '\\') {
                    // Any other escaped byte keeps its backslash, so a backslash and 'n' stay two
                    // bytes.
                    lexeme += '\\';
                    lexeme += static_cast<char>(c);
                } else {
                    lexeme += static_cast<char>(c);
                }
                break;
        }
        // A CR LF pair ends one line.
        if (c == '\r' || (c == '\n' && prev != '\r')) ++line;
        prev = c;
    }

    switch (state) {
        case Word:
        case Variable:
        case PossibleComment:
            // Ends a word or variable that ran to the end of the text.
            if (!lexeme.empty()) emit();
            break;
        case Quote:
            std::fputs("Exception\n", stdout);
            break;
        default:
            break;
    }
}

void PSScriptLexer::setToken(const std::string& lexeme, uint32_t line, const PSScriptFileName& fileName,
                             PSScriptTokenList& tokens) {
    PSScriptTokenType type = PSScriptTokenType::Word;
    if (lexeme.size() == 1 && isLineBreak(static_cast<unsigned char>(lexeme[0]))) {
        // The '\n' of CR LF or a blank line is dropped here, so a run of breaks gives one token.
        if (!tokens.empty() && tokens.back()->type == PSScriptTokenType::Newline) return;
        type = PSScriptTokenType::Newline;
    } else if (lexeme == "{") {
        type = PSScriptTokenType::LeftBrace;
    } else if (lexeme == "}") {
        type = PSScriptTokenType::RightBrace;
    } else if (lexeme == ":") {
        type = PSScriptTokenType::Colon;
    } else if (!lexeme.empty() && lexeme[0] == '$') {
        type = PSScriptTokenType::Variable;
    } else if (lexeme.size() >= 2 && lexeme.front() == '"' && lexeme.back() == '"') {
        type = PSScriptTokenType::Quote;
    }
    auto token = std::make_unique<PSScriptToken>();
    token->lexeme = lexeme;
    token->file = fileName;
    token->type = type;
    token->line = line;
    tokens.push_back(std::move(token));
}

}  // namespace tessel
