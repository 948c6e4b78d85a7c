#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label_test_support.h"
#include "tessel/content/text_field_ttf.h"
#include "tessel/core/ime_dispatcher.h"

namespace tessel {
namespace {

// Refuses what it is told to and remembers what it was asked.
struct RecordingDelegate : TextFieldDelegate {
    bool refuseInsert = false;
    bool refuseNewline = false;
    bool refuseDelete = false;
    bool refuseAttach = false;
    std::vector<std::string> inserts;
    std::vector<std::string> deletes;

    bool onTextFieldAttach(TextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldInsert(TextFieldTTF*, const char* text, size_t length) override {
        inserts.emplace_back(text, length);
        if (std::string(text, length) == "\n") return refuseNewline;
        return refuseInsert;
    }
    bool onTextFieldDelete(TextFieldTTF*, const char* text, size_t length) override {
        deletes.emplace_back(text, length);
        return refuseDelete;
    }
};

class TextFieldTest : public test::LabelTest {
protected:
    TextFieldTTF* field() {
        TextFieldTTF* f = TextFieldTTF::create("name", "Helvetica", 12);
        EXPECT_NE(f, nullptr);
        return f;
    }
    static void type(TextFieldTTF* f, const std::string& bytes) { f->insertText(bytes.data(), bytes.size()); }
};

TEST_F(TextFieldTest, ThePlaceholderShowsInItsColourUntilTextIsTyped) {
    TextFieldTTF* f = field();
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(f->Label::getString(), "name");
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
    // The text colour waits for typed text.
    f->setTextColor(ColorRGBA::RED);
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
    f->setColorSpaceHolder(ColorRGB::BLUE);
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA::BLUE);

    type(f, "ab");
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(f->Label::getString(), "ab");
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA::RED);
    f->setPlaceHolder("other");
    EXPECT_EQ(f->Label::getString(), "ab");
    EXPECT_EQ(f->getPlaceHolder(), "other");
}

TEST_F(TextFieldTest, ANewlineEndsTheTypingAndDropsWhatFollows) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), f);
    type(f, "ab\ncd");
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_NE(IMEDispatcher::getInstance()->getAttachedDelegate(), f);

    // Only a newline: nothing typed, and detached.
    TextFieldTTF* g = field();
    g->attachWithIME();
    type(g, "\n");
    EXPECT_EQ(g->getString(), "");
    EXPECT_NE(IMEDispatcher::getInstance()->getAttachedDelegate(), g);

    // A delegate that refuses the newline keeps the field attached.
    RecordingDelegate keep;
    keep.refuseNewline = true;
    TextFieldTTF* h = field();
    h->setDelegate(&keep);
    h->attachWithIME();
    type(h, "x\n");
    EXPECT_EQ(h->getString(), "x");
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), h);
    EXPECT_EQ(keep.inserts, (std::vector<std::string>{"x", "\n"}));
    h->setDelegate(nullptr);
    h->detachWithIME();
}

TEST_F(TextFieldTest, MultiByteCharactersAreTypedAndDeletedWhole) {
    TextFieldTTF* f = field();
    type(f, "a\xC3\xA9\xE6\x97\xA5");  // a, é, 日
    EXPECT_EQ(f->getCharCount(), 3);
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "a\xC3\xA9");
    EXPECT_EQ(f->getCharCount(), 2);
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "a");
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(f->getCharCount(), 0);
    EXPECT_EQ(f->Label::getString(), "name");
    f->deleteBackward();  // nothing left: nothing happens
    EXPECT_EQ(f->getString(), "");

    TextFieldTTF* g = field();
    type(g, "\xC3\xA9");
    g->deleteBackward();
    EXPECT_EQ(g->getString(), "");
    EXPECT_EQ(g->Label::getString(), "name");
    EXPECT_EQ(g->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
}

TEST_F(TextFieldTest, SecureEntryShowsOneBulletPerByte) {
    TextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    type(f, "\xC3\xA9");
    EXPECT_EQ(f->getCharCount(), 1);
    EXPECT_EQ(f->getString(), "\xC3\xA9");
    EXPECT_EQ(f->Label::getString(), "\xE2\x80\xA2\xE2\x80\xA2");
    f->setSecureTextEntry(false);
    EXPECT_EQ(f->Label::getString(), "\xC3\xA9");
}

TEST_F(TextFieldTest, ADelegateCanRefuseInsertionsDeletionsAndAttaching) {
    RecordingDelegate refuse;
    refuse.refuseInsert = true;
    refuse.refuseDelete = true;
    refuse.refuseAttach = true;
    TextFieldTTF* f = field();
    f->setString("ok");
    f->setDelegate(&refuse);
    type(f, "abc");
    EXPECT_EQ(f->getString(), "ok");
    EXPECT_EQ(f->getCharCount(), 2);
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "ok");
    EXPECT_EQ(refuse.deletes, (std::vector<std::string>{"k"}));
    EXPECT_FALSE(f->attachWithIME());
    f->setDelegate(nullptr);
}

TEST_F(TextFieldTest, TypedTextIsDrawn) {
    TextFieldTTF* f = field();
    f->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
    type(f, "Hi");
    show(f);
    EXPECT_NE(f->getTextSprite(), nullptr);
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, [](const std::array<uint8_t, 4>& p) { return p[0] > 200; }));
}

}  // namespace
}  // namespace tessel
