/*
 * Turns a script file into a tree of abstract nodes and keeps that tree per file name in one
 * process-wide compiler. compile reads the text, has PSScriptLexer split it into tokens and
 * ScriptParser build the concrete tree, then hands that tree to compileNodes. compileNodes walks
 * it through visitList and visit, which share _currentParent and _currentNodes to decide where
 * each new node is attached.
 */
#include "tessel/particle3d/script/script_compiler.h"

#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"
#include "tessel/particle3d/script/script_lexer.h"

namespace tessel {

namespace {

// The one instance; destroyInstance resets it to null, so a later getInstance builds a fresh,
// empty cache.
PSScriptCompiler* s_compiler = nullptr;

std::unique_ptr<PSAtomAbstractNode> atomOf(const PSConcreteNode& node, PSAbstractNode* parent) {
    auto atom = std::make_unique<PSAtomAbstractNode>();
    atom->file = node.file;
    atom->line = node.line;
    atom->parent = parent;
    atom->value = node.token;
    return atom;
}

// A statement that opened a block ends with a left brace then a right brace; e.g. "emitter Box {
// ... }" has the children Box, { and }.
bool isObjectShape(const PSConcreteNode& node) {
    const PSConcreteNodeList& c = node.children;
    return c.size() >= 2 && c[c.size() - 1]->type == PSConcreteNodeType::RightBrace &&
           c[c.size() - 2]->type == PSConcreteNodeType::LeftBrace;
}

}  // namespace

PSScriptCompiler* PSScriptCompiler::getInstance() {
    if (!s_compiler) {
        s_compiler = new PSScriptCompiler();
        registerResetPurge(&PSScriptCompiler::destroyInstance);
    }
    return s_compiler;
}

void PSScriptCompiler::destroyInstance() {
    delete s_compiler;
    s_compiler = nullptr;
}

PSAbstractNodeList* PSScriptCompiler::compile(const std::string& fileName, bool& isFirstCompile) {
    const auto found = _compiledFiles.find(fileName);
    if (found != _compiledFiles.end()) {
        isFirstCompile = false;
        // The same list object as the first compile returned, without reading the file again.
        return found->second.get();
    }
    isFirstCompile = true;
    FileUtils* files = FileUtils::getInstance();
    if (files->getFileSize(fileName) > kMaxScriptBytes) {
        log("%s: script larger than %lld bytes; not read", fileName.c_str(),
            static_cast<long long>(kMaxScriptBytes));
        return nullptr;
    }
    const std::string text = files->getStringFromFile(fileName);
    bool compiled = false;
    {
        PSConcreteNodeList nodes;
        {
            // The tokens go before the abstract tree is built.
            PSScriptTokenList tokens;
            PSScriptLexer().openLexer(text, fileName, tokens);
            ScriptParser().parse(nodes, tokens);
        }
        // The abstract nodes copy the strings they need, so the concrete tree can be freed when
        // this block ends.
        compiled = compileNodes(nodes, fileName);
    }
    // An empty concrete tree stores nothing, so the next compile of this name reads the file
    // again.
    return compiled ? _compiledFiles[fileName].get() : nullptr;
}

bool PSScriptCompiler::compileNodes(const PSConcreteNodeList& nodes, const std::string& fileName) {
    if (nodes.empty()) return false;
    auto list = std::make_unique<PSAbstractNodeList>();
    // With no parent, visit appends each top-level node to this list; both fields must be set
    // before visitList runs.
    _currentParent = nullptr;
    _currentNodes = list.get();
    visitList(nodes);
    _currentNodes = nullptr;
    std::unique_ptr<PSAbstractNodeList>& slot = _compiledFiles[fileName];
    // A name stored before keeps its list object, so a pointer handed out
    // for it stays valid; only its nodes are replaced.
    if (slot) {
        // The old nodes move into list and are freed when it goes out of scope.
        slot->swap(*list);
    } else {
        slot = std::move(list);
    }
    return true;
}

void PSScriptCompiler::visitList(const PSConcreteNodeList& nodes) {
    for (const auto& node : nodes) visit(*node);
}

void PSScriptCompiler::visit(const PSConcreteNode& node) {
    // Saved so the field can point at the new node while its children are visited and be restored
    // afterwards, keeping later siblings under the right parent.
    PSAbstractNode* const parent = _currentParent;
    std::unique_ptr<PSAbstractNode> made;

    if (node.children.empty()) {
        made = atomOf(node, parent);
    } else if (isObjectShape(node)) {
        auto object = std::make_unique<PSObjectAbstractNode>();
        object->file = node.file;
        object->line = node.line;
        object->parent = parent;
        object->className = node.token;
        std::size_t next = 0;
        // A leading word is the object's name; a quote or variable there becomes a header value
        // instead, and the name stays empty.
        if (node.children[0]->type == PSConcreteNodeType::Word) {
            object->name = node.children[0]->token;
            next = 1;
        }
        // Header values of any kind become atoms: a variable keeps its "$",
        // a colon gives ":" and the base names after it are dropped.
        for (; next < node.children.size(); ++next) {
            const PSConcreteNode& value = *node.children[next];
            if (value.type == PSConcreteNodeType::LeftBrace) break;
            object->values.push_back(atomOf(value, object.get()));
        }
        _currentParent = object.get();
        // The body is the left brace's children; e.g. in "emitter Box { rate 10 }" the statement
        // rate with child 10 becomes a property holding the atom 10.
        visitList(node.children[node.children.size() - 2]->children);
        _currentParent = parent;
        made = std::move(object);
    } else {
        // Any other node with children, such as a plain statement, an import or a set, becomes a
        // property whose values are its visited children.
        auto property = std::make_unique<PSPropertyAbstractNode>();
        property->file = node.file;
        property->line = node.line;
        property->parent = parent;
        property->name = node.token;
        _currentParent = property.get();
        visitList(node.children);
        _currentParent = parent;
        made = std::move(property);
    }

    if (!parent) {
        // Outside compileNodes there is no top-level list to fill.
        if (_currentNodes) _currentNodes->push_back(std::move(made));
    } else if (parent->type == PSAbstractNodeType::Object) {
        static_cast<PSObjectAbstractNode*>(parent)->children.push_back(std::move(made));
    } else {
        static_cast<PSPropertyAbstractNode*>(parent)->values.push_back(std::move(made));
    }
}

}  // namespace tessel
