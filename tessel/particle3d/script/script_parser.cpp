#include "tessel/particle3d/script/script_parser.h"

#include <cstdio>

#include "tessel/core/log.h"

namespace tessel {

namespace {

using TokenType = PSScriptTokenType;
using NodeType = PSConcreteNodeType;

bool isWordOrQuote(const PSScriptToken* token) {
    return token && (token->type == TokenType::Word || token->type == TokenType::Quote);
}

std::string withoutQuotes(const PSScriptToken& token) {
    if (token.type != TokenType::Quote) return token.lexeme;
    return token.lexeme.substr(1, token.lexeme.size() - 2);
}

// One parse. The path runs from the open top-level statement down to the
// current parent, so every "parent of" step of the grammar is a step up the
// path. A level whose node is null lies inside a block that was too deep:
// the grammar still walks it, but nothing under it is built.
class Parse {
public:
    Parse(PSConcreteNodeList& out, const PSScriptTokenList& tokens) : _out(out), _tokens(tokens) {}

    void run() {
        std::size_t i = 0;
        while (i < _tokens.size()) i = _open ? statementOpen(i) : statementClosed(i);
    }

private:
    struct Level {
        PSConcreteNode* node;     // null inside a dropped block
        NodeType type;
        std::size_t braceDepth;  // left braces on the path up to here
    };

    const PSScriptToken* at(std::size_t i) const { return i < _tokens.size() ? _tokens[i].get() : nullptr; }
    std::size_t braceDepth() const { return _path.empty() ? 0 : _path.back().braceDepth; }

    // Builds a node under the parent, or at top level when `top` is set;
    // nothing (null) when the parent lies in a dropped block.
    PSConcreteNode* add(PSConcreteNode* parent, bool top, NodeType type, std::string text,
                        const PSScriptToken& from) {
        if (!top && !parent) return nullptr;
        auto node = std::make_unique<PSConcreteNode>();
        node->token = std::move(text);
        node->file = from.file;
        node->line = from.line;
        node->type = type;
        node->parent = parent;
        PSConcreteNode* made = node.get();
        (top ? _out : parent->children).push_back(std::move(node));
        return made;
    }

    PSConcreteNode* attach(NodeType type, std::string text, const PSScriptToken& from) {
        return _path.empty() ? add(nullptr, true, type, std::move(text), from)
                             : add(_path.back().node, false, type, std::move(text), from);
    }

    void addWordOrQuote(PSConcreteNode* owner, const PSScriptToken& token, bool stripQuotes) {
        add(owner, false, token.type == TokenType::Word ? NodeType::Word : NodeType::Quote,
            stripQuotes ? withoutQuotes(token) : token.lexeme, token);
    }

    void push(PSConcreteNode* node, NodeType type) {
        _path.push_back({node, type, braceDepth() + (type == NodeType::LeftBrace ? 1 : 0)});
    }

    // Appends a right brace to the level (or at top level for -1) and makes
    // that level's parent the current parent.
    void closeAt(long level, const PSScriptToken& token) {
        if (level >= 0) {
            add(_path[static_cast<std::size_t>(level)].node, false, NodeType::RightBrace, token.lexeme, token);
            _path.resize(static_cast<std::size_t>(level));
        } else {
            add(nullptr, true, NodeType::RightBrace, token.lexeme, token);
            _path.clear();
        }
    }

    // The current statement opens a block one level too deep: drop the
    // statement's node and build nothing inside the block.
    void dropHeader(const PSScriptToken& brace) {
        PSConcreteNode* header = _path.back().node;
        _path.back().node = nullptr;
        PSConcreteNodeList& siblings = header->parent ? header->parent->children : _out;
        for (auto it = siblings.end(); it != siblings.begin();) {
            --it;
            if (it->get() == header) {
                siblings.erase(it);
                break;
            }
        }
        if (!_reportedDepth) {
            _reportedDepth = true;
            log("%s:%u: blocks nested more than %zu deep are skipped", brace.file.c_str(), brace.line,
                ScriptParser::kMaxBlockDepth);
        }
    }

