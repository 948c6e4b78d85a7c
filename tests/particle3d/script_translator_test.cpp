/*
 * Tests the script translator on hand-built property nodes: its value-count checks, its validation
 * by type code, and its getters. It also checks the script number readers against sscanf and
 * against a process locale that uses a decimal comma. Last, it checks how processNode hands
 * compiled material objects to the material cache. The property helper makes atoms whose parent is
 * the node, and the validation table pairs a type code and its values with a verdict. The
 * processNode tests use ScriptTest, so the compiler, translate manager, material cache and file
 * utilities are destroyed after each test, and each cache lookup starts from nothing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

#include "script_test_support.h"
#include "tessel/particle3d/script/script_numbers.h"
#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {
namespace {

using T = PSScriptTranslator;
using P = PSScriptTranslator::PropertyType;

// Names the property "p" and adds one atom per text, each atom pointing back to the node as its
// parent; an empty list gives a property with no values, which serves as the empty case in the
// count checks.
std::unique_ptr<PSPropertyAbstractNode> property(std::initializer_list<const char*> values) {
    auto node = std::make_unique<PSPropertyAbstractNode>();
    node->name = "p";
    for (const char* text : values) {
        auto atom = std::make_unique<PSAtomAbstractNode>();
        atom->value = text;
        atom->parent = node.get();
        node->values.push_back(std::move(atom));
    }
    return node;
}

// One row of the validation table: the type code, the atom texts to check against it, and whether
// passValidateProperty must accept them.
struct ValidateCase {
    P type;
    std::initializer_list<const char*> values;
    bool passes;
};

TEST(ScriptTranslator, ValidationByTypeCode) {
    // Among the rows, a float needs only a leading number, so "10abc" passes. UInt accepts "-1",
    // Int allows leading whitespace, and a lone "+" fails. Vectors need exactly their component
    // count, and ThreeOrFour takes three or four values. The raw codes 10 and 99 pass with two
    // values and fail with none.
    const ValidateCase cases[] = {
        {P::Float, {"2.5"}, true},          {P::Float, {"2.5", "3"}, false},  {P::Float, {"fast"}, false},
        {P::Float, {"10abc"}, true},        {P::Float, {}, false},            {P::Bool, {"yes"}, true},
        {P::Bool, {"true", "x"}, false},    {P::UInt, {"-1"}, true},          {P::UInt, {"x1"}, false},
        {P::Int, {" -7"}, true},            {P::Int, {"+"}, false},           {P::String, {"a"}, true},
        {P::String, {"a", "b"}, false},     {P::Vector2, {"1", "2"}, true},   {P::Vector2, {"1"}, false},
        {P::Vector3, {"1", "2", "3"}, true}, {P::Vector3, {"1", "2", "3", "4"}, false},
        {P::Vector3, {"1", "x", "3"}, false}, {P::Vector4, {"1", "2", "3", "4"}, true},
        {P::Vector4, {"1", "2", "3"}, false}, {P::Quaternion, {"1", "0", "0", "0"}, true},
        {P::ThreeOrFour, {"a", "b", "c"}, true}, {P::ThreeOrFour, {"a", "b"}, false},
        {P::ThreeOrFour, {"a", "b", "c", "d", "e"}, false}, {P{10}, {"a", "b"}, true}, {P{99}, {}, false},
    };
    // passValidateProperty is called on a const translator, so checking a node leaves the
    // translator unchanged between rows.
    const T translator;
    for (const ValidateCase& c : cases) {
        auto node = property(c.values);
        // The message gives the type code, the value count and the first value, or "-" when there
        // is none, so a failing row can be found in the table.
        EXPECT_EQ(translator.passValidateProperty(nullptr, node.get(), "p", c.type), c.passes)
            << "type " << static_cast<uint32_t>(c.type) << " with " << c.values.size() << " values, first "
            << (c.values.size() ? *c.values.begin() : "-");
    }
}

TEST(ScriptTranslator, GettersReadAtomsOnly) {
    float f = -1.0f;
    // getFloat takes the leading number of the atom, so "10abc" yields 10. getBoolean reports
    // success for "TRUE" but stores false; only lowercase "true" gives true.
    EXPECT_TRUE(T::getFloat(property({"2.5"})->values[0].get(), f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(T::getFloat(property({"10abc"})->values[0].get(), f));
    EXPECT_EQ(f, 10.0f);
    bool b = true;
    EXPECT_TRUE(T::getBoolean(property({"TRUE"})->values[0].get(), b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(T::getBoolean(property({"true"})->values[0].get(), b));
    EXPECT_TRUE(b);
    unsigned u = 0;
    // A negative text wraps around when read as unsigned: -1 becomes 4294967295.
    EXPECT_TRUE(T::getUInt(property({"-1"})->values[0].get(), u));
    EXPECT_EQ(u, 4294967295u);

    // A property is no atom: every getter fails and leaves its output.
    auto outer = property({});
    outer->values.push_back(property({"3"}));
    f = 7.0f;
    std::string s = "kept";
    EXPECT_FALSE(T::getFloat(outer->values[0].get(), f));
    EXPECT_FALSE(T::getString(outer->values[0].get(), s));
    EXPECT_FALSE(T::getBoolean(outer->values[0].get(), b));
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(s, "kept");
    // The validator rejects the outer property as Bool because its only value is a property, not
    // an atom.
    EXPECT_FALSE(T().passValidateProperty(nullptr, outer.get(), "p", P::Bool));
}

TEST(ScriptTranslator, VectorGettersReadInOrder) {
    auto four = property({"1", "2", "3", "4"});
    Vec3 v;
    // The getters take an iterator range and read components from its start, so the four values
    // fill a Vec3 from the first three.
    EXPECT_TRUE(T::getVector3(four->values.begin(), four->values.end(), v));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    Vec4 v4;
    EXPECT_TRUE(T::getVector4(four->values.begin(), four->values.end(), v4));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));
    // A count above the components succeeds once all components are read.
    Vec3 wide;
    EXPECT_TRUE(T::getVector3(four->values.begin(), four->values.end(), wide, 5));
    EXPECT_EQ(wide, Vec3(1, 2, 3));
    Quaternion q;
    auto turn = property({"1", "0", "0", "0"});
    EXPECT_TRUE(T::getQuaternion(turn->values.begin(), turn->values.end(), q));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    // A value that is no number ends the call; what was read stays.
    auto broken = property({"5", "x", "6"});
    Vec3 partial(9, 9, 9);
    EXPECT_FALSE(T::getVector3(broken->values.begin(), broken->values.end(), partial));
    EXPECT_EQ(partial, Vec3(5, 9, 9));
    auto two = property({"1", "2"});
    Vec2 v2;
    // A range of one value is too short for a Vec2, so the call fails; the full range of two
    // succeeds.
    EXPECT_FALSE(T::getVector2(two->values.begin(), two->values.begin() + 1, v2));
    EXPECT_TRUE(T::getVector2(two->values.begin(), two->values.end(), v2));
    EXPECT_EQ(v2, Vec2(1, 2));
}

TEST(ScriptTranslator, ValueCountChecks) {
    const T translator;
    auto none = property({});
    auto three = property({"a", "b", "c"});
    // checkHasValues fails with no values. checkMaxValues passes at or below the limit, so zero
    // values pass a limit of 2 and three fail. checkValueCountRange passes three values for 3..4
    // but not for 1..2.
    EXPECT_FALSE(translator.checkHasValues(nullptr, none.get(), ""));
    EXPECT_TRUE(translator.checkHasValues(nullptr, three.get(), ""));
    EXPECT_TRUE(translator.checkMaxValues(nullptr, none.get(), "", 2));
    EXPECT_FALSE(translator.checkMaxValues(nullptr, three.get(), "", 2));
    EXPECT_TRUE(translator.checkValueCountRange(nullptr, three.get(), "", 3, 4));
    EXPECT_FALSE(translator.checkValueCountRange(nullptr, three.get(), "", 1, 2));
}

// Out-of-range numbers have defined, saturated values.
TEST(ScriptNumbers, OutOfRangeSaturates) {
    unsigned u = 0;
    int i = 0;
    float f = 0.0f;
    // When the magnitude fits, a negative text is negated modulo 2^32, so -4294967295 gives 1.
    // Past that, as with -4294967296, the result saturates to UINT_MAX like any value that is too
    // large.
    EXPECT_TRUE(script_numbers::readUInt("99999999999999999999", u));
    EXPECT_EQ(u, UINT_MAX);
    EXPECT_TRUE(script_numbers::readUInt("-4294967296", u));
    EXPECT_EQ(u, UINT_MAX);
    EXPECT_TRUE(script_numbers::readUInt("-4294967295", u));
    EXPECT_EQ(u, 1u);
    // -2147483648 is exactly INT_MIN and is kept; anything beyond either limit clamps to that
    // limit.
    EXPECT_TRUE(script_numbers::readInt("2147483648", i));
    EXPECT_EQ(i, INT_MAX);
    EXPECT_TRUE(script_numbers::readInt("-2147483648", i));
    EXPECT_EQ(i, INT_MIN);
    EXPECT_TRUE(script_numbers::readInt("-99999999999999999999", i));
    EXPECT_EQ(i, INT_MIN);
    // A value beyond the float range becomes an infinity of its sign, and 1e-50 underflows to
    // zero; both still count as read.
    EXPECT_TRUE(script_numbers::readFloat("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(script_numbers::readFloat("-1e39", f));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(script_numbers::readFloat("1e-50", f));
    EXPECT_EQ(f, 0.0f);
}

// Within range the readers accept what the formatted reader of the C
// library accepts, in the C locale, with the same values.
TEST(ScriptNumbers, AgreeWithTheFormattedReaderInRange) {
    // The texts cover whitespace, signs, bare dots and exponents, hexadecimal floats, inf and nan
    // spellings, commas, empty text and integer limits. Each one is read as float, int and
    // unsigned, and the result is compared with sscanf's verdict and value.
    const char* texts[] = {"2.5", "10abc", " \t\v\f\r\n-3", "+4", ".5", ".", "-", "1e", "1e+", "1e-3x", "0x1p3",
                           "0x", "0xg", "0x.8", "0x.", "inf", "-infinity", "nan", "1,5", ",5", "- 1", "1.5.5",
                           "abc", "", "007", "-0", "-2147483648", "2147483647", "1e38", "$5"};
    for (const char* text : texts) {
        float expectedFloat = 0.0f;
        float gotFloat = 0.0f;
        const bool floatRead = std::sscanf(text, "%f", &expectedFloat) == 1;
        EXPECT_EQ(script_numbers::readFloat(text, gotFloat), floatRead) << text;
        // NaN never equals itself, so a NaN result is checked with isnan instead of by equality.
        if (floatRead && std::isnan(expectedFloat)) {
            EXPECT_TRUE(std::isnan(gotFloat)) << text;
        } else if (floatRead) {
            EXPECT_EQ(gotFloat, expectedFloat) << text;
        }
        int expectedInt = 0;
        int gotInt = 0;
        const bool intRead = std::sscanf(text, "%d", &expectedInt) == 1;
        EXPECT_EQ(script_numbers::readInt(text, gotInt), intRead) << text;
        // Values are compared only when sscanf read one; on failure, only the success flags must
        // agree.
        if (intRead) {
            EXPECT_EQ(gotInt, expectedInt) << text;
        }
        unsigned expectedUInt = 0;
        unsigned gotUInt = 0;
        const bool uintRead = std::sscanf(text, "%u", &expectedUInt) == 1;
        EXPECT_EQ(script_numbers::readUInt(text, gotUInt), uintRead) << text;
        if (uintRead) {
            EXPECT_EQ(gotUInt, expectedUInt) << text;
        }
    }
}

// A process locale with a decimal comma must not change what scripts mean.
TEST(ScriptNumbers, IgnoreTheProcessLocale) {
    // A locale of its own that only defines the decimal comma is made in
    // a moment; the system may have none installed.
    testing::ScratchDir dir;
    // The locale source defines the numeric category alone, with no thousands separator and no
    // grouping.
    dir.write("comma.def", "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + dir.path("comma.def") + "' -f ANSI_X3.4-1968 '" +
                                dir.path("comma") + "' >/dev/null 2>&1";
    // The result of localedef is ignored: whether the locale exists is judged by setlocale, and
    // LOCPATH points at the scratch folder only for that one call.
    std::system(command.c_str());
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    ::unsetenv("LOCPATH");
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    float f = 0.0f;
    const bool read = script_numbers::readFloat("2.5", f);
    float commaRead = 0.0f;
    const bool commaReads = script_numbers::readFloat("2,5", commaRead);
    // The C numeric locale is restored right after the two reads, before any check, so the tests
    // that follow run in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(read);
    EXPECT_EQ(f, 2.5f);
    // Under the comma locale, "2,5" reads as 2, stopping at the comma as the C locale does, so the
    // comma is not taken as a decimal point.
    EXPECT_TRUE(commaReads);
    EXPECT_EQ(commaRead, 2.0f);
}

// Through ScriptTest, the compiler and material cache start empty and are destroyed after each
// test.
class ProcessNodeTest : public test::ScriptTest {};

TEST_F(ProcessNodeTest, HandsObjectsToTheirTranslator) {
    PSAbstractNodeList* nodes =
        compileText("s.pu", "system s {\n material Glow {\n }\n material Skip {\n }\n rate 5\n}\n");
    ASSERT_NE(nodes, nullptr);
    // The first compiled node is the system object, whose children are the two materials and the
    // rate property. Skip is marked abstract before processing, and the lookups then show that
    // processNode translated Glow into the cache but not Skip.
    auto& children = static_cast<PSObjectAbstractNode*>((*nodes)[0].get())->children;
    static_cast<PSObjectAbstractNode*>(children[1].get())->abstract = true;
    T translator;
    for (auto& child : children) translator.processNode(nullptr, child.get());
    EXPECT_NE(PSMaterialCache::getInstance()->getMaterial("Glow"), nullptr);
    EXPECT_EQ(PSMaterialCache::getInstance()->getMaterial("Skip"), nullptr);
}

// The material translator keeps no cache from an earlier material file: a
// material met later inside a particle script joins the cache alive then.
TEST_F(ProcessNodeTest, MaterialsInParticleScriptsJoinTheLiveCache) {
    // The material file is loaded and its cache destroyed. The failed lookup of First shows
    // nothing from that file survives, while Later, met inside the particle script, joins the
    // cache that getInstance creates afresh.
    PSMaterialCache::getInstance()->loadMaterials(dir.write("a.material", "material First {\n}\n"));
    PSMaterialCache::destroyInstance();
    PSAbstractNodeList* nodes = compileText("s.pu", "system s {\n material Later {\n }\n}\n");
    ASSERT_NE(nodes, nullptr);
    T().processNode(nullptr, static_cast<PSObjectAbstractNode*>((*nodes)[0].get())->children[0].get());
    EXPECT_NE(PSMaterialCache::getInstance()->getMaterial("Later"), nullptr);
    EXPECT_EQ(PSMaterialCache::getInstance()->getMaterial("First"), nullptr);
}

}  // namespace
}  // namespace tessel
