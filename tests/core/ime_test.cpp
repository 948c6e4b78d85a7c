/*
 * Tests the input-method dispatcher singleton with a recording delegate. Receiver answers the
 * attach and detach questions from flags, writes attach, detach and keyboard notices to a shared
 * journal, and collects inserted text. The tests show that a delegate is registered on
 * construction and dropped on destruction. They cover who may attach and how attachment switches:
 * the old delegate must agree to detach, then the new one to attach. They also check that text
 * reaches only the attached delegate, and that destroying delegates inside their own callbacks
 * leaves a coherent attachment.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/core/ime_delegate.h"
#include "tessel/core/ime_dispatcher.h"

namespace tessel {
namespace {

class Receiver : public IMEDelegate {
public:
    Receiver(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}

    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;
    // Run when asked (after the answer is taken) or told; they may destroy
    // this receiver.
    std::function<void()> whenAskedToAttach;
    std::function<void()> whenAskedToDetach;
    std::function<void()> whenDetached;

protected:
    bool canAttachWithIME() override { return answer(allowAttach, whenAskedToAttach); }
    bool canDetachWithIME() override { return answer(allowDetach, whenAskedToDetach); }
    void didAttachWithIME() override { _journal.push_back(_name + " attached"); }
    void didDetachWithIME() override {
        _journal.push_back(_name + " detached");
        // The detached hook runs after the journal entry, so that entry is written even when the
        // hook destroys a receiver.
        answer(true, whenDetached);
    }
    // Appends exactly len bytes, so multi-byte characters arrive intact.
    void insertText(const char* bytes, size_t len) override { text.append(bytes, len); }
    void deleteBackward() override {
        if (!text.empty()) text.pop_back();
    }
    void keyboardWillShow(KeyboardNotificationInfo& info) override {
        _journal.push_back(_name + " will show " + std::to_string(static_cast<int>(info.end.size.height)));
    }
    void keyboardDidHide(KeyboardNotificationInfo&) override { _journal.push_back(_name + " did hide"); }

private:
    // The hook is copied into a local before it runs. A hook that destroys this receiver, and with
    // it the std::function it lives in, then runs from a live copy.
    static bool answer(bool allow, const std::function<void()>& hook) {
        if (const std::function<void()> run = hook) run();
        return allow;
    }

    std::string _name;
    std::vector<std::string>& _journal;
};

class IMETest : public ::testing::Test {
protected:
    // Resetting on both ends keeps delegates and attachment from one test out of the next.
    void SetUp() override { IMEDispatcher::getInstance()->reset(); }
    void TearDown() override { IMEDispatcher::getInstance()->reset(); }

    IMEDispatcher* ime() { return IMEDispatcher::getInstance(); }
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

// Attaching needs registration, a non-null delegate and the delegate's consent.
TEST_F(IMETest, OnlyRegisteredDelegatesThatAgreeCanAttach) {
    Receiver a("a", journal);
    Receiver shy("shy", journal);
    shy.allowAttach = false;
    EXPECT_FALSE(shy.attachWithIME());
    ime()->removeDelegate(&a);
    EXPECT_FALSE(a.attachWithIME()) << "not registered";
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
    ime()->addDelegate(&a);
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), &a);
    EXPECT_EQ(journal, (Journal{"a attached"}));
}

TEST_F(IMETest, SwitchingNeedsTheOldToLetGoAndTheNewToAgree) {
    Receiver a("a", journal);
    Receiver b("b", journal);
    ASSERT_TRUE(a.attachWithIME());

    // A refusal from either side leaves a attached.
    a.allowDetach = false;
    EXPECT_FALSE(b.attachWithIME());
    a.allowDetach = true;
    b.allowAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), &a);

    b.allowAttach = true;
    EXPECT_TRUE(b.attachWithIME());
    // The old delegate is told it detached before the new one is told it attached.
    EXPECT_EQ(journal, (Journal{"a attached", "a detached", "b attached"}));

    journal.clear();
    // Attaching the delegate that is already attached still runs a full detach and attach.
    EXPECT_TRUE(b.attachWithIME()) << "re-attaching detaches and attaches again";
    EXPECT_EQ(journal, (Journal{"b detached", "b attached"}));
}

TEST_F(IMETest, OnlyTheAttachedDelegateDetachesAndOnlyWhenItAgrees) {
    Receiver a("a", journal);
    Receiver b("b", journal);
    ASSERT_TRUE(a.attachWithIME());
    // b is not attached, so its detach fails without asking it.
    EXPECT_FALSE(b.detachWithIME());
    a.allowDetach = false;
    EXPECT_FALSE(a.detachWithIME());
    a.allowDetach = true;
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    EXPECT_EQ(journal, (Journal{"a attached", "a detached"}));
}

TEST_F(IMETest, TextGoesToTheAttachedDelegateOnly) {
    Receiver a("a", journal);
    Receiver b("b", journal);
    ime()->dispatchInsertText("lost", 4);  // nobody attached
    ASSERT_TRUE(b.attachWithIME());
    // é takes two bytes in UTF-8, making héllo six bytes. The zero-length and null inserts are
    // ignored, and deleteBackward then drops the final o.
    ime()->dispatchInsertText("héllo", 6);
    ime()->dispatchInsertText("x", 0);
    ime()->dispatchInsertText(nullptr, 3);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(b.text, "héll");
    EXPECT_TRUE(a.text.empty());
}

// Destroying the attached delegate clears the attachment without a detach notice; later dispatches
// then reach nobody.
TEST_F(IMETest, ADestroyedAttachedDelegateLeavesNoneAttached) {
    auto doomed = std::make_unique<Receiver>("doomed", journal);
    ASSERT_TRUE(doomed->attachWithIME());
    doomed.reset();
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    EXPECT_EQ(journal, (Journal{"doomed attached"})) << "no detach notice for a delegate going away";
    ime()->dispatchInsertText("dropped", 7);
    ime()->dispatchDeleteBackward();
}

// In the first case a vanishes while being asked to let go: b attaches and no detach notice is
// written. In the third, b vanishes during its own check, so a stays. In the fourth, a is already
// detached when its hook destroys b, so nobody is attached.
TEST_F(IMETest, HandlersThatDestroyDelegatesLeaveTheAttachmentSound) {
    struct Case {
        const char* what;
        bool attachB;        // b attaches, else a detaches
        int hook;            // 0: a asked to detach, 1: b asked to attach, 2: a told it was detached
        const char* doomed;  // what the hook destroys
        bool result;
        const char* attached;
        Journal journal;
    };
    const Case cases[] = {
        {"a closed by its detach check as b attaches", true, 0, "a", true, "b", {"a attached", "b attached"}},
        {"a closed by its detach check as it detaches", false, 0, "a", false, "", {"a attached"}},
        {"b closed by its attach check", true, 1, "b", false, "a", {"a attached"}},
        {"b closed as a is told it left", true, 2, "b", false, "", {"a attached", "a detached"}},
    };
    for (const Case& c : cases) {
        journal.clear();
        std::unique_ptr<Receiver> a = std::make_unique<Receiver>("a", journal);
        std::unique_ptr<Receiver> b = std::make_unique<Receiver>("b", journal);
        ASSERT_TRUE(a->attachWithIME());
        // A reference to the owning pointer, so the hook's reset really destroys a or b.
        std::unique_ptr<Receiver>& doomed = std::string(c.doomed) == "a" ? a : b;
        const std::function<void()> destroy = [&doomed] { doomed.reset(); };
        if (c.hook == 0) a->whenAskedToDetach = destroy;
        if (c.hook == 1) b->whenAskedToAttach = destroy;
        if (c.hook == 2) a->whenDetached = destroy;
        // Taken before the move, since a hook may reset either pointer afterwards.
        IMEDelegate* expected = std::string(c.attached) == "a" ? a.get() : std::string(c.attached) == "b" ? b.get() : nullptr;
        Receiver* mover = c.attachB ? b.get() : a.get();
        EXPECT_EQ(c.attachB ? mover->attachWithIME() : mover->detachWithIME(), c.result) << c.what;
        EXPECT_EQ(ime()->getAttachedDelegate(), expected) << c.what;
        EXPECT_EQ(journal, c.journal) << c.what;
        if (a) a->whenDetached = nullptr;
        b.reset();
        a.reset();
    }
}

// Keyboard notices go to every registered delegate in the order they were created, not only to the
// attached one.
TEST_F(IMETest, KeyboardNotificationsReachEveryRegisteredDelegateInOrder) {
    Receiver a("a", journal);
    Receiver b("b", journal);
    ASSERT_TRUE(b.attachWithIME());
    journal.clear();
    KeyboardNotificationInfo info;
    info.end = Rect(0, 0, 768, 300);
    info.duration = 0.25f;
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(journal, (Journal{"a will show 300", "b will show 300", "a did hide", "b did hide"}));
}

}  // namespace
}  // namespace tessel
