#include "tessel/core/value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tessel/core/log.h"
#include "tessel/core/string_utils.h"

namespace tessel {

namespace {

// Truncates toward zero; NaN gives 0 and values outside the 32-bit range
// saturate instead of being undefined.
int truncateToInt(double d) {
    // Example: 3e9 gives INT_MAX, -2.7 gives -2 and NaN gives 0. The comparisons run in double,
    // where both 32-bit limits are exact.
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(d);
}

// The C library's atoi, except that a number beyond the 32-bit range
// saturates rather than being undefined.
int parseInt(const std::string& text) {
    // strtoll reads leading digits and stops at the first other character, so "12abc" gives 12 and
    // "abc" gives 0. The long long result is then clamped.
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n < INT_MIN) return INT_MIN;
    if (n > INT_MAX) return INT_MAX;
    return static_cast<int>(n);
}

std::string printFixed(double d, int digits) {
    // Large magnitudes print all their integer digits, so size the buffer first.
    const int length = std::snprintf(nullptr, 0, "%.*f", digits, d);
    if (length <= 0) return std::string();
    // The extra byte holds the terminator snprintf writes, and resize then drops it. Example: 1e20
    // with 16 digits needs 21 integer digits, the point and 16 decimals.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%.*f", digits, d);
    text.resize(static_cast<size_t>(length));
    return text;
}

// An empty value simply holds no container; any other kind is a caller's
// mistake worth a log line.
template <typename Container>
Container& wrongKind(Value::Type type, const char* what) {
    if (type != Value::Type::NONE) tessel::log("Value: %s asked of a value of kind %d", what, static_cast<int>(type));
    static Container standIn;
    standIn.clear();
    return standIn;
}

}  // namespace

Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const IntValueMap& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new IntValueMap(v); }
Value::Value(IntValueMap&& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new IntValueMap(std::move(v)); }

// Delegation starts from the member defaults, NONE with a zeroed field, so the assignment's clear
// has nothing to free.
Value::Value(const Value& other) { *this = other; }
Value::Value(Value&& other) noexcept { *this = std::move(other); }
Value::~Value() { clear(); }

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // Copy into a fresh value first: `other` may live inside the container
    // this value is about to drop.
    Value copy;
    // On the fresh NONE copy, reset allocates an empty string or container of the source's kind,
    // which the switch then fills.
    copy.reset(other._type);
    switch (other._type) {
        case Type::STRING: *copy._field.strVal = *other._field.strVal; break;
        case Type::VECTOR: *copy._field.vectorVal = *other._field.vectorVal; break;
        case Type::MAP: *copy._field.mapVal = *other._field.mapVal; break;
        case Type::INT_KEY_MAP: *copy._field.intKeyMapVal = *other._field.intKeyMapVal; break;
        case Type::NONE: break;
        default: copy._field = other._field; break;  // scalars are inline
    }
    // The move assignment frees this value's old payload only after the copy is complete.
    return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source before clearing: it may live inside this value's
    // container, which the clear destroys.
    const Field field = other._field;
    const Type type = other._type;
    // Zeroing the source and setting it to NONE hands the pointer over, so the source's later
    // clear or destructor frees nothing.
    other.clearField();
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

void Value::clear() {
    switch (_type) {
        case Type::STRING: delete _field.strVal; break;
        case Type::VECTOR: delete _field.vectorVal; break;
        case Type::MAP: delete _field.mapVal; break;
        case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
        default: break;
    }
    // Zeroing after the delete leaves no dangling pointer in the union.
    clearField();
    _type = Type::NONE;
}

// `Field{}` zeroes only the union's first member (a byte), so the wider
// members would keep stale bytes; clear every byte instead.
void Value::clearField() { std::memset(&_field, 0, sizeof _field); }

void Value::reset(Type type) {
    // An unchanged kind keeps its contents: reset(STRING) on "abc" still holds "abc".
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING: _field.strVal = new std::string(); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
        case Type::MAP: _field.mapVal = new ValueMap(); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal = new IntValueMap(); break;
        default: break;
    }
    _type = type;
}

