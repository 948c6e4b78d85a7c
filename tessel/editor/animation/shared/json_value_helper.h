#pragma once

#include <rapidjson/document.h>

namespace studio {

// Reads members of the older JSON files with the caller's defaults: a
// missing member, a member holding null and a null container all give the
// default; keys are compared byte for byte, the first match wins.
class JsonValueHelper {
public:
    static JsonValueHelper* getInstance();

    int getIntValue(const rapidjson::Value& container, const char* key, int defaultValue = 0) const;
    float getFloatValue(const rapidjson::Value& container, const char* key, float defaultValue = 0.0f) const;
    // True only for the literal true.
    bool getBoolValue(const rapidjson::Value& container, const char* key, bool defaultValue = false) const;
    const char* getStringValue(const rapidjson::Value& container, const char* key,
                               const char* defaultValue = nullptr) const;
    int getArrayCount(const rapidjson::Value& container, const char* key, int defaultValue = 0) const;
    float getFloatValueFromArray(const rapidjson::Value& container, const char* key, int index,
                                 float defaultValue = 0.0f) const;
    const char* getStringValueFromArray(const rapidjson::Value& container, const char* key, int index,
                                        const char* defaultValue = nullptr) const;
    // The member, or a shared null value when it is missing.
    const rapidjson::Value& getObjectValue(const rapidjson::Value& container, const char* key) const;
    // Element `index` of the member array; a shared null value when the member
    // is not an array or the index is outside it.
    const rapidjson::Value& getArrayElement(const rapidjson::Value& container, const char* key, int index) const;
    const rapidjson::Value& getArrayElementObject(const rapidjson::Value& container, const char* key,
                                                  int index) const {
        return getArrayElement(container, key, index);
    }
    const rapidjson::Value& getElementAt(const rapidjson::Value& array, int index) const;
    bool isValidValue(const rapidjson::Value& value) const { return !value.IsNull(); }
    bool hasMember(const rapidjson::Value& value, const char* key) const;
    bool isValidArrayIndex(const rapidjson::Value& value, int index) const;

    // The member that counts: null when missing, null-valued or the container
    // is no object.
    static const rapidjson::Value* member(const rapidjson::Value& container, const char* key);
};

}  // namespace studio
