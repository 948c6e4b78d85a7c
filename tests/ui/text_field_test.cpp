#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/frame_capture.h"
#include "tessel/content/label.h"
#include "tessel/core/ime_dispatcher.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/text_field.h"
#include "tessel/ui/text_field_renderer.h"
#include "text_widget_fixture.h"

namespace tessel {
namespace ui {
namespace {

using test::latinFont;
using Events = std::vector<int>;

// A field at (4, 20), anchored at its lower-left corner, whose events are
// recorded; typing goes through the view's keyboard, which delivers text
// only while it is shown.
class TextFieldTest : public test::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        field = TextField::create();
        field->setAnchorPoint(Vec2());
        field->setPosition(Vec2(4, 20));
        field->addEventListener([this](Ref* sender, TextField::EventType type) {
            senders.push_back(sender);
            events.push_back(static_cast<int>(type));
        });
        scene->addChild(field);
        stepFrame();
    }
    UITextFieldRenderer* renderer() const { return field->getTextFieldRenderer(); }
    // What the field's label shows (the typed text, a mask or the placeholder).
    std::string shown() const { return renderer()->Label::getString(); }
    void tapField() { tap(6, 22); }
    void type(const std::string& text) { view()->insertText(text); }
    // The events of the next frame.
    Events nextFrameEvents() {
        events.clear();
        stepFrame();
        return events;
    }

    TextField* field = nullptr;
    Events events;
    std::vector<Ref*> senders;
};

TEST_F(TextFieldTest, ANewFieldShowsItsPlaceholderAndTakesTouches) {
    EXPECT_EQ(field->getDescription(), "TextField");
    EXPECT_TRUE(field->isTouchEnabled());
    EXPECT_EQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "input words here");
    EXPECT_EQ(renderer()->getSystemFontName(), "Thonburi");
    EXPECT_EQ(renderer()->getSystemFontSize(), 20.0f);
    EXPECT_EQ(field->getFontName(), "Thonburi");
    EXPECT_EQ(field->getFontSize(), 10);
    EXPECT_EQ(renderer()->Label::getTextColor(), ColorRGBA(127, 127, 127, 255));
    EXPECT_EQ(field->getContentSize(), renderer()->getContentSize());
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    EXPECT_EQ(renderer()->getPasswordStyleText(), "*");
    EXPECT_EQ(renderer()->getDelegate(), renderer());

    field->setPlaceHolder("Name");
    EXPECT_EQ(shown(), "Name");
    EXPECT_EQ(field->getContentSize(), renderer()->getContentSize());
}

TEST_F(TextFieldTest, TypingReportsAttachInsertDeleteAndDetachOneFrameLater) {
    tapField();
    EXPECT_TRUE(view()->isKeyboardShown());
    EXPECT_TRUE(events.empty()) << "events wait for the next frame";
    EXPECT_EQ(nextFrameEvents(), (Events{0}));
    EXPECT_EQ(senders, (std::vector<Ref*>{field}));

    const float emptyWidth = field->getContentSize().width;
    type("abc");
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(shown(), "abc");
    EXPECT_EQ(nextFrameEvents(), (Events{2}));
    EXPECT_EQ(field->getContentSize(), renderer()->getContentSize());
    EXPECT_NE(field->getContentSize().width, emptyWidth);

    view()->deleteBackward();
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(nextFrameEvents(), (Events{3}));

    // A newline ends the typing: the part before it is kept, the newline
    // never, and the keyboard closes.
    type("d\ne");
    EXPECT_EQ(field->getString(), "abd");
    EXPECT_FALSE(view()->isKeyboardShown());
    EXPECT_EQ(nextFrameEvents(), (Events{1, 2}));
    type("zzz");
    EXPECT_EQ(field->getString(), "abd");
    EXPECT_TRUE(nextFrameEvents().empty());
}

TEST_F(TextFieldTest, ATouchElsewhereClosesTheKeyboardAndEventsKeepTheirOrder) {
    tapField();
    stepFrame();
    touchBegin(60, 4);
    touchEnd(60, 4);
    EXPECT_FALSE(view()->isKeyboardShown());
    EXPECT_EQ(nextFrameEvents(), (Events{1}));

    // Opened, closed and opened again within one frame, and typed into:
    // detach, attach, insert, delete, whatever the real order.
    field->getTextFieldRenderer()->attachWithIME();
    view()->deleteBackward();
    type("x");
    view()->deleteBackward();
    field->releaseKeyboard();
    field->getTextFieldRenderer()->attachWithIME();
    EXPECT_EQ(nextFrameEvents(), (Events{1, 0, 2, 3}));
}

