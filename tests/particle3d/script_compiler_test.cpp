/*
 * Tests PSScriptCompiler from script text to abstract tree: how it caches compiled node lists by
 * path, the tree shapes it builds, the parent, file and line links on nodes, deep cloning, the cap
 * on block depth, how tokens and nodes share the file name, and the limit on script size. The
 * compiler is a singleton reached through getInstance, so a node list cached under one path is
 * served again for that path. Scripts are written through the fixture's dir helper. Trees are
 * compared through test::abstractText, which renders a tree as one line of text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script_test_support.h"
#include "support/allocations/allocation_counter.h"

namespace tessel {
namespace {

class ScriptCompilerTest : public test::ScriptTest {};

// Compiling a path the first time sets first to true. The second call must return the very same
// list pointer and set first to false, which shows the answer came from the cache and not from a
// new parse.
TEST_F(ScriptCompilerTest, CompilesAFileOnceAndServesItFromTheCache) {
    const std::string path = dir.write("fire.pu", "system fire {\n}\n");
    PSScriptCompiler* compiler = PSScriptCompiler::getInstance();
    bool first = false;
    PSAbstractNodeList* nodes = compiler->compile(path, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);
    // The second call must not read the file: it is gone.
    std::remove(path.c_str());
    EXPECT_EQ(compiler->compile(path, first), nodes);
    EXPECT_FALSE(first);
}

// Neither a missing file nor a file whose text yields no nodes is stored. A later compile of the
// same path therefore parses it again.
TEST_F(ScriptCompilerTest, FilesWithoutNodesAreNotCached) {
    PSScriptCompiler* compiler = PSScriptCompiler::getInstance();
    bool first = false;
    EXPECT_EQ(compiler->compile(dir.path("missing.pu"), first), nullptr);
    // first is true even for a missing file, because the path had no cache entry.
    EXPECT_TRUE(first);
    const std::string path = dir.write("later.pu", "// nothing yet\n");
    EXPECT_EQ(compiler->compile(path, first), nullptr);
    // Rewrites the same path with a real system. Had the empty result been cached, the next call
    // would still return null.
    dir.write("later.pu", "system s {\n}\n");
    EXPECT_NE(compiler->compile(path, first), nullptr);
    EXPECT_TRUE(first);
}

// One table row: what labels a failure, text is the script, and tree is the expected abstractText
// rendering. In that rendering an object is "class name <values> {children}", a property is
// "name(values)", and sibling nodes are joined by " ; ".
struct CompileCase {
    const char* what;
    std::string text;
    std::string tree;
};

class CompilerCases : public test::ScriptTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(CompilerCases, BuildsObjectsPropertiesAndAtoms) {
    ::testing::internal::CaptureStdout();
    PSAbstractNodeList* nodes = compileText("case.pu", GetParam().text);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(nodes, nullptr) << GetParam().what;
    EXPECT_EQ(test::abstractText(*nodes), GetParam().tree) << GetParam().what;
}

// Each row pins one rule. A quoted first word leaves the object unnamed and goes into its values
// without quotes, so the name slot is empty and the rendering shows two spaces. A dollar stays on
// a variable. set and import stay properties. A lone closing brace becomes an atom. A property may
// carry a nested block and still be followed by a sibling.
INSTANTIATE_TEST_SUITE_P(
    Script, CompilerCases,
    ::testing::Values(
        CompileCase{"named object", "emitter Box {\n}", "emitter Box <> {}"},
        CompileCase{"unnamed object", "emitter {\n}", "emitter  <> {}"},
        CompileCase{"a colon becomes the atom \":\"", "technique t : base {\n}", "technique t <:> {}"},
        CompileCase{"a quoted first value is a value", "emitter \"Box\" x {\n}", "emitter  <Box x> {}"},
        CompileCase{"a variable keeps its dollar", "emitter Box $v {\n}", "emitter Box <$v> {}"},
        CompileCase{"properties and a lone word",
                    "system s {\n visual_particle_quota 100\n flag\n technique {\n scale 1 2 3\n }\n}",
                    "system s <> {visual_particle_quota(100) ; flag ; technique  <> {scale(1 2 3)}}"},
        CompileCase{"set and import stay properties", "set $a 5\nimport * from x.pu",
                    "set($a 5) ; import(* x.pu)"},
        CompileCase{"a stray brace is an atom", "}\nemitter Box {\n}", "} ; emitter Box <> {}"},
        CompileCase{"a property with a nested statement", "a b {\n c 1\n} d", "a b <> {c(1)} ; d"}));

TEST_F(ScriptCompilerTest, NodesKnowTheirParentsFilesAndLines) {
    PSAbstractNodeList* nodes = compileText("p.pu", "system s {\n  rate 5\n}\n");
    ASSERT_NE(nodes, nullptr);
    auto* system = static_cast<PSObjectAbstractNode*>((*nodes)[0].get());
    EXPECT_EQ(system->parent, nullptr);
    EXPECT_EQ(system->file, dir.path("p.pu"));
    auto* rate = static_cast<PSPropertyAbstractNode*>(system->children[0].get());
    EXPECT_EQ(rate->parent, system);
    EXPECT_EQ(rate->line, 2u);
    EXPECT_EQ(rate->values[0]->parent, rate);
    EXPECT_EQ(rate->values[0]->getValue(), "5");
}

// clone must make a deep copy. The copy renders the same and keeps the original's parent, context
// pointer, abstract flag and line. Every child and value in it is a new object that hangs from the
// copied node.
TEST_F(ScriptCompilerTest, CloneCopiesTextIntoNewNodes) {
    PSAbstractNodeList* nodes = compileText("c.pu", "system s {\n technique t : b {\n rate 5 6\n }\n}\n");
    ASSERT_NE(nodes, nullptr);
    auto* technique = static_cast<PSObjectAbstractNode*>(
        static_cast<PSObjectAbstractNode*>((*nodes)[0].get())->children[0].get());
    // Any address serves as context here, since the test checks only that clone copies the
    // pointer.
    int runtimeObject = 0;
    technique->context = &runtimeObject;
    technique->abstract = true;

    const std::unique_ptr<PSAbstractNode> copy = technique->clone();
    EXPECT_EQ(test::abstractText(*copy), test::abstractText(*technique));
    EXPECT_EQ(copy->parent, technique->parent);
    auto* copied = static_cast<PSObjectAbstractNode*>(copy.get());
    EXPECT_EQ(copied->context, &runtimeObject);
    EXPECT_TRUE(copied->abstract);
    EXPECT_EQ(copied->line, technique->line);
    // Every node is new and hangs from its copied parent.
    ASSERT_EQ(copied->children.size(), 1u);
    auto* rate = static_cast<PSPropertyAbstractNode*>(copied->children[0].get());
    EXPECT_NE(rate, technique->children[0].get());
    EXPECT_EQ(rate->parent, copied);
    EXPECT_EQ(copied->values[0]->parent, copied);
    // Compares the identity of the second value, "6", in the original and in the copy, to show
    // that values are copied and not shared.
    EXPECT_NE(rate->values[1].get(), static_cast<PSPropertyAbstractNode*>(technique->children[0].get())->values[1].get());
    EXPECT_EQ(rate->values[1]->parent, rate);
}

// 200000 nested "a{" blocks. The parser stops nesting at ScriptParser::kMaxBlockDepth, so a walk
// down the first children counts exactly that many levels, and cloning the root must still
// succeed.
TEST_F(ScriptCompilerTest, DeepNestingCompilesClonesAndFreesWithinBounds) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "a{";
    for (int i = 0; i < 200000; ++i) text += "}";
    ::testing::internal::CaptureStdout();
    PSAbstractNodeList* nodes = compileText("deep.pu", text);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(nodes, nullptr);
    std::size_t depth = 0;
    // depth counts the nodes visited, so an object with no children gives a depth of 1.
    for (const PSAbstractNode* node = (*nodes)[0].get(); node; ++depth) {
        const auto& children = static_cast<const PSObjectAbstractNode*>(node)->children;
        node = children.empty() ? nullptr : children[0].get();
    }
    EXPECT_EQ(depth, ScriptParser::kMaxBlockDepth);
    EXPECT_NE((*nodes)[0]->clone(), nullptr);
}

// Tokens and both trees share the script's name: a copy in each token and
// node took more memory than the text itself (a long path, short words).
TEST_F(ScriptCompilerTest, TokensAndNodesShareTheFileName) {
    // With 10000 one-letter words the bound below is 40000 allocations. That leaves room for about
    // three per word plus list growth, and no room for a copy of this long path in every token and
    // node.
    constexpr long kWords = 10000;
    std::string text = "values";
    for (long i = 0; i < kWords; ++i) text += " a";
    // The name is longer than any short-string buffer, so copying it into each token or node would
    // cost one allocation each time.
    const std::string path = dir.write("a-script-with-a-name-longer-than-any-short-string.pu", text);
    bool first = false;
    long allocations = 0;
    PSAbstractNodeList* nodes = nullptr;
    {
        // Only allocations made while this scope is alive are counted. Writing the file and the
        // checks after the compile are left out.
        test::AllocationCounter counter;
        nodes = PSScriptCompiler::getInstance()->compile(path, first);
        allocations = counter.count();
    }
    ASSERT_NE(nodes, nullptr);
    const auto& values = static_cast<PSPropertyAbstractNode*>((*nodes)[0].get())->values;
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kWords));
    // The last of the 10000 values still reports the full path, so sharing the name does not lose
    // it.
    EXPECT_EQ(values.back()->file, path);
    // A token, a concrete node and an atom per word, and lists that grow.
    EXPECT_LT(allocations, 4 * kWords);
}

// Tries exactly kMaxScriptBytes, which must compile, and then one byte more, which must return
// null and print the "not read" message naming the limit.
TEST_F(ScriptCompilerTest, ScriptsPastTheSizeLimitAreNotRead) {
    const std::string script = "system s {\n}\n";
    for (const int64_t size : {PSScriptCompiler::kMaxScriptBytes, PSScriptCompiler::kMaxScriptBytes + 1}) {
        const bool fits = size <= PSScriptCompiler::kMaxScriptBytes;
        std::string text = script;
        // Pads a valid script with spaces, so the two runs differ only in size.
        text.resize(static_cast<std::size_t>(size), ' ');
        ::testing::internal::CaptureStdout();
        // The size goes into the file name, so the two runs compile different paths and the cached
        // result of the first cannot answer the second.
        PSAbstractNodeList* nodes = compileText("big" + std::to_string(size) + ".pu", text);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(nodes != nullptr, fits) << size;
        EXPECT_EQ(out.find("script larger than 1048576 bytes; not read") != std::string::npos, !fits) << out;
    }
}

}  // namespace
}  // namespace tessel
