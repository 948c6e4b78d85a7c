/*
 * Pins the conversions, copying and printing of the Value variant. Each table row gives one source
 * value, its type, and what asInt, asFloat, asDouble, asBool and asString return. Two tests walk
 * that table, one reading values directly and one through copies and moves. Further tests cover
 * clamping of out-of-range numbers, assignment from itself or from an element it owns, deep copies
 * of nested containers, reset and clear, container access on a non-container, and the indented
 * getDescription dump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tessel/core/value.h"

namespace tessel {
namespace {

using Type = Value::Type;

// One row per source value: its kind and what every scalar conversion gives.
struct ConversionRow {
    const char* name;
    Value value;
    Type type;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

// Each call builds its own table, so the two tests that walk it never share Value objects.
std::vector<ConversionRow> conversionTable() {
    ValueMap map{{"k", Value(1)}};
    // A BYTE prints as the single character of that byte. A FLOAT prints with 7 decimals and a
    // DOUBLE with 16, so 2.9 shows as 2.8999999999999999, and asInt truncates toward zero, so -2.7
    // gives -2. Text is read by its leading number, " 7" and "12abc" included, and is false only
    // when it is exactly "0" or "false", so "False", "0.0" and "" are true. Containers give 0,
    // false and empty text.
    return {
        {"none", Value(), Type::NONE, 0, 0.0f, 0.0, false, ""},
        {"byte", Value(static_cast<unsigned char>(65)), Type::BYTE, 65, 65.0f, 65.0, true, "A"},
        {"byte zero", Value(static_cast<unsigned char>(0)), Type::BYTE, 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"byte high", Value(static_cast<unsigned char>(200)), Type::BYTE, 200, 200.0f, 200.0, true, "\xC8"},
        {"integer", Value(-3), Type::INTEGER, -3, -3.0f, -3.0, true, "-3"},
        {"integer zero", Value(0), Type::INTEGER, 0, 0.0f, 0.0, false, "0"},
        {"float", Value(1.5f), Type::FLOAT, 1, 1.5f, 1.5, true, "1.5000000"},
        {"float negative", Value(-2.7f), Type::FLOAT, -2, -2.7f, static_cast<double>(-2.7f), true, "-2.7000000"},
        {"double", Value(1.5), Type::DOUBLE, 1, 1.5f, 1.5, true, "1.5000000000000000"},
        {"double truncates", Value(2.9), Type::DOUBLE, 2, 2.9f, 2.9, true, "2.8999999999999999"},
        {"double zero", Value(0.0), Type::DOUBLE, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"true", Value(true), Type::BOOLEAN, 1, 1.0f, 1.0, true, "true"},
        {"false", Value(false), Type::BOOLEAN, 0, 0.0f, 0.0, false, "false"},
        {"text number", Value("12abc"), Type::STRING, 12, 12.0f, 12.0, true, "12abc"},
        {"text letters", Value("abc"), Type::STRING, 0, 0.0f, 0.0, true, "abc"},
        {"text blank first", Value(" 7"), Type::STRING, 7, 7.0f, 7.0, true, " 7"},
        {"text long decimal", Value("1.23456789"), Type::STRING, 1, 1.2345678f, 1.2345678, true, "1.23456789"},
        {"text 0", Value("0"), Type::STRING, 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), Type::STRING, 0, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), Type::STRING, 0, 0.0f, 0.0, true, "False"},
        {"text no", Value("no"), Type::STRING, 0, 0.0f, 0.0, true, "no"},
        {"text 0.0", Value("0.0"), Type::STRING, 0, 0.0f, 0.0, true, "0.0"},
        {"text empty", Value(""), Type::STRING, 0, 0.0f, 0.0, true, ""},
        {"null C string", Value(static_cast<const char*>(nullptr)), Type::STRING, 0, 0.0f, 0.0, true, ""},
        {"std string", Value(std::string("-42")), Type::STRING, -42, -42.0f, -42.0, true, "-42"},
        {"vector", Value(ValueVector{Value(1)}), Type::VECTOR, 0, 0.0f, 0.0, false, ""},
        {"map", Value(map), Type::MAP, 0, 0.0f, 0.0, false, ""},
        {"int key map", Value(IntValueMap{{1, Value(2)}}), Type::INT_KEY_MAP, 0, 0.0f, 0.0, false, ""},
    };
}

TEST(ValueTest, ConversionTable) {
    for (const ConversionRow& row : conversionTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.getType(), row.type);
        EXPECT_EQ(row.value.isNull(), row.type == Type::NONE);
        EXPECT_EQ(row.value.asInt(), row.asInt);
        // Floats are compared exactly, so "1.23456789" must give 1.2345678, the same seven-digit
        // cut as utils::atof.
        EXPECT_EQ(row.value.asFloat(), row.asFloat);
        EXPECT_EQ(row.value.asDouble(), row.asDouble);
        EXPECT_EQ(row.value.asBool(), row.asBool);
        EXPECT_EQ(row.value.asString(), row.asString);
    }
}

TEST(ValueTest, CopiesAndMovesEveryKind) {
    for (const ConversionRow& row : conversionTable()) {
        SCOPED_TRACE(row.name);
        Value copy(row.value);
        EXPECT_EQ(copy.getType(), row.type);
        EXPECT_EQ(copy.asString(), row.asString);
        EXPECT_EQ(copy.asDouble(), row.asDouble);

        Value moved(std::move(copy));
        EXPECT_EQ(moved.getType(), row.type);
        EXPECT_EQ(moved.asInt(), row.asInt);
        // A moved-from Value is left NONE and reads as 0, false and empty text.
        EXPECT_TRUE(copy.isNull());
        EXPECT_EQ(copy.asInt(), 0);
        EXPECT_FALSE(copy.asBool());
        EXPECT_EQ(copy.asString(), "");
    }
}

TEST(ValueTest, NonFiniteAndOutOfRangeNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN reads as true but converts to int 0.
    EXPECT_TRUE(Value(nan).asBool());
    EXPECT_EQ(Value(nan).asInt(), 0);
    // Values beyond the range of int clamp to its limits, whether they come from a double, a float
    // or text.
    EXPECT_EQ(Value(1e20).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e20f).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value("99999999999999999999").asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value("-99999999999").asInt(), std::numeric_limits<int>::min());
    // Huge magnitudes print every integer digit.
    EXPECT_EQ(Value(1e300).asString().size(), 301u + 1 + 16);
    EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).asString(), "inf");
}

TEST(ValueTest, SelfAssignmentKeepsValue) {
    Value v(ValueVector{Value("a"), Value(2)});
    Value& alias = v;
    // Copying a Value into itself must leave the vector with both of its elements.
    v = alias;
    ASSERT_EQ(v.getType(), Type::VECTOR);
    ASSERT_EQ(v.asValueVector().size(), 2u);
    v = std::move(alias);
    ASSERT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector()[0].asString(), "a");
}

TEST(ValueTest, AssignmentFromOwnElement) {
    // The source lives inside the container the target drops.
    Value v(ValueVector{Value("inner"), Value(ValueVector{Value(7)})});
    // The source is an element of the vector that v is about to drop, so the assignment has to
    // take the element before the old contents go.
    v = v.asValueVector()[0];
    EXPECT_EQ(v.asString(), "inner");

    Value w(ValueVector{Value(ValueVector{Value(7)})});
    // Here the element is itself a vector, so w ends up as the inner vector holding 7.
    w = w.asValueVector()[0];
    ASSERT_EQ(w.getType(), Type::VECTOR);
    EXPECT_EQ(w.asValueVector()[0].asInt(), 7);

    Value m(ValueMap{{"child", Value(ValueMap{{"x", Value(3)}})}});
    // Moving from a child of m's own map must leave m as that child map.
    m = std::move(m.asValueMap()["child"]);
    ASSERT_EQ(m.getType(), Type::MAP);
    EXPECT_EQ(m.asValueMap()["x"].asInt(), 3);
}

TEST(ValueTest, DeepCopyIsIndependent) {
    ValueMap inner{{"n", Value(1)}};
    ValueMap outer{{"list", Value(ValueVector{Value(inner), Value("s")})}};
    Value source(outer);
    Value copy;
    copy = source;
    // Each change below goes through copy only, at three depths of nesting.
    copy.asValueMap()["list"].asValueVector()[0].asValueMap()["n"] = Value(2);
    copy.asValueMap()["list"].asValueVector().push_back(Value(true));
    copy.asValueMap()["new"] = Value(5);

    const ValueMap& src = source.asValueMap();
    EXPECT_EQ(src.size(), 1u);
    const ValueVector& list = src.at("list").asValueVector();
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(copy.asValueMap()["list"].asValueVector()[0].asValueMap()["n"].asInt(), 2);
}

TEST(ValueTest, MovedInMapLeavesSourceEmpty) {
    ValueMap map{{"a", Value(1)}};
    Value v(std::move(map));
    // Moving the map into the Value leaves the caller's map empty.
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(v.asValueMap().at("a").asInt(), 1);
}

TEST(ValueTest, ResetAndClear) {
    Value v("text");
    v.reset(Type::STRING);  // same kind: the text stays
    EXPECT_EQ(v.asString(), "text");
    // A different kind starts empty: MAP gives an empty map and INTEGER gives 0.
    v.reset(Type::MAP);
    EXPECT_EQ(v.getType(), Type::MAP);
    EXPECT_TRUE(v.asValueMap().empty());
    v.reset(Type::INTEGER);
    EXPECT_EQ(v.asInt(), 0);
    v.clear();
    EXPECT_TRUE(v.isNull());

    Value none;
    none = Value();
    EXPECT_TRUE(none.isNull());
}

TEST(ValueTest, ContainerAccessOnOtherKindGivesEmptyStandIn) {
    Value none;
    EXPECT_TRUE(none.asValueMap().empty());
    EXPECT_TRUE(static_cast<const Value&>(none).asValueVector().empty());
    Value number(3);
    // Writing through asValueMap() on an INTEGER leaves its kind and number alone, and the next
    // call returns an empty map again.
    number.asValueMap()["junk"] = Value(1);
    EXPECT_TRUE(number.asValueMap().empty());  // stand-in emptied again
    EXPECT_EQ(number.asInt(), 3);
    EXPECT_TRUE(number.asIntKeyMap().empty());
}

TEST(ValueTest, DescriptionDump) {
    // Every dump starts and ends with a newline. Containers put each entry on its own line as key,
    // colon, space and value, indented one tab per level.
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
    EXPECT_EQ(Value(true).getDescription(), "\ntrue\n");
    EXPECT_EQ(Value().getDescription(), "\n\n");

    ValueVector list{Value("x"), Value(ValueMap{{"k", Value(ValueVector{})}})};
    // A nested container starts on a new line after "1: ", with its brackets indented to the depth
    // of the entry.
    EXPECT_EQ(Value(list).getDescription(),
              "\n[\n"
              "\t0: x\n"
              "\t1: \n\t{\n"
              "\t\tk: \n\t\t[\n\t\t]\n"
              "\t}\n"
              "]\n");
    // Integer keys print as numbers, and a float value prints with seven decimals.
    EXPECT_EQ(Value(IntValueMap{{-4, Value(0.5f)}}).getDescription(), "\n{\n\t-4: 0.5000000\n}\n");
}

}  // namespace
}  // namespace tessel