TEST_F(TextFieldTest, TheMaximumLengthCountsCharactersNotBytes) {
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    tapField();
    type("abc");
    type("defgh");
    EXPECT_EQ(field->getString(), "abcde");
    type("x");
    EXPECT_EQ(field->getString(), "abcde");

    // Two CJK characters fill a field of two (six bytes).
    field->setString("");
    field->setMaxLength(2);
    type("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");  // three characters
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(renderer()->getCharCount(), 2);

    // Set directly, the text is cut to the limit too, and a lower limit cuts
    // what is there.
    field->setMaxLength(4);
    field->setString("\xE4\xB8\xAD" "bcdef");
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD" "bcd");
    field->setMaxLength(2);
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD" "b");

    // Without the limit anything goes.
    field->setMaxLengthEnabled(false);
    type("more");
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD" "bmore");
}

TEST_F(TextFieldTest, TypedTextEndsAtItsFirstZeroByte) {
    tapField();
    const char withZero[] = {'a', 'b', '\0', 'c', 'd'};
    renderer()->insertText(withZero, sizeof withZero);
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(renderer()->getCharCount(), 2);
}

TEST_F(TextFieldTest, PasswordModeMasksEachCharacterUpToTheLimit) {
    field->setPasswordEnabled(true);
    tapField();
    type("ab\xE4\xB8\xAD");
    EXPECT_EQ(field->getString(), "ab\xE4\xB8\xAD");
    EXPECT_EQ(shown(), "***");

    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(), "###");
    // Two characters, a space, DEL or a non-ASCII byte: the field keeps its
    // mask, the widget the text it was asked for.
    for (const std::string refused : {"##", " ", "\x7F", "\xC3\xA9", ""}) {
        field->setPasswordStyleText(refused);
        EXPECT_EQ(renderer()->getPasswordStyleText(), "#") << refused;
        EXPECT_EQ(field->getPasswordStyleText(), refused);
    }
    EXPECT_EQ(shown(), "###");

    view()->deleteBackward();
    EXPECT_EQ(shown(), "##");
    view()->deleteBackward();
    view()->deleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "input words here");

    // With a limit the mask stops at it, and a full field shows the mask
    // again on every refused key.
    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    field->setString("secret");
    EXPECT_EQ(field->getString(), "se");
    EXPECT_EQ(shown(), "##");
    renderer()->Label::setString("tampered");
    type("x");
    EXPECT_EQ(shown(), "##");
}

TEST_F(TextFieldTest, FontsFixedSizesAndTheTextDrawn) {
    field->setFontName(latinFont());
    field->setFontSize(14);
    EXPECT_EQ(renderer()->getTTFConfig().fontFilePath, latinFont());
    EXPECT_EQ(renderer()->getTTFConfig().fontSize, 14);
    field->setPlaceHolder("II");
    stepFrame();
    tessel::testing::saveFramePng("ui_text_field_placeholder.png", kWidth, kHeight, 8);
    // The placeholder in its grey (127), the text in white: the letters'
    // edges are blended, so only the brightest pixels tell them apart.
    auto grey = [](const test::Rgba& p) { return p[0] > 60 && p[0] < 140 && p[0] == p[1] && p[1] == p[2]; };
    auto white = [](const test::Rgba& p) { return p[0] > 160 && p[0] == p[1] && p[1] == p[2]; };
    const Size size = field->getContentSize();
    const int x1 = 4 + static_cast<int>(size.width);
    const int y1 = 20 + static_cast<int>(size.height);
    EXPECT_TRUE(anyPixel(4, 20, x1, y1, grey));
    EXPECT_FALSE(anyPixel(4, 20, x1, y1, white));

    field->setString("II");
    stepFrame();
    tessel::testing::saveFramePng("ui_text_field_text.png", kWidth, kHeight, 8);
    EXPECT_TRUE(anyPixel(4, 20, x1, y1, white));

    // A fixed size is the text's box; the renderer is never scaled.
    field->setIgnoreSize(false);
    field->setContentSize(Size(50, 20));
    stepFrame();
    EXPECT_EQ(renderer()->getDimensions(), Size(50, 20));
    EXPECT_EQ(renderer()->getPosition(), Vec2(25, 10));
    EXPECT_FLOAT_EQ(renderer()->getScaleX(), 1.0f);
    field->setString("a long line of text");
    EXPECT_GT(field->getUnboundedTextSize().width, 50.0f);
    EXPECT_EQ(renderer()->getDimensions(), Size(50, 20));

    field->setFontName("Sans");
    EXPECT_EQ(renderer()->getSystemFontName(), "Sans");
    field->setFontSize(12);
    EXPECT_EQ(renderer()->getSystemFontSize(), 12.0f);
}