    std::size_t statementClosed(std::size_t i) {
        const PSScriptToken& token = *_tokens[i];
        if (token.type == TokenType::RightBrace) {
            closeAt(static_cast<long>(_path.size()) - 2, token);
            return i + 1;
        }
        if (token.type != TokenType::Word) return i + 1;  // nothing starts a statement but a word
        if (token.lexeme == "import") {
            PSConcreteNode* node = attach(NodeType::Import, token.lexeme, token);
            const PSScriptToken* target = at(i + 1);
            if (!isWordOrQuote(target))
                std::printf("Except,expected import target at line :%d,ScriptParser::parse", static_cast<int>(token.line));
            if (target) addWordOrQuote(node, *target, true);
            // The word between target and source ("from") is not read.
            const PSScriptToken* source = at(i + 3);
            if (!isWordOrQuote(source))
                std::printf("expected import source at line :%d,ScriptParser::parse", static_cast<int>(token.line));
            if (source) addWordOrQuote(node, *source, true);
            return i + 4;
        }
        if (token.lexeme == "set") {
            PSConcreteNode* node = attach(NodeType::VariableAssign, token.lexeme, token);
            const PSScriptToken* variable = at(i + 1);
            if (!variable || variable->type != TokenType::Variable) std::fputs("Exception", stdout);
            if (variable) add(node, false, NodeType::Variable, variable->lexeme, *variable);
            const PSScriptToken* value = at(i + 2);
            if (!isWordOrQuote(value))
                std::printf("expected variable value at line %d ScriptParser::parse\n", static_cast<int>(token.line));
            if (value) addWordOrQuote(node, *value, true);
            return i + 3;
        }
        push(attach(NodeType::Word, token.lexeme, token), NodeType::Word);
        _open = true;
        return i + 1;
    }

    std::size_t statementOpen(std::size_t i) {
        const PSScriptToken& token = *_tokens[i];
        switch (token.type) {
            case TokenType::LeftBrace:
                if (braceDepth() >= ScriptParser::kMaxBlockDepth && _path.back().node) dropHeader(token);
                push(attach(NodeType::LeftBrace, token.lexeme, token), NodeType::LeftBrace);
                _open = false;
                return i + 1;
            case TokenType::RightBrace: {
                // A brace after a value closes the statement and its block.
                long level = static_cast<long>(_path.size()) - 2;
                if (level >= 1 && _path[static_cast<std::size_t>(level)].type == NodeType::LeftBrace) --level;
                closeAt(level, token);
                _open = false;
                return i + 1;
            }
            case TokenType::Colon:
                return colon(i);
            case TokenType::Variable:
                attach(NodeType::Variable, token.lexeme, token);
                return i + 1;
            case TokenType::Word:
                attach(NodeType::Word, token.lexeme, token);
                return i + 1;
            case TokenType::Quote:
                attach(NodeType::Quote, withoutQuotes(token), token);
                return i + 1;
            case TokenType::Newline: {
                std::size_t next = i + 1;
                while (next < _tokens.size() && _tokens[next]->type == TokenType::Newline) ++next;
                // A header may put its brace on the next line.
                if (next < _tokens.size() && _tokens[next]->type == TokenType::LeftBrace) return i + 1;
                _path.pop_back();
                _open = false;
                return i + 1;
            }
        }
        return i + 1;
    }

    // A colon and the base names after it; the token that ends the names is
    // handled by the caller as usual.
    std::size_t colon(std::size_t i) {
        const PSScriptToken& token = *_tokens[i];
        PSConcreteNode* node = attach(NodeType::Colon, token.lexeme, token);
        std::size_t next = i + 1;
        while (next < _tokens.size() && _tokens[next]->type == TokenType::Newline) ++next;
        if (next >= _tokens.size() || !isWordOrQuote(_tokens[next].get()))
            std::printf("expected object identifier at line %d ScriptParser::parse\n", static_cast<int>(token.line));
        while (next < _tokens.size() && isWordOrQuote(_tokens[next].get())) {
            addWordOrQuote(node, *_tokens[next], false);
            ++next;
        }
        return next;
    }

    PSConcreteNodeList& _out;
    const PSScriptTokenList& _tokens;
    std::vector<Level> _path;
    bool _open = false;
    bool _reportedDepth = false;
};

}  // namespace

void ScriptParser::parse(PSConcreteNodeList& nodes, const PSScriptTokenList& tokens) { Parse(nodes, tokens).run(); }

}  // namespace tessel
