/*
 * Checks three free helpers directly. getUtf8Substring counts characters rather than bytes and
 * gives an empty string for malformed input. restrictCapInsets zeroes the insets on an axis where
 * they do not fit. findWidgetByActionTag searches a widget tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessel/ui/widget.h"
#include "tessel/ui/widget_helpers.h"
#include "ui_fixture.h"

namespace tessel {
namespace ui {
namespace {

// The text is four bytes but three characters, so start and count are in characters: {1, 1}
// returns both bytes of the second character, and a count past the end, as in {0, 5}, stops at the
// last character.
TEST(Utf8SubstringTest, CutsByCharacters) {
    const std::string text = "a\xC3\xA9" "b";  // a, e-acute (two bytes), b
    struct Case {
        std::size_t start, count;
        std::string expected;
    };
    const Case cases[] = {
        {0, 2, "a\xC3\xA9"},
        {0, 5, text},
        {1, 1, "\xC3\xA9"},
        {2, std::string::npos, "b"},
        {3, 1, ""},  // no character 3
        {0, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(getUtf8Substring(text, c.start, c.count), c.expected) << c.start;
    EXPECT_EQ(getUtf8Substring("", 0, 1), "");
    // A byte that cannot start a character spoils every request.
    EXPECT_EQ(getUtf8Substring("\x80" "abc", 1, 1), "");
    EXPECT_EQ(getUtf8Substring("abc\xF8", 0, 1), "");
    // A last character cut short is left out.
    EXPECT_EQ(getUtf8Substring("ab\xE2\x82", 0, 5), "ab");
    // Four-byte characters.
    EXPECT_EQ(getUtf8Substring("\xF0\x9F\x98\x80z", 1, 1), "z");
}

// Going by these cases, an axis is zeroed (origin and size) only when the inset's size is larger
// than the texture's on that axis. Width 100 against 50 drops x, and height 50 against 40 drops y.
// Width 50 against 50 is kept, even though origin plus size, 1 + 50, passes 50.
TEST(CapInsetsTest, InsetsThatDoNotFitDropOnTheirAxis) {
    EXPECT_EQ(restrictCapInsets(Rect(10, 10, 100, 20), Size(50, 40)), Rect(0, 10, 0, 20));
    EXPECT_EQ(restrictCapInsets(Rect(1, 2, 3, 50), Size(50, 40)), Rect(1, 0, 3, 0));
    EXPECT_EQ(restrictCapInsets(Rect(1, 2, 50, 40), Size(50, 40)), Rect(1, 2, 50, 40));
}

using ActionTagTest = test::UiTest;

// Children are searched in the order they were added, and each is checked before its own children,
// so a (added first) wins over b for tag 5. The search does not go through the plain Node, so
// hidden is never reached.
TEST_F(ActionTagTest, DepthFirstParentFirstAndNotBelowPlainNodes) {
    Widget* root = Widget::create();
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    Widget* deep = Widget::create();
    Node* plain = Node::create();
    Widget* hidden = Widget::create();
    a->setActionTag(5);
    b->setActionTag(5);
    deep->setActionTag(6);
    hidden->setActionTag(7);
    root->addChild(a);
    root->addChild(b);
    a->addChild(deep);
    root->addChild(plain);
    plain->addChild(hidden);

    EXPECT_EQ(findWidgetByActionTag(root, 5), a);
    EXPECT_EQ(findWidgetByActionTag(root, 6), deep);
    EXPECT_EQ(findWidgetByActionTag(root, 7), nullptr);
    // The root keeps the default action tag, and it is checked before any child.
    EXPECT_EQ(findWidgetByActionTag(root, 0), root);  // the root's own tag first
    EXPECT_EQ(findWidgetByActionTag(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace ui
}  // namespace tessel