TEST_F(TextFieldTest, ClonesCopyTextLimitsMaskAndCallback) {
    field->setPlaceHolder("Who");
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("#");
    field->setString("abcdef");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "abcd");
    EXPECT_EQ(copy->getPlaceHolder(), "Who");
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getPasswordStyleText(), "#");
    EXPECT_EQ(copy->getTextFieldRenderer()->getPasswordStyleText(), "#");
    EXPECT_EQ(copy->getTextFieldRenderer()->Label::getString(), "####");

    // The copy reports through the model's callback.
    scene->addChild(copy);
    stepFrame();
    copy->getTextFieldRenderer()->attachWithIME();
    senders.clear();
    EXPECT_EQ(nextFrameEvents(), (Events{0}));
    EXPECT_EQ(senders, (std::vector<Ref*>{copy}));
}

TEST_F(TextFieldTest, AFieldThatRemovesItselfInItsCallbackSurvivesTheCall) {
    // Removed at its first event, with more events waiting in the frame.
    field->addEventListener([this](Ref*, TextField::EventType type) {
        events.push_back(static_cast<int>(type));
        field->removeFromParent();
    });
    tapField();
    type("a");
    EXPECT_EQ(nextFrameEvents(), (Events{0, 2}));
}

// What the field's INSERT_TEXT listener does ("type your name; the dialog
// closes"), or what follows that frame.
enum class Leaving { Stays, Removed, SceneReplaced, DirectorEnded };

class TextFieldLeavingTest : public TextFieldTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(TextFieldLeavingTest, AFieldThatLeavesWithTheKeyboardGivesItBack) {
    const Leaving leaving = GetParam();
    field->addEventListener([this, leaving](Ref*, TextField::EventType type) {
        events.push_back(static_cast<int>(type));
        if (type != TextField::EventType::INSERT_TEXT) return;
        if (leaving == Leaving::Removed) field->removeFromParent();
        if (leaving == Leaving::SceneReplaced) director()->replaceScene(Scene::create());
    });
    // The field may be gone below: only its address is compared.
    const IMEDelegate* receiver = renderer();
    GLViewImpl* keyboard = view();
    keyboard->retain();
    tapField();
    ASSERT_TRUE(keyboard->isKeyboardShown());
    type("Ann");
    EXPECT_EQ(nextFrameEvents(), (Events{0, 2}));
    if (leaving == Leaving::SceneReplaced) stepFrame();  // the new scene runs from the next frame
    if (leaving == Leaving::DirectorEnded) endDirector();

    const bool stays = leaving == Leaving::Stays;
    EXPECT_EQ(keyboard->isKeyboardShown(), stays);
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), stays ? receiver : nullptr);
    if (leaving != Leaving::DirectorEnded) {
        type("e");
        if (stays) {
            EXPECT_EQ(field->getString(), "Anne");
        }
        // A touch elsewhere closes the keyboard of a field that stayed, and
        // finds it closed otherwise.
        tap(60, 4);
        EXPECT_FALSE(keyboard->isKeyboardShown());
        EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), nullptr);
    }
    keyboard->release();
}

std::string nameOf(const ::testing::TestParamInfo<Leaving>& info) {
    static const char* const names[] = {"Stays", "Removed", "SceneReplaced", "DirectorEnded"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, TextFieldLeavingTest,
                         ::testing::Values(Leaving::Stays, Leaving::Removed, Leaving::SceneReplaced,
                                           Leaving::DirectorEnded),
                         nameOf);

}  // namespace
}  // namespace ui
}  // namespace tessel
