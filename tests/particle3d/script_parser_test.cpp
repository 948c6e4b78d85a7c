/*
 * Tests the script parser by parsing text and comparing two results: the concrete node tree,
 * rendered as text by a test helper, and anything the parser wrote to standard output. A table of
 * parameterized cases covers headers, blocks, set and import statements, stray tokens, empty input
 * and statements cut off at the end. A separate test nests blocks past the parser's depth limit
 * and checks that the excess is dropped and that parsing goes on after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "script_test_support.h"
#include "tessel/particle3d/script/script_parser.h"

namespace tessel {
namespace {

// One table row: `what` labels failure messages, `text` is the script fed to the parser, `tree` is
// the expected rendering of the node list, and `printed` is the exact expected standard output,
// where empty means nothing may be printed.
struct ParseCase {
    const char* what;
    std::string text;
    std::string tree;
    std::string printed;
};

class ParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, BuildsTheTree) {
    ::testing::internal::CaptureStdout();
    const PSConcreteNodeList nodes = test::parseText(GetParam().text);
    // Flushes C stdio before reading the capture, so buffered output from the parse is included in
    // the comparison.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().printed) << GetParam().what;
    EXPECT_EQ(test::concreteText(nodes), GetParam().tree) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Script, ParserCases,
    ::testing::Values(
        ParseCase{"header and block", "system s {\n rate 5\n}\n", "system[s {[rate[5]] }]", ""},
        ParseCase{"brace on the next line", "system s\n{\n rate 5\n}\n", "system[s {[rate[5]] }]", ""},
        ParseCase{"base objects after a colon", "technique t : base1 base2 {\n}",
                  "technique[t :[base1 base2] { }]", ""},
        ParseCase{"colon names over a line break", "t x :\n b {\n}", "t[x :[b] { }]", ""},
        ParseCase{"a brace after a value ends property and block", "a {\nrate 5 }\nb 1", "a[{[rate[5]] }] ; b[1]",
                  ""},
        ParseCase{"nested blocks", "s {\n t {\n e Box {\n r 1\n }\n }\n}",
                  "s[{[t[{[e[Box {[r[1]] }]] }]] }]", ""},
        ParseCase{"header values of every kind", "e Box \"my name\" $v {\n}", "e[Box \"my name\" $v { }]", ""},
        ParseCase{"a word alone", "a {\n flag\n}", "a[{[flag] }]", ""},
        ParseCase{"set", "set $speed 3", "SET[$speed 3]", ""},
        ParseCase{"set takes a quote without its quotes", "set $n \"a b\"", "SET[$n \"a b\"]", ""},
        ParseCase{"set without a variable", "set speed 3", "SET[speed 3]", "Exception"},
        ParseCase{"import skips the word between", "import * from \"file.pu\"", "IMPORT[* \"file.pu\"]", ""},
        ParseCase{"a stray brace at the top", "}\na 1", "} ; a[1]", ""},
        ParseCase{"tokens no statement starts with", "\"q\" : { $v\na 1", "a[1]", ""},
        ParseCase{"empty", "", "", ""},
        // Statements cut at the end print and build what exists.
        ParseCase{"import alone", "import",  "IMPORT",
                  "Except,expected import target at line :1,ScriptParser::parse"
                  "expected import source at line :1,ScriptParser::parse"},
        ParseCase{"import without source", "\nimport a from", "IMPORT[a]",
                  "expected import source at line :2,ScriptParser::parse"},
        ParseCase{"set alone", "set", "SET", "Exceptionexpected variable value at line 1 ScriptParser::parse\n"},
        ParseCase{"set without value", "set $x", "SET[$x]", "expected variable value at line 1 ScriptParser::parse\n"},
        ParseCase{"colon at the end", "t a :", "t[a :]", "expected object identifier at line 1 ScriptParser::parse\n"},
        ParseCase{"colon before a brace", "t a : {\n}", "t[a : { }]",
                  "expected object identifier at line 1 ScriptParser::parse\n"}));

// Depth of left braces below the nodes.
std::size_t blockDepth(const PSConcreteNodeList& nodes) {
    std::size_t deepest = 0;
    for (const auto& node : nodes) {
        // Each LeftBrace node adds one level to the depth found among its children, so "s {\n t
        // {\n r 1\n }\n}" yields 2.
        const std::size_t below = blockDepth(node->children) + (node->type == PSConcreteNodeType::LeftBrace ? 1 : 0);
        if (below > deepest) deepest = below;
    }
    return deepest;
}

TEST(ScriptParser, DropsBlocksNestedTooDeepAndGoesOn) {
    // Six levels beyond the limit, so the input exceeds it by more than one block.
    const std::size_t levels = ScriptParser::kMaxBlockDepth + 6;
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "a" + std::to_string(i) + " {\n";
    text += "inner 1\n";
    for (std::size_t i = 0; i < levels; ++i) text += "}\n";
    text += "after 2\n";

    ::testing::internal::CaptureStdout();
    const PSConcreteNodeList nodes = test::parseText(text);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The expected message, together with a63 being the deepest kept name, implies a limit of 64
    // levels: blocks a0 through a63 are kept.
    EXPECT_NE(printed.find("nested more than 64 deep"), std::string::npos) << printed;
    // One node for the a0 tree and one for "after 2", which shows that parsing resumes once the
    // excess closing braces are consumed.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(blockDepth(nodes), ScriptParser::kMaxBlockDepth);
    EXPECT_EQ(test::concreteText(*nodes[1]), "after[2]");
    const std::string tree = test::concreteText(nodes);
    // a63's block survives but holds nothing, because its only child, a64, lay beyond the limit.
    EXPECT_NE(tree.find("a63[{ }]"), std::string::npos);  // the deepest kept block, emptied
    EXPECT_EQ(tree.find("a64"), std::string::npos);
    // The innermost property is dropped along with the deep blocks that contained it.
    EXPECT_EQ(tree.find("inner"), std::string::npos);
}

}  // namespace
}  // namespace tessel
