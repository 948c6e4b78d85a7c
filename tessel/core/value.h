#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using IntValueMap = std::unordered_map<int, Value>;

// A tagged variant that owns its payload. Strings and containers live on the
// heap, one object per value, copied deeply and handed over on moves.
class Value {
public:
    enum class Type : int32_t {
        NONE = 0,
        BYTE,
        INTEGER,
        FLOAT,
        DOUBLE,
        BOOLEAN,
        STRING,
        VECTOR,
        MAP,
        INT_KEY_MAP,
    };

    Value() = default;
    Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v);  // null gives an empty string
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    Value(const IntValueMap& v);
    Value(IntValueMap&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // Safe when `other` lives inside this value's own container.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // Destroys any owned string or container and leaves NONE.
    void clear();
    // Switches to `type`, with an empty string or container for those kinds;
    // nothing changes when the kind is already `type`.
    void reset(Type type);

    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // Only the texts "0" and "false" are false strings.
    bool asBool() const;
    std::string asString() const;

    // Meant for values of the matching kind. On another kind they hand out an
    // empty stand-in (emptied again on every such call) instead of touching
    // the wrong payload, and log unless the value is NONE.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    IntValueMap& asIntKeyMap();
    const IntValueMap& asIntKeyMap() const;

    // A newline, then an indented dump of the value and its contents.
    std::string getDescription() const;

private:
    union Field {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        IntValueMap* intKeyMapVal;
    };

    void clearField();
    static std::string visit(const Value& v, int depth);
    static std::string getTabs(int depth);

    Field _field{};
    Type _type = Type::NONE;
};

}  // namespace tessel
