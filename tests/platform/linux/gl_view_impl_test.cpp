/*
 * Tests the Linux GL view: surface formats chosen from the context attributes, a headless view and
 * its context, focus notices, and how typed and marked text reach the IME delegate only while the
 * keyboard is shown. Surface formats are static and stay fixed once chosen, so the fixture resets
 * them before and after each test. It also restores the default attributes, resets the IME
 * dispatcher and clears the current autorelease pool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/core/application_notices.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/ime_delegate.h"
#include "tessel/core/ime_dispatcher.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace {

// Fills only the six bit counts, leaving every other attribute at its default.
GLContextAttributes attrs(int r, int g, int b, int a, int depth, int stencil) {
    GLContextAttributes result;
    result.redBits = r;
    result.greenBits = g;
    result.blueBits = b;
    result.alphaBits = a;
    result.depthBits = depth;
    result.stencilBits = stencil;
    return result;
}

class GLViewImplTest : public ::testing::Test {
protected:
    void SetUp() override { GLViewImpl::resetSurfaceFormats(); }
    void TearDown() override {
        GLView::setGLContextAttrs(GLContextAttributes());
        GLViewImpl::resetSurfaceFormats();
        IMEDispatcher::getInstance()->reset();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(GLViewImplTest, SurfaceFormatsFollowTheContextAttributes) {
    struct Case {
        GLContextAttributes attributes;
        GLViewImpl::PixelFormat pixelFormat;
        GLenum depthFormat;
    } cases[] = {
        {attrs(8, 8, 8, 8, 24, 8), GLViewImpl::PixelFormat::RGBA8, 0x88F0},
        {attrs(5, 6, 5, 0, 16, 0), GLViewImpl::PixelFormat::RGB565, 0x81A5},
        {attrs(8, 8, 8, 0, 24, 8), GLViewImpl::PixelFormat::RGB565, 0x88F0},
        {attrs(8, 8, 8, 8, 16, 0), GLViewImpl::PixelFormat::RGBA8, 0x81A5},
    };
    // Formats are reset each round because a choice, once made, is kept. In these rows RGBA8
    // appears only with 8 alpha bits; depth 24 with stencil 8 gives 0x88F0, and depth 16 without
    // stencil gives 0x81A5.
    for (const Case& c : cases) {
        GLViewImpl::resetSurfaceFormats();
        GLView::setGLContextAttrs(c.attributes);
        GLViewImpl::chooseSurfaceFormats();
        EXPECT_EQ(GLViewImpl::pixelFormat, c.pixelFormat);
        EXPECT_EQ(GLViewImpl::depthFormat, c.depthFormat);
    }
}

TEST_F(GLViewImplTest, ChosenFormatsNeverFallBack) {
    GLView::setGLContextAttrs(attrs(8, 8, 8, 8, 24, 8));
    GLViewImpl::chooseSurfaceFormats();
    GLView::setGLContextAttrs(attrs(5, 6, 5, 0, 16, 0));
    // The second call sees weaker attributes but leaves the first choice in place.
    GLViewImpl::chooseSurfaceFormats();
    EXPECT_EQ(GLViewImpl::pixelFormat, GLViewImpl::PixelFormat::RGBA8);
    EXPECT_EQ(GLViewImpl::depthFormat, 0x88F0u);
}

// The headless view stands in for the device's: its focus lost and gained
// reach the layers below as notices, once each.
TEST_F(GLViewImplTest, AHeadlessViewsFocusIsPostedOnceEach) {
    GLViewImpl* view = GLViewImpl::createHeadless("focus", 8, 8);
    ASSERT_NE(view, nullptr);
    std::vector<ApplicationNotice> heard;
    // The vector's address is the observer key, so removing that same address stops delivery.
    addApplicationNoticeObserver(&heard, [&heard](ApplicationNotice notice) { heard.push_back(notice); });
    view->handleFocusGained();  // it has the focus: nothing
    view->handleFocusLost();
    view->handleFocusLost();
    view->handleFocusGained();
    view->handleFocusGained();
    removeApplicationNoticeObserver(&heard);
    view->handleFocusLost();  // nobody listens any more
    const std::vector<ApplicationNotice> expected = {ApplicationNotice::WillResignActive,
                                                     ApplicationNotice::DidBecomeActive};
    // Repeating a call in the same focus state posts nothing, and the call after removal is not
    // heard.
    EXPECT_EQ(heard, expected);
}

TEST_F(GLViewImplTest, AHeadlessViewOwnsAContextOfTheGivenSize) {
    // The default attributes have 5 red bits, so the 8-bit context checked below comes from
    // setting the attributes before creation.
    EXPECT_EQ(GLView::getGLContextAttrs().redBits, 5) << "the engine's default attributes";
    GLView::setGLContextAttrs(attrs(8, 8, 8, 8, 24, 8));
    GLViewImpl* view = GLViewImpl::createHeadless("main", 40, 30);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReady());
    EXPECT_EQ(view->getViewName(), "main");
    EXPECT_EQ(view->getFrameSize(), Size(40, 30));
    // The design resolution starts equal to the frame size.
    EXPECT_EQ(view->getDesignResolutionSize(), Size(40, 30));
    // The platform view is the EglContext the view owns.
    auto* context = static_cast<EglContext*>(view->getPlatformView());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getWidth(), 40);
    EXPECT_EQ(context->getFormat().alphaBits, 8);
    EXPECT_GE(context->getFormat().depthBits, 24);
    EXPECT_EQ(context->getFormat().stencilBits, 8);
    EXPECT_FALSE(view->isDoubleScale());
    EXPECT_TRUE(view->setContentScaleFactor(2));
    EXPECT_EQ(view->getScaleX(), 2);
    EXPECT_EQ(view->getScaleY(), 2);

    // A zero side gives no view.
    EXPECT_EQ(GLViewImpl::createHeadless("empty", 0, 30), nullptr);
}

class TextReceiver : public IMEDelegate {
public:
    std::string text;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* bytes, size_t len) override { text.append(bytes, len); }
    void deleteBackward() override { text += "<del>"; }
};

TEST_F(GLViewImplTest, TypedTextArrivesOnlyWhileTheKeyboardIsShown) {
    GLViewImpl* view = GLViewImpl::createHeadless("keys", 8, 8);
    ASSERT_NE(view, nullptr);
    TextReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    // Text sent before the keyboard is shown is dropped.
    view->insertText("early");
    view->setKeyboardShown(true);
    EXPECT_TRUE(view->isKeyboardShown());
    view->insertText("ab");
    view->deleteBackward();
    // Empty text adds nothing.
    view->insertText("");
    view->setKeyboardShown(false);
    view->insertText("late");
    view->deleteBackward();
    // Only what came while the keyboard was shown has arrived.
    EXPECT_EQ(receiver.text, "ab<del>");
}

// A text field as the input method sees it: a node that takes text.
class FieldNode : public Node, public TextReceiver {};

TEST_F(GLViewImplTest, MarkedTextIsHeldUntilCommittedAndTypingDropsIt) {
    GLViewImpl* view = GLViewImpl::createHeadless("compose", 8, 8);
    ASSERT_NE(view, nullptr);
    TextReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    view->setKeyboardShown(true);
    // Each setMarkedText replaces the held text without sending it.
    view->setMarkedText("ni");
    view->setMarkedText("ni hao");
    EXPECT_EQ(receiver.text, "");
    view->unmarkText();
    view->unmarkText();  // nothing left to commit
    EXPECT_EQ(view->getMarkedText(), "");
    view->setMarkedText("zz");
    view->insertText("x");  // only the typed text arrives
    view->setMarkedText("yy");
    view->deleteBackward();
    view->unmarkText();
    view->setMarkedText("qq");
    view->setMarkedText("");  // the input method gave it up
    view->unmarkText();
    view->setMarkedText("pp");
    view->setKeyboardShown(false);
    view->setKeyboardShown(true);  // a new session starts without it
    view->unmarkText();
    // Only ni hao was committed: typing dropped zz, deleting dropped yy while its <del> still
    // arrived, the empty mark dropped qq, and hiding the keyboard dropped pp.
    EXPECT_EQ(receiver.text, "ni haox<del>");
}

TEST_F(GLViewImplTest, TheCaretIsTheAttachedFieldsBoxInFramePixels) {
    GLViewImpl* view = GLViewImpl::createHeadless("caret", 200, 100);
    ASSERT_NE(view, nullptr);
    // Fixed width maps 100 points onto 200 pixels, so each point is two pixels on both axes.
    view->setDesignResolutionSize(100, 50, ResolutionPolicy::FIXED_WIDTH);  // two pixels a point
    FieldNode field;
    field.setPosition(Vec2(10, 5));
    field.setContentSize(Size(30, 10));
    ASSERT_TRUE(field.attachWithIME());
    view->setKeyboardShown(true);
    // x is 10*2 and the width is 30*2; y counts down from the top of the 100-pixel frame, 100 -
    // (5+10)*2 = 70, and the height is 10*2.
    EXPECT_EQ(view->getCaretRect(), Rect(20, 70, 60, 20));
    view->setKeyboardShown(false);
    // With the keyboard hidden the caret is an empty rect.
    EXPECT_EQ(view->getCaretRect(), Rect());

    // A delegate that is no node: the line above a keyboard of no height.
    TextReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    view->setKeyboardShown(true);
    EXPECT_EQ(view->getCaretRect(), Rect(0, 88, 0, 0));
    view->setKeyboardShown(false);
}

}  // namespace
}  // namespace tessel
