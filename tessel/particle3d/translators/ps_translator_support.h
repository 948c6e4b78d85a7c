#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"
#include "tessel/particle3d/script/script_keywords.h"
#include "tessel/particle3d/script/script_nodes.h"
#include "tessel/particle3d/translators/script_translator.h"

namespace tessel {

// Helpers the particle object translators share.
//
// Object translators leave the object they built in the node's context as a
// Ref*, and read it back with a checked cast: a cached tree is translated
// again for every system, and a block may sit where a translator of another
// kind filled its parent, so the kind is never taken on trust.
inline void setNodeContext(PSAbstractNode* node, Ref* object) { node->context = object; }

template <class T>
T* nodeContextAs(const PSAbstractNode* node) {
    if (!node || !node->context) return nullptr;
    return dynamic_cast<T*>(static_cast<Ref*>(node->context));
}

template <class T>
T* parentContextAs(const PSAbstractNode* node) {
    return node ? nodeContextAs<T>(node->parent) : nullptr;
}

inline PSObjectAbstractNode* asObject(PSAbstractNode* node) {
    return node && node->type == PSAbstractNodeType::Object ? static_cast<PSObjectAbstractNode*>(node) : nullptr;
}

inline PSPropertyAbstractNode* asProperty(PSAbstractNode* node) {
    return node && node->type == PSAbstractNodeType::Property ? static_cast<PSPropertyAbstractNode*>(node)
                                                                : nullptr;
}

// Clears the contexts a previous translation of the same cached tree left,
// so that no block finds an object of a system that is gone.
void clearNodeContexts(const PSAbstractNodeList& nodes);

// Validated single-value reads of a property: true when the setter may run.
using PSType = PSScriptTranslator::PropertyType;

inline bool readFloat(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, float& out) {
    return t.passValidateProperty(c, p, p->name, PSType::Float) && PSScriptTranslator::getFloat(p->values.front().get(), out);
}

inline bool readBool(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, bool& out) {
    return t.passValidateProperty(c, p, p->name, PSType::Bool) && PSScriptTranslator::getBoolean(p->values.front().get(), out);
}

inline bool readUInt(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, unsigned& out) {
    return t.passValidateProperty(c, p, p->name, PSType::UInt) && PSScriptTranslator::getUInt(p->values.front().get(), out);
}

inline bool readString(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, std::string& out) {
    return t.passValidateProperty(c, p, p->name, PSType::String) &&
           PSScriptTranslator::getString(p->values.front().get(), out);
}

inline bool readVector3(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Vec3& out) {
    Vec3 read;
    if (!t.passValidateProperty(c, p, p->name, PSType::Vector3) ||
        !PSScriptTranslator::getVector3(p->values.begin(), p->values.end(), read))
        return false;
    out = read;
    return true;
}

inline bool readQuaternion(const PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                           Quaternion& out) {
    Quaternion read;
    if (!t.passValidateProperty(c, p, p->name, PSType::Quaternion) ||
        !PSScriptTranslator::getQuaternion(p->values.begin(), p->values.end(), read))
        return false;
    out = read;
    return true;
}

// The comparison-operator words of observers: less_than 0, greater_than 2,
// equals 1; -1 for any other word.
inline int comparisonOperator(const std::string& word) {
    if (psKeywordIs(word, PSKW_less_than)) return 0;
    if (psKeywordIs(word, PSKW_greater_than)) return 2;
    if (psKeywordIs(word, PSKW_equals)) return 1;
    return -1;
}

// The particle-type words of "emits" and "observe_particle_type"; -1 for
// any other word.
inline int particleTypeWord(const std::string& word) {
    if (psKeywordIs(word, PSKW_visual_particle)) return 0;
    if (psKeywordIs(word, PSKW_technique_particle)) return 1;
    if (psKeywordIs(word, PSKW_emitter_particle)) return 2;
    if (psKeywordIs(word, PSKW_affector_particle)) return 3;
    if (psKeywordIs(word, PSKW_system_particle)) return 4;
    return -1;
}

}  // namespace tessel
