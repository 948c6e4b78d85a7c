/*
 * Reads typed members out of rapidjson values with a caller default, through one process-wide
 * instance. Every lookup goes through member, which walks the object's members in order and
 * compares each name by length and bytes, so the first matching name wins and a member holding
 * null counts as missing. The array getters chain getArrayElement to getElementAt, which returns
 * the shared null value s_null for anything out of range, and the typed readers then turn that
 * null into the default.
 */
#include "tessel/editor/animation/shared/json_value_helper.h"

#include <cstring>

namespace studio {

namespace {
// Returned by reference for every miss; it lives for the whole run, so callers may keep the
// reference, and because it is null isValidValue reports false for it.
const rapidjson::Value s_null;
}

// A function-local static, built on the first call; every later call returns the same address.
JsonValueHelper* JsonValueHelper::getInstance() {
    static JsonValueHelper instance;
    return &instance;
}

const rapidjson::Value* JsonValueHelper::member(const rapidjson::Value& container, const char* key) {
    if (!container.IsObject() || !key) return nullptr;
    // Names are compared by stored length plus memcmp rather than as C strings, so a member name
    // with an embedded zero byte, such as "a\0b" of length 3, never matches the key "a" of length
    // 1.
    const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(std::strlen(key));
    for (auto it = container.MemberBegin(); it != container.MemberEnd(); ++it) {
        const rapidjson::Value& name = it->name;
        if (name.GetStringLength() == length && std::memcmp(name.GetString(), key, length) == 0) {
            // A null-valued first match ends the search: a later member with the same name is
            // never consulted.
            return it->value.IsNull() ? nullptr : &it->value;
        }
    }
    return nullptr;
}

int JsonValueHelper::getIntValue(const rapidjson::Value& container, const char* key, int defaultValue) const {
    const rapidjson::Value* v = member(container, key);
    if (!v) return defaultValue;
    if (v->IsInt()) return v->GetInt();
    // Doubles and integers outside int are truncated toward zero when strictly inside the int
    // range, so 2.9 gives 2 and -2.9 gives -2, while 3e9 returns the default.
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int>(d) : defaultValue;
    }
    return defaultValue;
}

float JsonValueHelper::getFloatValue(const rapidjson::Value& container, const char* key, float defaultValue) const {
    const rapidjson::Value* v = member(container, key);
    if (!v || !v->IsNumber()) return defaultValue;
    return static_cast<float>(v->GetDouble());
}

bool JsonValueHelper::getBoolValue(const rapidjson::Value& container, const char* key, bool defaultValue) const {
    const rapidjson::Value* v = member(container, key);
    if (!v) return defaultValue;
    // Any present non-null member that is not the literal true, such as 1 or "true", yields false
    // rather than the default.
    return v->IsTrue();
}

const char* JsonValueHelper::getStringValue(const rapidjson::Value& container, const char* key,
                                            const char* defaultValue) const {
    const rapidjson::Value* v = member(container, key);
    if (!v || !v->IsString()) return defaultValue;
    // The pointer refers into the container's storage and stays valid only while that value is
    // unchanged.
    return v->GetString();
}

int JsonValueHelper::getArrayCount(const rapidjson::Value& container, const char* key, int defaultValue) const {
    const rapidjson::Value* v = member(container, key);
    if (!v || !v->IsArray()) return defaultValue;
    // An empty array gives 0, not the default; only a missing or non-array member gives the
    // default.
    return static_cast<int>(v->Size());
}

float JsonValueHelper::getFloatValueFromArray(const rapidjson::Value& container, const char* key, int index,
                                              float defaultValue) const {
    const rapidjson::Value& e = getArrayElement(container, key, index);
    // A missing member, a bad index and a non-number element all come back as s_null, which fails
    // IsNumber, so each case ends in the default.
    return e.IsNumber() ? static_cast<float>(e.GetDouble()) : defaultValue;
}

const char* JsonValueHelper::getStringValueFromArray(const rapidjson::Value& container, const char* key, int index,
                                                     const char* defaultValue) const {
    const rapidjson::Value& e = getArrayElement(container, key, index);
    return e.IsString() ? e.GetString() : defaultValue;
}

const rapidjson::Value& JsonValueHelper::getObjectValue(const rapidjson::Value& container, const char* key) const {
    const rapidjson::Value* v = member(container, key);
    return v ? *v : s_null;
}

const rapidjson::Value& JsonValueHelper::getArrayElement(const rapidjson::Value& container, const char* key,
                                                         int index) const {
    const rapidjson::Value* v = member(container, key);
    return v ? getElementAt(*v, index) : s_null;
}

const rapidjson::Value& JsonValueHelper::getElementAt(const rapidjson::Value& array, int index) const {
    // The bounds check covers negative indexes and non-array values before the unsigned subscript,
    // which rapidjson would otherwise assert on.
    return isValidArrayIndex(array, index) ? array[static_cast<rapidjson::SizeType>(index)] : s_null;
}

// Unlike member, a member holding null still counts as present here, so hasMember can be true
// where getObjectValue returns the shared null.
bool JsonValueHelper::hasMember(const rapidjson::Value& value, const char* key) const {
    if (!value.IsObject() || !key) return false;
    const size_t length = std::strlen(key);
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), key, length) == 0) return true;
    }
    return false;
}

bool JsonValueHelper::isValidArrayIndex(const rapidjson::Value& value, int index) const {
    // The sign test runs before the unsigned cast, so -1 is rejected instead of wrapping to a huge
    // index.
    return value.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < value.Size();
}

}  // namespace studio
