#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/script_keywords.h"
#include "tessel/particle3d/script_nodes.h"
#include "tessel/particle3d/script_translator.h"

namespace tessel {

// What the collider and force translators share: the property node and the
// affector of its block, and validated reads of one property.
namespace affector_kind_reading {

using Type = PSScriptTranslator::PropertyType;

// The property and the affector of its block, when the affector is of the
// kind; the block's context holds a Ref* and is never taken on trust.
template <class Kind>
Kind* affectorOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    property = node && node->type == PSAbstractNodeType::Property ? static_cast<PSPropertyAbstractNode*>(node) : nullptr;
    if (!property || !property->parent || !property->parent->context) return nullptr;
    return dynamic_cast<Kind*>(static_cast<Ref*>(property->parent->context));
}

inline bool isAnyOf(const std::string& name, PSKeyword a, PSKeyword b) {
    return psKeywordIs(name, a) || psKeywordIs(name, b);
}

inline bool readFloat(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, float& out) {
    return t.passValidateProperty(c, p, p->name, Type::Float) && PSScriptTranslator::getFloat(p->values.front().get(), out);
}

inline bool readBool(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, bool& out) {
    return t.passValidateProperty(c, p, p->name, Type::Bool) && PSScriptTranslator::getBoolean(p->values.front().get(), out);
}

inline bool readUInt(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, unsigned& out) {
    return t.passValidateProperty(c, p, p->name, Type::UInt) && PSScriptTranslator::getUInt(p->values.front().get(), out);
}

inline bool readWord(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, std::string& out) {
    return t.passValidateProperty(c, p, p->name, Type::String) &&
           PSScriptTranslator::getString(p->values.front().get(), out);
}

inline bool readVector3(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Vec3& out) {
    Vec3 read;
    if (!t.passValidateProperty(c, p, p->name, Type::Vector3) ||
        !PSScriptTranslator::getVector3(p->values.begin(), p->values.end(), read)) {
        return false;
    }
    out = read;
    return true;
}

}  // namespace affector_kind_reading
}  // namespace tessel
