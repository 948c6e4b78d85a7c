#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/particle3d/script/script_compiler.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel::test {

// The tokens of a text, one string each: "w:" word, "q:" quote, "v:"
// variable, "{" "}" ":" separators, "nl" newline; "@" and the line follow.
inline std::vector<std::string> tokenStrings(const PSScriptTokenList& tokens) {
    std::vector<std::string> out;
    for (const auto& token : tokens) {
        std::string text;
        switch (token->type) {
            case PSScriptTokenType::Word: text = "w:" + token->lexeme; break;
            case PSScriptTokenType::Quote: text = "q:" + token->lexeme; break;
            case PSScriptTokenType::Variable: text = "v:" + token->lexeme; break;
            case PSScriptTokenType::Newline: text = "nl"; break;
            default: text = token->lexeme; break;
        }
        out.push_back(text + "@" + std::to_string(token->line));
    }
    return out;
}

// A concrete tree as text: a node's token, then its children in brackets;
// quotes in double quotes, "set" and "import" statements as SET and IMPORT;
// top-level nodes separated by " ; ".
inline std::string concreteText(const PSConcreteNode& node) {
    std::string text;
    switch (node.type) {
        case PSConcreteNodeType::Quote: text = "\"" + node.token + "\""; break;
        case PSConcreteNodeType::VariableAssign: text = "SET"; break;
        case PSConcreteNodeType::Import: text = "IMPORT"; break;
        default: text = node.token; break;
    }
    if (node.children.empty()) return text;
    text += "[";
    for (std::size_t i = 0; i < node.children.size(); ++i) text += (i ? " " : "") + concreteText(*node.children[i]);
    return text + "]";
}

inline std::string concreteText(const PSConcreteNodeList& nodes) {
    std::string text;
    for (std::size_t i = 0; i < nodes.size(); ++i) text += (i ? " ; " : "") + concreteText(*nodes[i]);
    return text;
}

// An abstract tree as text: objects "class name <values> {children}",
// properties "name(values)", atoms their value.
inline std::string abstractText(const PSAbstractNode& node);

inline std::string abstractText(const PSAbstractNodeList& nodes, const char* separator = " ; ") {
    std::string text;
    for (std::size_t i = 0; i < nodes.size(); ++i) text += (i ? separator : "") + abstractText(*nodes[i]);
    return text;
}

inline std::string abstractText(const PSAbstractNode& node) {
    switch (node.type) {
        case PSAbstractNodeType::Object: {
            const auto& object = static_cast<const PSObjectAbstractNode&>(node);
            return object.className + " " + object.name + " <" + abstractText(object.values, " ") + "> {" +
                   abstractText(object.children) + "}";
        }
        case PSAbstractNodeType::Property: {
            const auto& property = static_cast<const PSPropertyAbstractNode&>(node);
            return property.name + "(" + abstractText(property.values, " ") + ")";
        }
        default:
            return node.getValue();
    }
}

inline PSConcreteNodeList parseText(const std::string& text, const std::string& file = "t.pu") {
    PSScriptTokenList tokens;
    PSScriptLexer().openLexer(text, file, tokens);
    PSConcreteNodeList nodes;
    ScriptParser().parse(nodes, tokens);
    return nodes;
}

// Every process-wide part of the script side starts empty and is purged
// afterwards; scripts are written to a scratch folder.
class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override {
        PSTranslateManager::destroyInstance();
        PSScriptCompiler::destroyInstance();
        PSMaterialCache::destroyInstance();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }

    // Writes the script and compiles it; null when it yields no nodes.
    PSAbstractNodeList* compileText(const std::string& name, const std::string& text) {
        bool first = false;
        return PSScriptCompiler::getInstance()->compile(dir.write(name, text), first);
    }

    testing::ScratchDir dir;
};

// Small scripts run frame by frame, each from the same random draws.
class SteppedScriptTest : public ScriptTest {
protected:
    void TearDown() override {
        resetLoadedMaterialFolders();
        Director::getInstance()->purgeDirector();
        ScriptTest::TearDown();
    }

    // Writes `script` (';' for a line break) as scripts/<name>.pu and makes
    // its system; null when it yields none. `technique` gets its first.
    PSParticleSystem3D* loadSeeded(const std::string& name, std::string script, PSParticleSystem3D** technique) {
        getRandomEngine().seed(7);
        srand(7);
        std::replace(script.begin(), script.end(), ';', '\n');
        PSParticleSystem3D* system = PSParticleSystem3D::create(dir.write("scripts/" + name + ".pu", script));
        *technique = nullptr;
        if (!system) return nullptr;
        for (Node* child : system->getChildren()) {
            if (!*technique) *technique = dynamic_cast<PSParticleSystem3D*>(child);
        }
        return system;
    }
};

}  // namespace tessel::test
