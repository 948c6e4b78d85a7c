// Reading the older JSON files with defaults: missing and null members, the
// kinds of numbers, literal booleans and array bounds.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "tessel/editor/animation/shared/json_value_helper.h"

namespace tessel {
namespace {

TEST(JsonValueHelperTest, MissingNullAndNonObjectContainersGiveTheDefault) {
    rapidjson::Document d;
    // One document covers every case. It holds a null, an int, a double, two numbers too large for
    // a signed 32-bit int, a string, the number 1, the literal true, the string "true", an array
    // holding a null, and a key given twice.
    d.Parse(R"({"n":null,"i":7,"f":2.5,"big":1099511627776,"u":4294967295,"s":"text","one":1,"t":true,
               "word":"true","a":[1,null,"x"],"dup":1,"dup":2})");
    const studio::JsonValueHelper& j = *studio::JsonValueHelper::getInstance();
    // A default-constructed rapidjson value is null, not an object, so every lookup in it must
    // fall back to the default.
    const rapidjson::Value null;
    EXPECT_EQ(j.getIntValue(d, "n", 5), 5);
    EXPECT_EQ(j.getIntValue(d, "missing", 5), 5);
    EXPECT_EQ(j.getIntValue(null, "i", 5), 5);
    EXPECT_EQ(j.getIntValue(d, "i", 5), 7);
    // The first of two equal keys wins.
    EXPECT_EQ(j.getIntValue(d, "dup"), 1);
    // An int member is converted for float reads: 7 gives 7.0.
    EXPECT_FLOAT_EQ(j.getFloatValue(d, "i"), 7.0f);
    EXPECT_FLOAT_EQ(j.getFloatValue(d, "f"), 2.5f);
    // 1099511627776 is 2^40, beyond any 32-bit int, yet it is still read as a float.
    EXPECT_FLOAT_EQ(j.getFloatValue(d, "big"), 1099511627776.0f);
    // 4294967295 fits an unsigned 32-bit int but not a signed one. The float comparison absorbs
    // the rounding it needs.
    EXPECT_FLOAT_EQ(j.getFloatValue(d, "u"), 4294967295.0f);
    EXPECT_FLOAT_EQ(j.getFloatValue(d, "n", 3), 3.0f);
    // Only the literal true is true.
    EXPECT_TRUE(j.getBoolValue(d, "t"));
    // Neither 1 nor the string "true" counts as true, even against a default of true.
    EXPECT_FALSE(j.getBoolValue(d, "one", true));
    EXPECT_FALSE(j.getBoolValue(d, "word", true));
    // A null member counts as absent, so the default true comes back.
    EXPECT_TRUE(j.getBoolValue(d, "n", true));
    EXPECT_STREQ(j.getStringValue(d, "s"), "text");
    // A null string member gives the default, which is nullptr when none is passed.
    EXPECT_EQ(j.getStringValue(d, "n"), nullptr);
    EXPECT_STREQ(j.getStringValue(d, "missing", "fallback"), "fallback");
    // The count includes the null element: [1, null, "x"] gives 3.
    EXPECT_EQ(j.getArrayCount(d, "a"), 3);
    EXPECT_EQ(j.getArrayCount(d, "missing", -1), -1);
    EXPECT_FLOAT_EQ(j.getFloatValueFromArray(d, "a", 0), 1.0f);
    // Element 1 is null, so the default 9 is returned rather than 0.
    EXPECT_FLOAT_EQ(j.getFloatValueFromArray(d, "a", 1, 9), 9.0f);
    EXPECT_STREQ(j.getStringValueFromArray(d, "a", 2), "x");
    // The same null element gives the string default "d".
    EXPECT_STREQ(j.getStringValueFromArray(d, "a", 1, "d"), "d");
    EXPECT_TRUE(j.getObjectValue(d, "missing").IsNull());
    EXPECT_TRUE(j.getObjectValue(d, "n").IsNull());
    EXPECT_EQ(j.getArrayElement(d, "a", 0).GetInt(), 1);
    // Index 3 is one past the last of three elements, so the result is a null value.
    EXPECT_TRUE(j.getElementAt(j.getObjectValue(d, "a"), 3).IsNull());
}

TEST(JsonValueHelperTest, ArrayIndicesAndMembersAreChecked) {
    rapidjson::Document d;
    d.Parse(R"({"a":[1,2],"o":{"k":1}})");
    const studio::JsonValueHelper& j = *studio::JsonValueHelper::getInstance();
    const rapidjson::Value& a = j.getObjectValue(d, "a");
    EXPECT_TRUE(j.isValidArrayIndex(a, 0));
    EXPECT_TRUE(j.isValidArrayIndex(a, 1));
    // For the two-element array only 0 and 1 are valid. Both -1 and 2 are out of range.
    for (int bad : {-1, 2}) EXPECT_FALSE(j.isValidArrayIndex(a, bad)) << bad;
    // An object is not an array, so even index 0 is invalid.
    EXPECT_FALSE(j.isValidArrayIndex(j.getObjectValue(d, "o"), 0));
    EXPECT_TRUE(j.hasMember(d, "o"));
    // hasMember looks only at the given object. "k" sits inside "o", not at the top level.
    EXPECT_FALSE(j.hasMember(d, "k"));
    // A null value has no members at all.
    EXPECT_FALSE(j.hasMember(rapidjson::Value(), "o"));
    EXPECT_TRUE(j.isValidValue(a));
    EXPECT_FALSE(j.isValidValue(j.getObjectValue(d, "none")));
}

}  // namespace
}  // namespace tessel
