/*
 * Checks that the reference-counted containers retain each element on entry and release it on
 * exit: Vector and Map of Ref pointers and the C-style RefArray, with RawArray checked for growth
 * and order only. Elements are Item objects whose destructor appends their tag to the vector that
 * g_released points at, so a test can read which items died and in what order. The fixture creates
 * long-lived items through make, each holding one fixture reference that the destructor releases,
 * so a count of 1 means no container still holds the item.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/map.h"
#include "tessel/core/raw_array.h"
#include "tessel/core/ref.h"
#include "tessel/core/ref_array.h"
#include "tessel/core/vector.h"

namespace tessel {
namespace {

// Global because Item's destructor has no way to reach the fixture; SetUp points it at deaths and
// TearDown resets it to null, after which no deaths are recorded.
std::vector<int>* g_released = nullptr;

struct Item : Ref {
    explicit Item(int tag) : tag(tag) {}
    ~Item() override {
        if (g_released) g_released->push_back(tag);
    }
    int tag;
};

class ContainersTest : public ::testing::Test {
protected:
    void SetUp() override { g_released = &deaths; }
    // Runs before the fixture destructor, so the releases in dropOwned happen with g_released
    // already null and add nothing to deaths.
    void TearDown() override {
        AutoreleasePoolStack::destroyInstance();
        g_released = nullptr;
    }
    // Items owned by the fixture: one reference each, dropped at the end.
    Item* make(int tag) {
        // The new Item starts with a count of 1, the fixture's reference; tests read a count of 1
        // as held by no container.
        owned.emplace_back(new Item(tag));
        return owned.back();
    }
    void dropOwned() {
        for (Item* item : owned) item->release();
        owned.clear();
    }
    ~ContainersTest() override { dropOwned(); }

    std::vector<Item*> owned;
    std::vector<int> deaths;
};

// Counts include the fixture's reference: a goes 1 to 3 after two pushes; erase(0) drops one a to
// 2; insert(0, b) gives [b, a, b] and b 3; eraseObject(b) leaves [a, b] and b 2; replace(1, a)
// gives [a, a], a 3, b 1; popBack leaves a 2; leaving the scope releases the last container
// reference of each.
TEST_F(ContainersTest, VectorRetainsOnEntryAndReleasesOnExit) {
    Item* a = make(1);
    Item* b = make(2);
    {
        Vector<Item*> v;
        v.pushBack(a);
        v.pushBack(a);  // held twice: two references
        v.pushBack(b);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 2u);

        v.erase(0);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        v.insert(0, b);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        EXPECT_EQ(v.getIndex(b), 0);
        // The probe item from make is in no container, so the lookup misses; the fixture frees it
        // at the end.
        EXPECT_EQ(v.getIndex(make(9)), -1);

        v.eraseObject(b);  // first occurrence only
        EXPECT_EQ(v.size(), 2u);
        EXPECT_EQ(v.at(0), a);
        EXPECT_EQ(b->getReferenceCount(), 2u);

        v.replace(1, a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        v.popBack();
        EXPECT_EQ(a->getReferenceCount(), 2u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(ContainersTest, VectorClearReleasesFrontToBackAndKeepsCapacity) {
    Vector<Item*> v;
    v.reserve(8);
    // Each item starts at count 1 and is released right after pushBack, so the vector's reference
    // is its only one and clear destroys it.
    for (int tag : {1, 2, 3}) {
        auto* item = new Item(tag);
        v.pushBack(item);
        item->release();  // the vector holds the last reference
    }
    v.pushBack(v.at(0));
    // clear releases front to back: item 1 drops from 2 to 1 and survives, 2 and 3 die, then the
    // trailing copy of 1 drops it to 0, giving deaths 2, 3, 1.
    v.clear();
    EXPECT_EQ(deaths, (std::vector<int>{2, 3, 1}));  // 1 was held twice
    EXPECT_TRUE(v.empty());
    // clear keeps the storage reserved earlier, so capacity stays at least 8.
    EXPECT_GE(v.capacity(), 8u);
}

TEST_F(ContainersTest, VectorCopyAndMoveKeepCountsBalanced) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    Vector<Item*> v{a, b, c};
    {
        // Each item starts at 2 (fixture and v); the copy retains every element again, giving 3,
        // and its destruction brings them back to 2.
        Vector<Item*> copy(v);
        for (Item* item : {a, b, c}) EXPECT_EQ(item->getReferenceCount(), 3u);
        EXPECT_EQ(copy, v);
    }
    for (Item* item : {a, b, c}) EXPECT_EQ(item->getReferenceCount(), 2u);

    Vector<Item*>& alias = v;
    v = alias;  // self-assignment copies nothing
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Vector<Item*> other{a};
    // a starts at 3 (fixture, v, other); the assignment releases other's old a and retains v's a,
    // so the count stays 3 while other ends up with all three elements.
    other = v;  // a is both outgoing and incoming
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(other.size(), 3u);

    // Moving transfers the references: other is left empty and no count changes.
    Vector<Item*> moved(std::move(other));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(a->getReferenceCount(), 3u);
    // The temporary holds c, so c goes 3 to 4; the move assignment releases moved's a, b and c, so
    // a drops to 2 and c returns to 3.
    moved = Vector<Item*>{c};
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(c->getReferenceCount(), 3u);

    // v holds a, b, c; appending itself adds one more reference to each, so b goes from 2 to 3 and
    // the size from 3 to 6.
    v.pushBack(v);  // appending itself doubles the content
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(b->getReferenceCount(), 3u);
}

TEST_F(ContainersTest, VectorRearrangesWithoutTouchingCounts) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    Vector<Item*> v{c, a, b};
    // Sorting moves pointers through the iterators without retaining or releasing, which the count
    // check below confirms.
    std::sort(v.begin(), v.end(), [](Item* x, Item* y) { return x->tag < y->tag; });
    EXPECT_EQ(v.data(), (std::vector<Item*>{a, b, c}));
    v.reverse();
    EXPECT_EQ(v.data(), (std::vector<Item*>{c, b, a}));
    // swap takes two elements, not two indices, and exchanges their positions.
    v.swap(a, c);
    EXPECT_EQ(v.data(), (std::vector<Item*>{a, b, c}));
    EXPECT_TRUE(v.contains(b));
    EXPECT_EQ(v.find(b) - v.begin(), 1);
    for (Item* item : {a, b, c}) EXPECT_EQ(item->getReferenceCount(), 2u);

    // Erasing while walking, as owners removing matching children do.
    for (auto it = v.begin(); it != v.end();) it = ((*it)->tag != 2) ? v.erase(it) : it + 1;
    EXPECT_EQ(v.data(), (std::vector<Item*>{b}));
    // The loop erased a and c, so each is back to the fixture's single reference.
    EXPECT_EQ(a->getReferenceCount(), 1u);

    v.pushBack(b);
    v.pushBack(a);
    // With true every occurrence is removed: from [b, b, a] both copies of b go, taking its count
    // from 3 to 1.
    v.eraseObject(b, true);
    EXPECT_EQ(v.data(), (std::vector<Item*>{a}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

// An element whose destructor reads the vector that is dropping it, as a
// child looking at its former siblings would.
struct Observer : Ref {
    explicit Observer(Vector<Observer*>* owner) : owner(owner) {}
    ~Observer() override { seenSize = owner->size(); }
    Vector<Observer*>* owner;
    static std::size_t seenSize;
};
// Starts at 99 so the test can tell that the destructor ran and what size it saw.
std::size_t Observer::seenSize = 99;

TEST_F(ContainersTest, VectorIsConsistentWhileAnElementDies) {
    Vector<Observer*> v;
    auto* o = new Observer(&v);
    v.pushBack(o);
    o->release();
    // The vector holds the only reference, so erase destroys the observer; seenSize 0 shows the
    // element was already gone from the vector when its destructor ran.
    v.erase(0);
    EXPECT_EQ(Observer::seenSize, 0u);
}

TEST_F(ContainersTest, MapRetainsValuesAndReleasesOnReplaceEraseAndClear) {
    Item* a = make(1);
    Item* b = make(2);
    {
        Map<std::string, Item*> m;
        // Map retains its value once per key: a, held by the fixture and under two keys, reaches
        // 3.
        m.insert("a", a);
        m.insert("b", b);
        m.insert("also-a", a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(m.at("b"), b);
        // A missing key yields nullptr.
        EXPECT_EQ(m.at("none"), nullptr);

        m.insert("a", a);  // same value again: count unchanged
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // Replacing b's value releases b back to 1 and retains a, now under three keys, to 4.
        m.insert("b", a);  // replaces and releases the old value
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 4u);
        auto keysOfA = m.keys(a);
        // Sorted so that the comparison does not depend on the order in which keys returns them.
        std::sort(keysOfA.begin(), keysOfA.end());
        EXPECT_EQ(keysOfA, (std::vector<std::string>{"a", "also-a", "b"}));

        // erase returns how many entries it removed: 1 the first time, 0 once the key is gone; the
        // released value brings a back to 3.
        EXPECT_EQ(m.erase("b"), 1u);
        EXPECT_EQ(m.erase("b"), 0u);
        EXPECT_EQ(a->getReferenceCount(), 3u);

        // The copy retains each value again; m holds a under two keys, so a goes from 3 to 5.
        Map<std::string, Item*> copy(m);
        EXPECT_EQ(a->getReferenceCount(), 5u);
        copy.clear();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(ContainersTest, RefArrayRetainsAndRemovesInOrder) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    RefArray* array = refArrayNew(0);
    ASSERT_NE(array, nullptr);
    // A requested capacity of 0 still yields 7 slots.
    EXPECT_EQ(array->capacity, 7);
    EXPECT_EQ(refArrayIndexOf(array, a), -1);  // empty

    // Asking for 9 more slots in an empty 7-slot array takes the capacity to 14, double the old
    // one.
    ASSERT_TRUE(refArrayEnsureExtraCapacity(array, 9));
    EXPECT_EQ(array->capacity, 14);
    // Appending retains: a, appended twice, reaches 3 counting the fixture's reference.
    for (Item* item : {a, b, c, a}) refArrayAppend(array, item);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(refArrayIndexOf(array, a), 0);
    EXPECT_EQ(refArrayIndexOf(array, c), 2);
    EXPECT_EQ(refArrayIndexOf(array, make(4)), -1);
    EXPECT_TRUE(refArrayContains(array, b));

    refArrayRemoveAt(array, 1, false);  // b stays counted: the caller keeps that reference
    EXPECT_EQ(b->getReferenceCount(), 2u);
    // The test releases the reference that the false flag left with it.
    b->release();
    // With true the array releases a itself; removal shifts the rest left, leaving c then a.
    refArrayRemoveAt(array, 0, true);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    ASSERT_EQ(array->count, 2);
    EXPECT_EQ(array->items[0], c);
    EXPECT_EQ(array->items[1], a);

    // refArrayFree releases each remaining item and sets the caller's pointer to null.
    refArrayFree(array);
    EXPECT_EQ(array, nullptr);
    for (Item* item : {a, c}) EXPECT_EQ(item->getReferenceCount(), 1u);
    refArrayFree(array);  // null: nothing
}

TEST_F(ContainersTest, RefArrayAppendGrowsAFullArrayInsteadOfOverrunning) {
    Item* a = make(1);
    // A capacity of 1 holds one item, so the second append has to grow the array first.
    RefArray* array = refArrayNew(1);
    refArrayAppend(array, a);
    refArrayAppend(array, a);
    EXPECT_EQ(array->count, 2);
    EXPECT_GE(array->capacity, 2);
    refArrayFree(array);
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(ContainersTest, RawArrayDoublesBeforeItFillsAndKeepsOrder) {
    // As with RefArray, a requested size of 0 yields 7 slots.
    RawArray* array = rawArrayNew(0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 7);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(rawArrayInsertAt(array, i * 10, array->count));
    EXPECT_EQ(array->capacity, 7);
    // Six values leave one slot free; inserting the seventh doubles capacity to 14 before writing,
    // and placing it at index 1 shifts 10 through 50 one place right.
    ASSERT_TRUE(rawArrayInsertAt(array, 5, 1));  // the seventh value doubles first
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(std::vector<std::intptr_t>(array->items, array->items + array->count),
              (std::vector<std::intptr_t>{0, 5, 10, 20, 30, 40, 50}));
    // Removing index 0 drops the 0; in the remaining [5, 10, 20, 30, 40, 50] index 5 is the 50.
    rawArrayRemoveAt(array, 0);
    rawArrayRemoveAt(array, 5);
    EXPECT_EQ(std::vector<std::intptr_t>(array->items, array->items + array->count),
              (std::vector<std::intptr_t>{5, 10, 20, 30, 40}));
    rawArrayFree(array);
    rawArrayFree(nullptr);
    EXPECT_EQ(rawArrayNew(INT64_MAX), nullptr);  // an absurd size from a file is refused
}

}  // namespace
}  // namespace tessel
