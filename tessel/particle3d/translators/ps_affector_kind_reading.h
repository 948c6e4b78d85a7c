#pragma once

#include <new>
#include <string>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/translators/ps_dynamic_attribute_translator.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

// What the translators of the affector kinds share: finding the affector a
// property or block belongs to, and reading one value into one of its setters.
// Each set* helper is true when the value was read and handed over.
namespace affector_kind_reading {

// The property and the affector of its block, when the affector is of the kind.
template <class Kind>
Kind* affectorOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    property = asProperty(node);
    return property ? parentContextAs<Kind>(property) : nullptr;
}

// The nested block and the affector it sits in, when the affector is of the kind.
template <class Kind>
Kind* affectorOfBlock(PSAbstractNode* node, PSObjectAbstractNode*& block) {
    block = asObject(node);
    return block ? parentContextAs<Kind>(block) : nullptr;
}

inline bool isAnyOf(const std::string& name, PSKeyword a, PSKeyword b) {
    return psKeywordIs(name, a) || psKeywordIs(name, b);
}

inline bool readWord(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, std::string& out) {
    return readString(t, c, p, out);
}

// A fixed attribute holding the value, or null when none could be made; the
// caller owns it.
inline PSDynamicAttribute* fixedAttribute(float value) {
    auto* attribute = new (std::nothrow) PSDynamicAttributeFixed();
    if (attribute) attribute->setValue(value);
    return attribute;
}

template <class Kind>
bool setFloat(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Kind* affector,
              void (Kind::*setter)(float)) {
    float value = 0.0f;
    if (!readFloat(t, c, p, value)) return false;
    (affector->*setter)(value);
    return true;
}

template <class Kind>
bool setBool(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Kind* affector,
             void (Kind::*setter)(bool)) {
    bool value = false;
    if (!readBool(t, c, p, value)) return false;
    (affector->*setter)(value);
    return true;
}

template <class Kind>
bool setVector3(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Kind* affector,
                void (Kind::*setter)(const Vec3&)) {
    Vec3 value;
    if (!readVector3(t, c, p, value)) return false;
    (affector->*setter)(value);
    return true;
}

// One float, handed over as a fixed attribute (made only once it was read).
template <class Kind>
bool setFixed(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Kind* affector,
              void (Kind::*setter)(PSDynamicAttribute*)) {
    float value = 0.0f;
    if (!readFloat(t, c, p, value)) return false;
    PSDynamicAttribute* attribute = fixedAttribute(value);
    if (!attribute) return false;
    (affector->*setter)(attribute);
    return true;
}

// A dynamic-attribute block handed to the setter; a block of no known
// attribute kind leaves the affector as it was.
template <class Kind>
bool setFromBlock(PSScriptCompiler* c, PSObjectAbstractNode* block, Kind* affector,
                  void (Kind::*setter)(PSDynamicAttribute*)) {
    if (PSDynamicAttribute* attribute = PSDynamicAttributeTranslator::translateBlock(c, block))
        (affector->*setter)(attribute);
    return true;
}

}  // namespace affector_kind_reading
}  // namespace tessel
