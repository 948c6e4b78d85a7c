/*
 * Checks that moving a parent sprite marks for recomputing exactly the child sprites that are in
 * its children list at that moment. A child can reach the list through addChild, its tag or name
 * overloads, or a direct push onto the list, and each of these must be marked; a child that was
 * removed must not be. Each table case builds a fresh parent and child, clears both marks, moves
 * the parent, then compares the child's mark with the expected value.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sprite_test_support.h"
#include "tessel/scene/sprite.h"

namespace tessel {
namespace {

class SpriteSetterChildrenTest : public test::SpriteTest {};

// A sprite's transform setter marks its sprite children for recomputing
// however they came into its list, and leaves alone those that left it.
TEST_F(SpriteSetterChildrenTest, AMoveMarksTheChildrenThatAreInTheListNow) {
    // Each case has a name for failure messages, an arrangement that builds the parent and child
    // relation, and whether the child must end up marked.
    struct Case {
        const char* name;
        std::function<void(Sprite* parent, Sprite* child)> arrange;
        bool childMarked;
    } const cases[] = {
        {"added", [](Sprite* parent, Sprite* child) { parent->addChild(child); }, true},
        {"added with a tag", [](Sprite* parent, Sprite* child) { parent->addChild(child, 1, 5); }, true},
        {"added with a name", [](Sprite* parent, Sprite* child) { parent->addChild(child, 1, "c"); }, true},
        {"put in the list by hand",
         [](Sprite* parent, Sprite* child) { parent->getChildren().pushBack(child); }, true},
        {"added and removed",
         [](Sprite* parent, Sprite* child) {
             // The child is removed before the move, so the setter must not reach it.
             parent->addChild(child);
             parent->removeChild(child);
         },
         false},
        {"added, all removed, added again",
         [](Sprite* parent, Sprite* child) {
             parent->addChild(child);
             parent->removeAllChildren();
             parent->addChild(child);
         },
         true},
        {"one of two removed",
         [](Sprite* parent, Sprite* child) {
             // Index 0 is the extra sprite, so removing it leaves the tested child as the only
             // entry, and that child must still be marked.
             parent->addChild(Sprite::create());
             parent->addChild(child);
             parent->removeChild(parent->getChildren().at(0));
         },
         true},
    };
    for (const Case& c : cases) {
        Sprite* parent = Sprite::create();
        Sprite* child = Sprite::create();
        ASSERT_TRUE(parent && child);
        c.arrange(parent, child);
        // As a batched update leaves them: nothing waits for recomputing.
        parent->markDirtyRecursively(false);
        // Clearing both marks after arranging means the later checks see only what setPosition
        // did.
        child->markDirtyRecursively(false);
        parent->setPosition(3, 4);
        EXPECT_TRUE(parent->isDirty()) << c.name;
        EXPECT_EQ(child->isDirty(), c.childMarked) << c.name;
        // Only a child that reports no parent is erased here directly, which covers a child that
        // entered the list by hand rather than through addChild.
        if (child->getParent() == nullptr) parent->getChildren().eraseObject(child);
        // Clearing the pool each round releases this round's autoreleased sprites before the next
        // case creates its own.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace
}  // namespace tessel
