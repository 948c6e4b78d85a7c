#pragma once

#include <string>

#include "tessel/particle3d/ps_translator_support.h"

namespace tessel {

// What the collider and force translators share: the property node and the
// affector of its block.
namespace affector_kind_reading {

// The property and the affector of its block, when the affector is of the kind.
template <class Kind>
Kind* affectorOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    property = asProperty(node);
    return property ? parentContextAs<Kind>(property) : nullptr;
}

inline bool isAnyOf(const std::string& name, PSKeyword a, PSKeyword b) {
    return psKeywordIs(name, a) || psKeywordIs(name, b);
}

inline bool readWord(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, std::string& out) {
    return readString(t, c, p, out);
}

}  // namespace affector_kind_reading
}  // namespace tessel
