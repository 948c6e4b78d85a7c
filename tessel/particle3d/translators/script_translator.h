#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessel/math/quaternion.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/math/vec4.h"
#include "tessel/particle3d/script/script_nodes.h"

namespace tessel {

class PSScriptCompiler;

// Base of the script translators: each reads one object node and builds or
// configures a runtime object from it. The base keeps no data; it gives the
// typed value getters, the check every property passes before it is read,
// and processNode, which hands a child object to its translator.
class PSScriptTranslator {
public:
    // Value-type codes of passValidateProperty; codes from 10 up accept anything.
    enum class PropertyType : uint32_t {
        Float = 0,        // one atom that reads as a float
        Bool = 1,         // one atom, any text
        UInt = 2,         // one atom that reads as an unsigned integer
        Int = 3,          // one atom that reads as a signed integer
        String = 4,       // one value of any kind
        Vector2 = 5,      // two float atoms
        Vector3 = 6,      // three float atoms
        Vector4 = 7,      // four float atoms
        ThreeOrFour = 8,  // three or four values of any kind
        Quaternion = 9,   // four float atoms, w first
    };

    PSScriptTranslator() = default;
    virtual ~PSScriptTranslator() = default;
    PSScriptTranslator(const PSScriptTranslator&) = delete;
    PSScriptTranslator& operator=(const PSScriptTranslator&) = delete;

    virtual void translate(PSScriptCompiler* compiler, PSAbstractNode* node);
    // Type-specific properties and child objects; false means not handled.
    virtual bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node);
    virtual bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node);
    virtual bool isSystemTranslator() const;

    // Getters of one value node. A node that is not an atom fails and leaves
    // the output as it was. Numbers are read as a leading number prefix.
    static bool getFloat(const PSAbstractNode* node, float& result);
    static bool getInt(const PSAbstractNode* node, int& result);
    static bool getUInt(const PSAbstractNode* node, unsigned& result);
    // Any atom; true only for exactly "true".
    static bool getBoolean(const PSAbstractNode* node, bool& result);
    static bool getString(const PSAbstractNode* node, std::string& result);

    // Read at most `count` floats from the values in order into the
    // components. The first value that is no float ends the call with false
    // (components stored before it stay); with the usual count a shorter list
    // fails and a longer one reads its first values. getQuaternion reads w
    // first, then x, y, z.
    using ValueIterator = PSAbstractNodeList::const_iterator;
    static bool getVector2(ValueIterator first, ValueIterator end, Vec2& result, int count = 2);
    static bool getVector3(ValueIterator first, ValueIterator end, Vec3& result, int count = 3);
    static bool getVector4(ValueIterator first, ValueIterator end, Vec4& result, int count = 4);
    static bool getQuaternion(ValueIterator first, ValueIterator end, Quaternion& result, int count = 4);

    // Whether the property's values fit the type code; the keyword plays no
    // part. Translators check every property this way before reading it.
    bool passValidateProperty(PSScriptCompiler* compiler, PSAbstractNode* node, std::string_view keyword,
                              PropertyType type) const;
    // Value counts of list properties (the values themselves are not read).
    bool checkHasValues(PSScriptCompiler* compiler, PSAbstractNode* node, std::string_view keyword) const;
    bool checkMaxValues(PSScriptCompiler* compiler, PSAbstractNode* node, std::string_view keyword,
                        std::size_t max) const;
    bool checkValueCountRange(PSScriptCompiler* compiler, PSAbstractNode* node, std::string_view keyword,
                              std::size_t min, std::size_t max) const;

    // Translates a child object (not marked abstract) with the translator the
    // translate manager names for it; anything else is ignored.
    void processNode(PSScriptCompiler* compiler, PSAbstractNode* node);

    // Hooks for an unknown property and for a child that is neither object
    // nor property. Bad input is skipped silently, so they do nothing.
    void reportUnknownProperty(PSScriptCompiler* compiler, PSAbstractNode* node);
    void reportUnexpectedNode(PSScriptCompiler* compiler, PSAbstractNode* node);
};

}  // namespace tessel
