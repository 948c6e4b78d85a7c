/*
 * Tests PSScriptLexer::openLexer, which turns script text into a token list in which every token
 * carries the given file name and a line number. Table cases compare the output of
 * test::tokenStrings. In it a token is a kind prefix ("w:" word, "q:" quoted, "v:" variable, "nl"
 * newline), or a brace or colon as itself, followed by "@line". Two further tests cover an
 * unterminated quote and the number of allocations per token.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "tessel/particle3d/script/script_lexer.h"

namespace tessel {
namespace {

using Tokens = std::vector<std::string>;

struct LexCase {
    const char* what;
    std::string text;
    Tokens tokens;
};

class LexerCases : public ::testing::TestWithParam<LexCase> {};

// Every token, whatever its kind, must carry the file name that was passed in.
TEST_P(LexerCases, GivesTheTokens) {
    PSScriptTokenList tokens;
    PSScriptLexer().openLexer(GetParam().text, "fx.pu", tokens);
    EXPECT_EQ(test::tokenStrings(tokens), GetParam().tokens) << GetParam().what;
    for (const auto& token : tokens) EXPECT_EQ(token->file, "fx.pu");
}

// These rules bind any parser of the tokens. A brace ends a word, but a brace at the start of a
// word does not split it. A run of blank lines gives one newline token at the first line. CR LF
// counts as one line. A line comment eats its LF but not a CR before it. A backslash before a
// quote, or a doubled backslash before a quote, leaves just the quote, while \t stays two
// characters. An unclosed block comment hides the rest of the text.
INSTANTIATE_TEST_SUITE_P(
    Script, LexerCases,
    ::testing::Values(
        LexCase{"a brace ends a word", "emitter Box{", {"w:emitter@1", "w:Box@1", "{@1"}},
        LexCase{"a separator starts a word", "{Box", {"w:{Box@1"}},
        LexCase{"two braces", "{}", {"{@1", "}@1"}},
        LexCase{"colon between words", "t:base", {"w:t@1", ":@1", "w:base@1"}},
        LexCase{"slash star slash is a whole comment", "/*/ x", {"w:x@1"}},
        LexCase{"block comment over lines", "a /* 1\n2 */ b", {"w:a@1", "w:b@2"}},
        LexCase{"escaped quote kept plain", "\"a\\\"b\"", {"q:\"a\"b\"@1"}},
        LexCase{"backslash t stays two characters", "\"a\\tb\"", {"q:\"a\\tb\"@1"}},
        LexCase{"doubled backslash escapes what follows", "\"a\\\\\"b\"", {"q:\"a\"b\"@1"}},
        LexCase{"quote spans lines", "\"a\nb\" c", {"q:\"a\nb\"@2", "w:c@2"}},
        LexCase{"empty lines give one newline", "a\n\n\n\nb", {"w:a@1", "nl@1", "w:b@5"}},
        LexCase{"CR LF counts once", "a\r\nb\r\n\r\nc", {"w:a@1", "nl@1", "w:b@2", "nl@2", "w:c@4"}},
        LexCase{"a first newline is kept", "\n\nx", {"nl@1", "w:x@3"}},
        LexCase{"line comment eats its LF", "rate 10 // c\nnext 1", {"w:rate@1", "w:10@1", "w:next@2", "w:1@2"}},
        LexCase{"with CR LF the LF remains", "rate 10 // c\r\nnext 1",
                {"w:rate@1", "w:10@1", "nl@2", "w:next@2", "w:1@2"}},
        LexCase{"last word without line end", "scale 1", {"w:scale@1", "w:1@1"}},
        LexCase{"a lone slash is a word", "a /", {"w:a@1", "w:/@1"}},
        LexCase{"slash inside a word", "a/b", {"w:a/b@1"}},
        LexCase{"comments and blanks only", "// x\n/* y */ \t ", {}},
        LexCase{"a CR is a line break before it is a blank", "a\r", {"w:a@1", "nl@1"}},
        LexCase{"unclosed block comment swallows the rest", "a /* b", {"w:a@1"}},
        LexCase{"variables", "$speed 3 $", {"v:$speed@1", "w:3@1", "v:$@1"}},
        LexCase{"form feed is a word character", "a\fb c", {"w:a\fb@1", "w:c@1"}},
        LexCase{"bytes, not characters", "caf\xc3\xa9{", {"w:caf\xc3\xa9@1", "{@1"}},
        LexCase{"empty text", "", {}}));

// On an unterminated quote the lexer prints "Exception" and stops. Tokens read before the quote
// stay in the list, so a caller cannot take a non-empty list as success.
TEST(ScriptLexer, UnterminatedQuotePrintsExceptionAndKeepsEarlierTokens) {
    PSScriptTokenList tokens;
    ::testing::internal::CaptureStdout();
    PSScriptLexer().openLexer("x 1\n\"open", "fx.pu", tokens);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Exception\n");
    EXPECT_EQ(test::tokenStrings(tokens), (Tokens{"w:x@1", "w:1@1", "nl@1"}));
}

// One allocation per token: the file name is shared, not copied into each.
TEST(ScriptLexer, TokensShareOneFileName) {
    // The path is longer than any short-string buffer, so a copy in each token would cost an
    // allocation.
    const std::string file = "/a/folder/name/long/enough/to/leave/any/short/string/buffer/fx.pu";
    // 1000 colons lex into 1000 one-character tokens.
    const std::string text(1000, ':');
    PSScriptTokenList tokens;
    // Reserving the list up front keeps the vector's own growth out of the count, leaving about
    // one allocation per token. The bound allows two more than the token count.
    tokens.reserve(text.size());
    long allocations = 0;
    {
        test::AllocationCounter counter;
        PSScriptLexer().openLexer(text, file, tokens);
        allocations = counter.count();
    }
    ASSERT_EQ(tokens.size(), text.size());
    EXPECT_EQ(tokens.back()->file, file);
    EXPECT_LE(allocations, static_cast<long>(text.size()) + 2);
}

}  // namespace
}  // namespace tessel
