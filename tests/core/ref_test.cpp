/*
 * Tests Ref reference counting together with the autorelease pool stack and the script engine
 * manager. Each Tracked appends its tag to the fixture's deaths vector when destroyed, so tests
 * can check exactly which objects died and in what order. TearDown destroys both singletons before
 * clearing g_deaths, so objects freed during teardown are still recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/ref.h"
#include "tessel/core/script_engine.h"

namespace tessel {
namespace {

// Null outside a test, so destructors that run at other times record nothing.
std::vector<int>* g_deaths = nullptr;

struct Tracked : Ref {
    explicit Tracked(int tag) : tag(tag) {}
    ~Tracked() override {
        if (g_deaths) g_deaths->push_back(tag);
    }
    static Tracked* create(int tag) {
        auto* t = new Tracked(tag);
        t->autorelease();
        return t;
    }
    int tag;
};

// Autoreleases another object from its destructor, as a node releasing its
// last child might.
struct Spawner : Ref {
    ~Spawner() override { Tracked::create(99); }
};

// Holds on to itself from its own destructor (retains itself and hands that
// reference to the pool), as a callback run there might.
struct KeepsItselfWhenDying : Tracked {
    using Tracked::Tracked;
    ~KeepsItselfWhenDying() override {
        retain();
        autorelease();
    }
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { g_deaths = &deaths; }
    void TearDown() override {
        AutoreleasePoolStack::destroyInstance();
        ScriptEngineManager::destroyInstance();
        g_deaths = nullptr;
    }
    void clearPool() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
    std::vector<int> deaths;
};

TEST_F(RefTest, PoolClearReleasesUnretainedInAutoreleaseOrder) {
    Tracked* kept = Tracked::create(1);
    Tracked::create(2);
    Tracked::create(3);
    // This raises the count to 2, so clearing the pool drops it to 1 instead of destroying the
    // object.
    kept->retain();
    clearPool();
    EXPECT_EQ(deaths, (std::vector<int>{2, 3}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, (std::vector<int>{2, 3, 1}));
}

TEST_F(RefTest, AutoreleasedTwiceIsReleasedTwice) {
    Tracked* t = Tracked::create(7);
    t->retain();
    // This adds a second pool entry for the same object; the count stays 2, and one clear releases
    // it twice.
    t->autorelease();
    EXPECT_EQ(t->getReferenceCount(), 2u);
    clearPool();
    EXPECT_EQ(deaths, std::vector<int>{7});
}

TEST_F(RefTest, ObjectAutoreleasedDuringClearSurvivesUntilNextClear) {
    (new Spawner())->autorelease();
    clearPool();
    EXPECT_TRUE(deaths.empty());
    // The Tracked made in Spawner's destructor entered the pool during the clear and waits there
    // for the next one.
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 1u);
    clearPool();
    EXPECT_EQ(deaths, std::vector<int>{99});
}

TEST_F(RefTest, AnObjectBeingDestroyedIsNotHeldAgain) {
    (new KeepsItselfWhenDying(5))->release();
    EXPECT_EQ(deaths, std::vector<int>{5});
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u);
    clearPool();
    EXPECT_EQ(deaths, std::vector<int>{5});
}

TEST_F(RefTest, IdsIncreaseByOneInCreationOrder) {
    // Ids come from a global counter, so they are compared with the peeked next value rather than
    // with a fixed number.
    unsigned int next = Ref::peekNextObjectId();
    Tracked* a = Tracked::create(1);
    Tracked* b = Tracked::create(2);
    EXPECT_EQ(a->getObjectId(), next);
    EXPECT_EQ(b->getObjectId(), next + 1);
}

TEST_F(RefTest, StackHoldsOneNamedPoolAndDestroyClearsIt) {
    auto* stack = AutoreleasePoolStack::getInstance();
    EXPECT_EQ(stack->depth(), 1u);
    EXPECT_EQ(stack->getCurrentPool()->getName(), "tessel autorelease pool");
    Tracked::create(5);
    AutoreleasePoolStack::destroyInstance();
    EXPECT_EQ(deaths, std::vector<int>{5});
}

// Script engine double that records the objects it is told to drop and counts delivered events. It
// also lets the test set the engine kind, the reply and the came-from-script flag.
struct FakeEngine : ScriptEngineInterface {
    int kind = 2;
    std::vector<Ref*>* dropped;
    bool fromScript = false;
    int answer = 1;
    int delivered = 0;
    int scriptKind() const override { return kind; }
    void dropScriptObject(Ref* r) override { dropped->push_back(r); }
    int deliverEvent(ScriptEngineEvent*) override {
        ++delivered;
        return answer;
    }
    void setCameFromScript(bool v) override { fromScript = v; }
    bool cameFromScript() const override { return fromScript; }
};

TEST_F(RefTest, ScriptEngineHearsOfDeathsOnlyWhenItAsks) {
    std::vector<Ref*> dropped;
    auto* engine = new FakeEngine();
    engine->dropped = &dropped;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* a = new Tracked(1);
    a->release();
    EXPECT_EQ(dropped.size(), 1u);
    // With kind 2, even the plain Tracked a was reported on release; with kind 1, only c is
    // reported, because its _scriptBindingId was set.
    engine->kind = 1;
    auto* b = new Tracked(2);
    b->release();
    EXPECT_EQ(dropped.size(), 1u);
    auto* c = new Tracked(3);
    c->_scriptBindingId = 4;
    c->release();
    EXPECT_EQ(dropped.size(), 2u);

    engine->fromScript = true;
    // The clearing call returns false and lowers the flag, while the other call sees the flag up,
    // returns false and leaves it up; delivered ending at 1 shows that neither reached
    // deliverEvent.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventClearingScriptFlag(nullptr, 0));
    EXPECT_FALSE(engine->fromScript);
    engine->fromScript = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventUnlessFromScript(nullptr, 0));
    EXPECT_TRUE(engine->fromScript);
    engine->fromScript = false;
    // With the flag down the event reaches the engine once, and the engine's answer of 1 comes
    // back as true.
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventUnlessFromScript(nullptr, 0));
    EXPECT_EQ(engine->delivered, 1);
}

}  // namespace
}  // namespace tessel