int Value::asInt() const {
    switch (_type) {
        // byteVal is unsigned, so a byte of 200 reads as 200, not -56.
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        case Type::FLOAT: return truncateToInt(_field.floatVal);
        case Type::DOUBLE: return truncateToInt(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return parseInt(*_field.strVal);
        default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE: return static_cast<float>(_field.byteVal);
        case Type::INTEGER: return static_cast<float>(_field.intVal);
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING: return static_cast<float>(utils::atof(_field.strVal->c_str()));
        default: return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return static_cast<double>(_field.byteVal);
        case Type::INTEGER: return static_cast<double>(_field.intVal);
        case Type::FLOAT: return static_cast<double>(_field.floatVal);
        case Type::DOUBLE: return _field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING: return utils::atof(_field.strVal->c_str());
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal != 0;
        case Type::INTEGER: return _field.intVal != 0;
        case Type::FLOAT: return _field.floatVal != 0.0f;  // NaN is true
        case Type::DOUBLE: return _field.doubleVal != 0.0;
        case Type::BOOLEAN: return _field.boolVal;
        // Only exact matches are false, so "", "False" and "0.0" are all true.
        case Type::STRING: return *_field.strVal != "0" && *_field.strVal != "false";
        default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::STRING: return *_field.strVal;
        // A byte becomes a one-character string, not its number: 65 gives "A".
        case Type::BYTE: return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER: return std::to_string(_field.intVal);
        // Fixed notation with 7 decimals, so 1.5f gives "1.5000000"; DOUBLE uses 16.
        case Type::FLOAT: return printFixed(_field.floatVal, 7);
        case Type::DOUBLE: return printFixed(_field.doubleVal, 16);
        case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
        default: return std::string();
    }
}

ValueVector& Value::asValueVector() {
    return _type == Type::VECTOR ? *_field.vectorVal : wrongKind<ValueVector>(_type, "vector");
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : wrongKind<ValueVector>(_type, "vector");
}

ValueMap& Value::asValueMap() { return _type == Type::MAP ? *_field.mapVal : wrongKind<ValueMap>(_type, "map"); }

const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : wrongKind<ValueMap>(_type, "map"); }

IntValueMap& Value::asIntKeyMap() {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : wrongKind<IntValueMap>(_type, "integer-keyed map");
}

const IntValueMap& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : wrongKind<IntValueMap>(_type, "integer-keyed map");
}

// Example: a map holding "a": 1 renders as a newline, then "{", a tab followed by "a: 1", and "}",
// each on its own line.
std::string Value::getDescription() const { return "\n" + visit(*this, 0); }

// Depths of zero or less give no indentation.
std::string Value::getTabs(int depth) { return depth > 0 ? std::string(static_cast<size_t>(depth), '\t') : ""; }

std::string Value::visit(const Value& v, int depth) {
    std::string out;
    auto dumpEntries = [&](const char* open, const char* close, const auto& entries, auto keyText) {
        // A nested container starts on a fresh line after its "key: " prefix, so its bracket gets
        // its own indentation.
        if (depth >= 1) out += "\n";
        out += getTabs(depth) + open + "\n";
        for (const auto& entry : entries) {
            out += getTabs(depth + 1) + keyText(entry) + ": " + visit(entry.second, depth + 1);
        }
        out += getTabs(depth) + close + "\n";
    };
    switch (v._type) {
        case Type::VECTOR: {
            if (depth >= 1) out += "\n";
            out += getTabs(depth) + "[\n";
            int i = 0;
            // Vector elements are keyed by their index, counted from 0.
            for (const Value& element : *v._field.vectorVal) {
                out += getTabs(depth + 1) + std::to_string(i++) + ": " + visit(element, depth + 1);
            }
            out += getTabs(depth) + "]\n";
            break;
        }
        case Type::MAP:
            // Entries follow the unordered map's iteration order, so the order of keys in the dump
            // is unspecified.
            dumpEntries("{", "}", *v._field.mapVal, [](const auto& entry) { return entry.first; });
            break;
        case Type::INT_KEY_MAP:
            dumpEntries("{", "}", *v._field.intKeyMapVal, [](const auto& entry) { return std::to_string(entry.first); });
            break;
        default:
            // Scalars and strings print through asString, and NONE prints as an empty line.
            out += v.asString() + "\n";
            break;
    }
    return out;
}

}  // namespace tessel
