/*
 * Checks the XML side of plist: plist::parse on text, plist::serialize and the base64 helpers.
 * Malformed input must fail and leave the result untouched. Accepted input covers number forms,
 * comments, CDATA, entities, duplicate keys and nesting depth. Serialized trees, including texts
 * made only of blanks, must parse back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tessel/platform/linux/plist.h"

namespace tessel {
namespace {

bool parseText(const std::string& text, PlistObject* root) { return plist::parse(text.data(), text.size(), root); }

// Wraps one object as the whole root; parse also takes a document without this element, as the
// bare dictionary case below shows.
std::string wrap(const std::string& object) { return "<plist version=\"1.0\">" + object + "</plist>"; }

TEST(PlistTest, MalformedDocumentsFailWithoutTouchingTheResult) {
    const std::vector<std::string> bad = {
        "",
        "not xml",
        wrap("<dict><key>a</key><integer>1</integer>"),    // unclosed
        wrap("<dict><key>a</key></dict>"),                 // key without value
        wrap("<dict><integer>1</integer></dict>"),         // value without key
        wrap("<dict><key>a<b/></key><true/></dict>"),      // element inside a key
        wrap("<integer>12abc</integer>"),
        wrap("<integer></integer>"),
        wrap("<integer>- 1</integer>"),
        wrap("<integer>99999999999999999999</integer>"),   // beyond 64 bits
        wrap("<real>1.5x</real>"),
        wrap("<real/>"),
        wrap("<data>A</data>"),
        wrap("<data>A===</data>"),
        wrap("<data>AA==AA==</data>"),
        wrap("<data>@@@@</data>"),
        wrap("<unknown/>"),
        wrap(""),
        wrap("<true/><false/>"),                           // two roots
    };
    // Starting from a string shows that a refused parse writes nothing into its result, not even
    // part of a tree.
    for (const std::string& text : bad) {
        PlistObject root = PlistObject::makeString("untouched");
        EXPECT_FALSE(parseText(text, &root)) << text;
        EXPECT_EQ(root.text, "untouched");
    }
}

TEST(PlistTest, NumbersTextsAndBareRoots) {
    PlistObject o;
    const struct {
        std::string text;
        int64_t value;
    } integers[] = {{"42", 42}, {" -42 ", -42}, {"+7", 7}, {"0x1F", 31}, {"010", 10},
                    {"-9223372036854775808", INT64_MIN}, {"18446744073709551615", -1}};
    // Blanks around the number are allowed and a leading 0x reads as hex, but a leading zero stays
    // decimal (010 is 10). The largest unsigned 64-bit value wraps to -1, while a blank after the
    // sign, trailing letters or a value past 64 bits are refused.
    for (const auto& c : integers) {
        ASSERT_TRUE(parseText(wrap("<integer>" + c.text + "</integer>"), &o)) << c.text;
        EXPECT_EQ(o.type, PlistObject::Type::Integer);
        EXPECT_EQ(o.integer, c.value) << c.text;
    }
    ASSERT_TRUE(parseText(wrap("<real>-1.25e2</real>"), &o));
    EXPECT_EQ(o.real, -125.0);
    // nan is accepted as a real value.
    ASSERT_TRUE(parseText(wrap("<real>nan</real>"), &o));
    EXPECT_TRUE(std::isnan(o.real));
    ASSERT_TRUE(parseText(wrap("<string/>"), &o));
    EXPECT_EQ(o.text, "");
    // A comment vanishes without splitting the text, and CDATA content is taken literally, markup
    // included.
    ASSERT_TRUE(parseText(wrap("<string>a<!-- c -->b<![CDATA[<c>]]></string>"), &o));
    EXPECT_EQ(o.text, "ab<c>");
    // Entities and numeric character references are both resolved: &#x41; reads as A.
    ASSERT_TRUE(parseText("<dict><key>k</key><string>&lt;&#x41;&gt;</string></dict>", &o));  // no <plist>
    ASSERT_EQ(o.dictionary.size(), 1u);
    EXPECT_EQ(o.dictionary[0].second.text, "<A>");
}

TEST(PlistTest, DuplicateKeysAreKeptInFileOrder) {
    PlistObject o;
    // Both pairs remain, and the later value comes second.
    ASSERT_TRUE(parseText(wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"), &o));
    ASSERT_EQ(o.dictionary.size(), 2u);
    EXPECT_EQ(o.dictionary[1].second.integer, 2);
}

TEST(PlistTest, NestingDeeperThanTheLimitIsRefused) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<array>";
        for (int i = 0; i < depth; ++i) s += "</array>";
        return wrap(s);
    };
    PlistObject o;
    // Exactly kMaxDepth nested arrays parse and two more are refused; 5000 levels checks that a
    // far deeper document fails the same way.
    EXPECT_TRUE(parseText(nested(plist::kMaxDepth), &o));
    EXPECT_FALSE(parseText(nested(plist::kMaxDepth + 2), &o));
    EXPECT_FALSE(parseText(nested(5000), &o));
}

TEST(PlistTest, SerializeRoundTripsEveryKind) {
    PlistObject root = PlistObject::makeDictionary();
    std::vector<unsigned char> bytes;
    // 256 bytes leave one byte over a multiple of three, so the encoding ends in two padding
    // characters.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(i));
    PlistObject list = PlistObject::makeArray();
    list.array.push_back(PlistObject::makeInteger(INT64_MIN));
    list.array.push_back(PlistObject::makeReal(0.1));
    list.array.push_back(PlistObject::makeReal(-INFINITY));
    list.array.push_back(PlistObject::makeArray());
    list.array.push_back(PlistObject::makeDictionary());
    // Markup characters, quotes, CR, LF, tab, a control byte and multi-byte UTF-8 must all come
    // back byte for byte.
    root.dictionary.emplace_back("text", PlistObject::makeString("a&b<c>\"'\r\n\t\x01 \xE4\xB8\xAD"));
    root.dictionary.emplace_back("key <&>", PlistObject::makeBoolean(true));
    root.dictionary.emplace_back("bytes", PlistObject::makeData(bytes));
    root.dictionary.emplace_back("empty", PlistObject::makeData({}));
    root.dictionary.emplace_back("list", list);

    const std::string text = plist::serialize(root);
    PlistObject back;
    ASSERT_TRUE(parseText(text, &back)) << text;
    ASSERT_EQ(back.dictionary.size(), 5u);
    EXPECT_EQ(back.dictionary[0].second.text, root.dictionary[0].second.text);
    EXPECT_EQ(back.dictionary[1].first, "key <&>");
    EXPECT_EQ(back.dictionary[2].second.data, bytes);
    EXPECT_TRUE(back.dictionary[3].second.data.empty());
    const auto& l = back.dictionary[4].second.array;
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0].integer, INT64_MIN);
    // 0.1 must come back exactly, so the written text has to carry enough digits.
    EXPECT_EQ(l[1].real, 0.1);
    EXPECT_EQ(l[2].real, -INFINITY);
    EXPECT_EQ(l[3].type, PlistObject::Type::Array);
    EXPECT_EQ(l[4].type, PlistObject::Type::Dictionary);
}

// A text of blanks alone must not read back empty: the settings store keeps
// the player's strings in this form.
TEST(PlistTest, WhitespaceOnlyTextsSurviveTheRoundTrip) {
    // A literal CR reads back as a line end, as the next test shows, so the CR cases check that
    // the writer keeps it.
    for (const std::string text : {" ", "  ", "\t", "\n", " \n\t ", "\r", " \r "}) {
        PlistObject root = PlistObject::makeDictionary();
        root.dictionary.emplace_back(text, PlistObject::makeString(text));
        const std::string written = plist::serialize(root);
        PlistObject back;
        ASSERT_TRUE(parseText(written, &back)) << written;
        ASSERT_EQ(back.dictionary.size(), 1u);
        EXPECT_EQ(back.dictionary[0].first, text) << written;
        EXPECT_EQ(back.dictionary[0].second.text, text) << written;
    }
}

// Other tools write texts of blanks literally; they read back as written,
// while comments and CDATA sections that merely look like such texts stay as
// they are.
TEST(PlistTest, LiteralBlankTextsFromOtherWritersReadFaithfully) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>spaces</key>\n\t<string>   </string>\n"
        "\t<key>  </key>\n\t<string>\t</string>\n"
        "\t<key>lines</key>\n\t<string>\r\n \r\n</string>\n"
        "\t<key>empty</key>\n\t<string></string>\n"
        "\t<!-- <string> </string> -->\n"
        "\t<key>cdata</key>\n\t<string><![CDATA[<key> </key>]]></string>\n"
        "\t<key>list</key>\n\t<array>\n\t\t<string> </string>\n\t\t<string>a </string>\n\t</array>\n"
        "</dict>\n</plist>\n";
    PlistObject root;
    ASSERT_TRUE(parseText(document, &root));
    ASSERT_EQ(root.dictionary.size(), 6u);
    EXPECT_EQ(root.dictionary[0].second.text, "   ");
    EXPECT_EQ(root.dictionary[1].first, "  ");
    EXPECT_EQ(root.dictionary[1].second.text, "\t");
    // Line ends are normalised: each \r\n reads as \n.
    EXPECT_EQ(root.dictionary[2].second.text, "\n \n");
    EXPECT_EQ(root.dictionary[3].second.text, "");
    EXPECT_EQ(root.dictionary[4].second.text, "<key> </key>");
    const std::vector<PlistObject>& list = root.dictionary[5].second.array;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, " ");
    EXPECT_EQ(list[1].text, "a ");
}

TEST(PlistTest, Base64) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {{"", ""}, {"YQ==", "a"}, {"YWI=", "ab"}, {"YWJj", "abc"}, {" YW\nJj\tZA == ", "abcd"}};
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        ASSERT_TRUE(plist::base64DecodeStrict(c.text, &out)) << c.text;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
        // The case with blanks is decode-only: the encoder writes no blanks, so its output could
        // not match that text.
        if (c.text.find(' ') == std::string::npos) {
            EXPECT_EQ(plist::base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                      c.text);
        }
    }
}

}  // namespace
}  // namespace tessel
