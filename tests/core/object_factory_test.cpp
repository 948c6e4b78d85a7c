/*
 * Exercises the ObjectFactory singleton. Constructing a TypeInfo with a name and a creator
 * registers it, createObject builds a Ref by that name, and destroyInstance drops every
 * registration. The fixture destroys the singleton after each test, so registrations never carry
 * from one test to the next. tagOf reports which creator ran and then releases the object it made.
 */
#include <gtest/gtest.h>

#include "tessel/core/object_factory.h"
#include "tessel/core/ref.h"

namespace tessel {
namespace {

class Widgetish : public Ref {
public:
    explicit Widgetish(int tag) : tag(tag) {}
    int tag;
};

Ref* makeOne() { return new Widgetish(1); }
Ref* makeTwo() { return new Widgetish(2); }

int tagOf(Ref* object) {
    // A null result maps to tag 0, and the cast assumes every creator used here makes a Widgetish.
    int tag = object ? static_cast<Widgetish*>(object)->tag : 0;
    safeRelease(object);
    return tag;
}

class ObjectFactoryTest : public ::testing::Test {
protected:
    void TearDown() override { ObjectFactory::destroyInstance(); }
    ObjectFactory* factory() { return ObjectFactory::getInstance(); }
};

TEST_F(ObjectFactoryTest, RecordRegistersItselfAndFirstRegistrationWins) {
    ObjectFactory::TypeInfo first("Thing", &makeOne);
    ObjectFactory::TypeInfo second("Thing", &makeTwo);
    EXPECT_EQ(tagOf(factory()->createObject("Thing")), 1);
}

TEST_F(ObjectFactoryTest, UnknownNameLeavesEmptyRecordThatBlocksLaterRegistration) {
    // Asking for an unknown name leaves an empty record behind, so the later TypeInfo with that
    // name is ignored and the lookup still yields null.
    EXPECT_EQ(factory()->createObject("Ghost"), nullptr);
    ObjectFactory::TypeInfo late("Ghost", &makeOne);
    EXPECT_EQ(factory()->createObject("Ghost"), nullptr);
}

TEST_F(ObjectFactoryTest, CreatorFunctionTakesPrecedenceOverCallable) {
    ObjectFactory::TypeInfo both;
    both._class = "Both";
    both._fun = &makeOne;
    both._func = [] { return static_cast<Ref*>(new Widgetish(7)); };
    factory()->registerType(both);
    EXPECT_EQ(tagOf(factory()->createObject("Both")), 1);

    ObjectFactory::TypeInfo callableOnly;
    callableOnly._class = "Callable";
    callableOnly._func = [] { return static_cast<Ref*>(new Widgetish(7)); };
    factory()->registerType(callableOnly);
    EXPECT_EQ(tagOf(factory()->createObject("Callable")), 7);
}

TEST_F(ObjectFactoryTest, DestroyInstanceForgetsRegistrations) {
    ObjectFactory::TypeInfo record("Thing", &makeTwo);
    ObjectFactory::destroyInstance();
    EXPECT_EQ(factory()->createObject("Thing"), nullptr);
}

}  // namespace
}  // namespace tessel
