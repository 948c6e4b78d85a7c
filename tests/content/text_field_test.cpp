/*
 * Exercises the TrueType text field: its placeholder and colours, typing through insertText and
 * the IME dispatcher, whole-character deletion of multi-byte text, secure entry and drawing.
 * Delegates that record or refuse inserts, deletes, attaching and detaching act as the game's
 * code. A closing delegate removes the field from its parent inside its own callback, to check
 * that the field finishes the operation it was in and that the dispatcher holds no field once it
 * is freed. Attachment is read back from the IMEDispatcher singleton, and keyboard visibility from
 * the view, as fields join and leave the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label_test_support.h"
#include "tessel/content/text_field_ttf.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/ime_dispatcher.h"

namespace tessel {
namespace {

// Refuses what it is told to and remembers what it was asked.
struct RecordingDelegate : TextFieldDelegate {
    // Each flag becomes its callback's return value, and the tests treat a true return as a
    // refusal.
    bool refuseInsert = false;
    bool refuseNewline = false;
    bool refuseDelete = false;
    bool refuseAttach = false;
    std::vector<std::string> inserts;
    std::vector<std::string> deletes;

    bool onTextFieldAttach(TextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldInsert(TextFieldTTF*, const char* text, size_t length) override {
        inserts.emplace_back(text, length);
        // A newline insert answers with its own flag, so a delegate can accept text yet refuse the
        // newline that would end typing.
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
    // A new field whose placeholder is "name" and whose typed string starts empty.
    TextFieldTTF* field() {
        TextFieldTTF* f = TextFieldTTF::create("name", "Helvetica", 12);
        EXPECT_NE(f, nullptr);
        return f;
    }
    // Passes the bytes and their count, so strings with embedded newlines or multi-byte characters
    // arrive exactly as given.
    static void type(TextFieldTTF* f, const std::string& bytes) { f->insertText(bytes.data(), bytes.size()); }
};

TEST_F(TextFieldTest, ThePlaceholderShowsInItsColourUntilTextIsTyped) {
    TextFieldTTF* f = field();
    EXPECT_EQ(f->getString(), "");
    // getString returns the typed text, while the Label base shows the placeholder when nothing is
    // typed.
    EXPECT_EQ(f->Label::getString(), "name");
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
    // The text colour waits for typed text.
    f->setTextColor(ColorRGBA::RED);
    // With no text typed, the label keeps the grey 127 placeholder colour; only the placeholder
    // colour setter changes what is shown.
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
    f->setColorSpaceHolder(ColorRGB::BLUE);
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA::BLUE);

    type(f, "ab");
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(f->Label::getString(), "ab");
    EXPECT_EQ(f->Label::getTextColor(), ColorRGBA::RED);
    // Once text is shown, a new placeholder is stored but does not replace the typed text.
    f->setPlaceHolder("other");
    EXPECT_EQ(f->Label::getString(), "ab");
    EXPECT_EQ(f->getPlaceHolder(), "other");
}

TEST_F(TextFieldTest, ANewlineEndsTheTypingAndDropsWhatFollows) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), f);
    // Typing stops at the newline: "ab" is kept, "cd" is dropped, and the field is detached from
    // the dispatcher.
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
    // The delegate hears each piece, with the newline as its own insert after the text before it.
    EXPECT_EQ(keep.inserts, (std::vector<std::string>{"x", "\n"}));
    h->setDelegate(nullptr);
    h->detachWithIME();
}

TEST_F(TextFieldTest, MultiByteCharactersAreTypedAndDeletedWhole) {
    TextFieldTTF* f = field();
    type(f, "a\xC3\xA9\xE6\x97\xA5");  // a, é, 日
    // Six bytes give three characters, so the count is in UTF-8 characters, and each
    // deleteBackward removes one whole character.
    EXPECT_EQ(f->getCharCount(), 3);
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "a\xC3\xA9");
    EXPECT_EQ(f->getCharCount(), 2);
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "a");
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(f->getCharCount(), 0);
    // Once the text is empty, the label shows the placeholder again.
    EXPECT_EQ(f->Label::getString(), "name");
    f->deleteBackward();  // nothing left: nothing happens
    EXPECT_EQ(f->getString(), "");

    TextFieldTTF* g = field();
    type(g, "\xC3\xA9");
    g->deleteBackward();
    EXPECT_EQ(g->getString(), "");
    EXPECT_EQ(g->Label::getString(), "name");
    // Deleting the last character restores the placeholder colour as well.
    EXPECT_EQ(g->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
}

TEST_F(TextFieldTest, SecureEntryShowsOneBulletPerByte) {
    TextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    type(f, "\xC3\xA9");
    // The count stays at one character, while the label draws a bullet for each of the two bytes
    // of é. The typed text is unchanged and is shown again when secure entry is turned off.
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
    // The delegate is asked about the last character, "k", and its refusal leaves the text whole;
    // refused inserts likewise leave "ok" unchanged.
    EXPECT_EQ(refuse.deletes, (std::vector<std::string>{"k"}));
    EXPECT_FALSE(f->attachWithIME());
    f->setDelegate(nullptr);
}

// Closes its field's dialog (takes the field out, freeing it but for what
// holds it meanwhile) from the handler named, and lets everything happen.
struct ClosingDelegate : TextFieldDelegate {
    // Selects which callback closes the field. Every callback returns false, so no operation is
    // refused.
    enum Handler { kInsert, kEnter, kDelete, kDetach } closeOn = kInsert;
    std::vector<std::string> heard;

    void close(TextFieldTTF* field, const std::string& what) {
        heard.push_back(what);
        field->removeFromParent();
    }
    bool onTextFieldDetach(TextFieldTTF* field) override {
        if (closeOn == kDetach) close(field, "detach");
        return false;
    }
    bool onTextFieldInsert(TextFieldTTF* field, const char* text, size_t length) override {
        const std::string typed(text, length);
        const bool enter = typed == "\n";
        // Enter is told apart from other text, so kInsert closes on typed text while kEnter waits
        // for the newline.
        if ((closeOn == kInsert && !enter) || (closeOn == kEnter && enter)) close(field, "insert " + typed);
        return false;
    }
    bool onTextFieldDelete(TextFieldTTF* field, const char*, size_t) override {
        if (closeOn == kDelete) close(field, "delete");
        return false;
    }
};

TEST_F(TextFieldTest, AFieldClosedByItsOwnHandlerFinishesWhatItWasDoing) {
    struct Case {
        ClosingDelegate::Handler closeOn;
        const char* typed;  // then one deletion when the case is about it
        const char* left;
        bool attachedAfter;  // until the field goes at the frame's end
    };
    // The field keeps the text accepted before the close. It stays attached unless the case ends
    // typing with a newline or detaches, and kDelete still removes one character from "abc".
    const Case cases[] = {
        {ClosingDelegate::kInsert, "ab", "ab", true},
        {ClosingDelegate::kEnter, "ab\n", "ab", false},
        {ClosingDelegate::kDelete, "abc", "ab", true},
        {ClosingDelegate::kDetach, "ab", "ab", false},
    };
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    for (const Case& c : cases) {
        ClosingDelegate closer;
        closer.closeOn = c.closeOn;
        Node* dialog = Node::create();
        // The dialog is retained so it outlives the pool clears in the loop, and it is released at
        // the end of each case.
        dialog->retain();
        TextFieldTTF* f = field();
        dialog->addChild(f);
        if (c.closeOn == ClosingDelegate::kDelete) f->setString("abc");
        f->setDelegate(&closer);
        ASSERT_TRUE(f->attachWithIME());
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();  // the dialog holds the field alone

        if (c.closeOn == ClosingDelegate::kDelete) {
            // Input goes through the dispatcher, as keyboard input would arrive, rather than
            // straight to the field.
            ime->dispatchDeleteBackward();
        } else {
            ime->dispatchInsertText(c.typed, std::string(c.typed).size());
        }
        if (c.closeOn == ClosingDelegate::kDetach) {
            EXPECT_TRUE(f->detachWithIME());
        }
        ASSERT_EQ(closer.heard.size(), 1u) << c.closeOn;
        EXPECT_EQ(dialog->getChildrenCount(), 0u) << c.closeOn;
        EXPECT_EQ(f->getString(), c.left) << c.closeOn;
        EXPECT_EQ(ime->getAttachedDelegate() == f, c.attachedAfter) << c.closeOn;
        // Clearing the pool frees the removed field, after which the dispatcher must have no
        // attached delegate.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(ime->getAttachedDelegate(), nullptr) << c.closeOn;
        dialog->release();
    }
}

// Attaching the second field makes the dispatcher detach the first, whose handler then removes it
// from the dialog. The second field must still end attached, and stay attached after the pool
// frees the first.
TEST_F(TextFieldTest, ASecondFieldAttachesWhileTheFirstOnesDetachHandlerClosesIt) {
    ClosingDelegate closer;
    closer.closeOn = ClosingDelegate::kDetach;
    Node* dialog = Node::create();
    dialog->retain();
    TextFieldTTF* first = field();
    dialog->addChild(first);
    first->setDelegate(&closer);
    TextFieldTTF* second = field();
    // Retained because it never gets a parent and must survive the pool clears.
    second->retain();
    ASSERT_TRUE(first->attachWithIME());
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    EXPECT_TRUE(second->attachWithIME());
    EXPECT_EQ(closer.heard, std::vector<std::string>{"detach"});
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), second);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), second);
    type(second, "x");
    EXPECT_EQ(second->getString(), "x");
    second->detachWithIME();
    second->release();
    dialog->release();
}

// Refuses to let the keyboard go, and counts how often it is asked.
struct KeepingDelegate : TextFieldDelegate {
    // Counts detach requests; returning true is the refusal the test checks against.
    int detachAsked = 0;
    bool onTextFieldDetach(TextFieldTTF*) override {
        ++detachAsked;
        return true;
    }
};

TEST_F(TextFieldTest, AFieldLeavingTheSceneGivesTheKeyboardBackAndOneThatStaysKeepsIt) {
    struct Case {
        const char* what;
        bool refusesDetach;
        bool leaves;
        bool otherHoldsTheKeyboard;  // a second field, left in the scene, is attached instead
    };
    const Case cases[] = {
        {"stays", false, false, false},
        {"stays, keeping", true, false, false},
        {"leaves", false, true, false},
        {"leaves, keeping", true, true, false},
        {"leaves, another attached", false, true, true},
    };
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingDelegate keeper;
        TextFieldTTF* f = field();
        TextFieldTTF* other = field();
        f->retain();  // outlives its removal
        scene()->addChild(f);
        scene()->addChild(other);
        if (c.refusesDetach) f->setDelegate(&keeper);
        ASSERT_TRUE((c.otherHoldsTheKeyboard ? other : f)->attachWithIME());
        ASSERT_TRUE(view()->isKeyboardShown());
        stepFrame();

        if (c.leaves) f->removeFromParent();
        // The expected keyboard holder is the other field when it was attached, otherwise f unless
        // it left the scene. Leaving detaches f even when its delegate refuses.
        IMEDelegate* holder = c.otherHoldsTheKeyboard ? other : (c.leaves ? nullptr : f);
        EXPECT_EQ(ime->getAttachedDelegate(), holder);
        EXPECT_EQ(view()->isKeyboardShown(), holder != nullptr);
        // The delegate hears of the detach; its refusal keeps only a field that stays.
        EXPECT_EQ(keeper.detachAsked, c.refusesDetach && c.leaves ? 1 : 0);
        stepFrame();

        // Back in the scene, it takes the keyboard as before.
        if (c.leaves) scene()->addChild(f);
        f->setDelegate(nullptr);
        EXPECT_TRUE(f->attachWithIME());
        EXPECT_TRUE(view()->isKeyboardShown());
        EXPECT_TRUE(f->detachWithIME());
        f->removeFromParent();
        f->release();
        other->removeFromParent();
        stepFrame();
    }
}

TEST_F(TextFieldTest, TypedTextIsDrawn) {
    TextFieldTTF* f = field();
    f->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
    type(f, "Hi");
    show(f);
    EXPECT_NE(f->getTextSprite(), nullptr);
    // Drawing is checked by finding any pixel in the view whose red channel exceeds 200.
    EXPECT_TRUE(anyPixel(0, 0, kWidth, kHeight, [](const std::array<uint8_t, 4>& p) { return p[0] > 200; }));
}

}  // namespace
}  // namespace tessel
