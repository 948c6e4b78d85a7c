/*
 * Checks the __String wrapper: create copies its text and returns an object with reference count 1
 * that sits in the current autorelease pool, and createWithFormat caps very long output. isEqual
 * compares text and rejects null and other Ref kinds. clone and acceptVisitor work both directly
 * and through the Clonable base.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/string_object.h"

namespace tessel {
namespace {

class StringObjectTest : public ::testing::Test {
protected:
    // Destroying the pool stack after every test means each test's pool() checks look at a stack
    // built for that test alone.
    void TearDown() override { AutoreleasePoolStack::destroyInstance(); }
    AutoreleasePool* pool() { return AutoreleasePoolStack::getInstance()->getCurrentPool(); }
};

struct Other : Ref {};

struct RecordingVisitor : DataVisitor {
    void visit(const __String* string) override { seen = string; }
    const __String* seen = nullptr;
};

TEST_F(StringObjectTest, CreateAutoreleasesACopy) {
    std::string text = "hello";
    __String* s = __String::create(text);
    // Changing the source string after create shows that the object kept its own copy of the text.
    text[0] = 'j';
    EXPECT_STREQ(s->getCString(), "hello");
    EXPECT_EQ(s->getReferenceCount(), 1u);
    EXPECT_TRUE(pool()->contains(s));
}

TEST_F(StringObjectTest, CreateWithFormat) {
    __String* s = __String::createWithFormat("%s_%d", "tile", 12);
    EXPECT_STREQ(s->getCString(), "tile_12");
    EXPECT_TRUE(pool()->contains(s));

    const std::string longText(150000, 'q');
    // A 150000-character argument comes back cut to 102399 characters.
    EXPECT_EQ(std::string(__String::createWithFormat("%s", longText.c_str())->getCString()), std::string(102399, 'q'));
}

TEST_F(StringObjectTest, IsEqual) {
    __String* a = __String::create("same");
    __String* b = __String::create("same");
    __String* c = __String::create("sam");
    Other* other = new Other;
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(other));
    // Other was made with new and never autoreleased, so the test releases it itself.
    other->release();
}

TEST_F(StringObjectTest, CloneAndVisitor) {
    __String* a = __String::create("copy me");
    __String* copy = a->clone();
    EXPECT_NE(copy, a);
    EXPECT_TRUE(copy->isEqual(a));
    EXPECT_TRUE(pool()->contains(copy));

    const Clonable& asClonable = *a;
    // Calling clone through a Clonable reference must still yield a __String, which dynamic_cast
    // confirms.
    auto* viaBase = dynamic_cast<__String*>(asClonable.clone());
    ASSERT_NE(viaBase, nullptr);
    EXPECT_STREQ(viaBase->getCString(), "copy me");

    RecordingVisitor visitor;
    a->acceptVisitor(visitor);
    EXPECT_EQ(visitor.seen, a);
}

}  // namespace
}  // namespace tessel
