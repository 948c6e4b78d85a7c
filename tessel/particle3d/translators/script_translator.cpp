/*
 * Implements the helpers shared by the script translators. The single-value getters turn atom
 * nodes into numbers, booleans and strings, and fail without touching the output when the node is
 * not an atom. The vector readers parse values in order, so components written before a bad value
 * stay written. The property checks test value counts and kinds before a translator reads
 * anything, and processNode hands a child object to the translator the translate manager picks.
 * None of the helpers reports errors; each answers only true or false.
 */
#include "tessel/particle3d/translators/script_translator.h"

#include "tessel/particle3d/script/script_numbers.h"
#include "tessel/particle3d/translators/translate_manager.h"

namespace tessel {

namespace {

// Null, or a node of any other kind, yields null, which each getter below turns into a false
// return.
const std::string* atomText(const PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Atom) return nullptr;
    return &static_cast<const PSAtomAbstractNode*>(node)->value;
}

// The same pattern for properties; the pointer lets the checks count values without copying the
// list.
const PSAbstractNodeList* propertyValues(const PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Property) return nullptr;
    return &static_cast<const PSPropertyAbstractNode*>(node)->values;
}

// Reads up to `count` floats into the components in order; true when the
// number read equals count or exceeds components - 1.
bool readFloats(PSScriptTranslator::ValueIterator first, PSScriptTranslator::ValueIterator end, float* const* out,
                int components, int count) {
    // read counts every parsed value, including those past the last component, which are checked
    // as floats but stored nowhere. Example: a Vector3 read with count 5 over four values reads
    // all four, stores three, and read ends at 4.
    int read = 0;
    for (; first != end && read < count; ++first) {
        float value = 0.0f;
        if (!PSScriptTranslator::getFloat(first->get(), value)) return false;
        if (read < components) *out[read] = value;
        ++read;
    }
    // Example with three components and count 3: two values give read 2, and neither 2 == 3 nor 2
    // > 2 holds, so false. Five values stop the loop at 3, so true. A count of 0 reads nothing and
    // returns true.
    return read == count || read > components - 1;
}

}  // namespace

void PSScriptTranslator::translate(PSScriptCompiler*, PSAbstractNode*) {}
bool PSScriptTranslator::translateChildProperty(PSScriptCompiler*, PSAbstractNode*) { return false; }
bool PSScriptTranslator::translateChildObject(PSScriptCompiler*, PSAbstractNode*) { return false; }
bool PSScriptTranslator::isSystemTranslator() const { return false; }

bool PSScriptTranslator::getFloat(const PSAbstractNode* node, float& result) {
    const std::string* text = atomText(node);
    return text && script_numbers::readFloat(*text, result);
}

bool PSScriptTranslator::getInt(const PSAbstractNode* node, int& result) {
    const std::string* text = atomText(node);
    return text && script_numbers::readInt(*text, result);
}

bool PSScriptTranslator::getUInt(const PSAbstractNode* node, unsigned& result) {
    const std::string* text = atomText(node);
    return text && script_numbers::readUInt(*text, result);
}

bool PSScriptTranslator::getBoolean(const PSAbstractNode* node, bool& result) {
    const std::string* text = atomText(node);
    if (!text) return false;
    result = *text == "true";
    return true;
}

bool PSScriptTranslator::getString(const PSAbstractNode* node, std::string& result) {
    const std::string* text = atomText(node);
    if (!text) return false;
    result = *text;
    return true;
}

bool PSScriptTranslator::getVector2(ValueIterator first, ValueIterator end, Vec2& result, int count) {
    float* const out[] = {&result.x, &result.y};
    return readFloats(first, end, out, 2, count);
}

bool PSScriptTranslator::getVector3(ValueIterator first, ValueIterator end, Vec3& result, int count) {
    float* const out[] = {&result.x, &result.y, &result.z};
    return readFloats(first, end, out, 3, count);
}

bool PSScriptTranslator::getVector4(ValueIterator first, ValueIterator end, Vec4& result, int count) {
    float* const out[] = {&result.x, &result.y, &result.z, &result.w};
    return readFloats(first, end, out, 4, count);
}

bool PSScriptTranslator::getQuaternion(ValueIterator first, ValueIterator end, Quaternion& result,
                                       int count) {
    float* const out[] = {&result.w, &result.x, &result.y, &result.z};
    return readFloats(first, end, out, 4, count);
}

bool PSScriptTranslator::passValidateProperty(PSScriptCompiler*, PSAbstractNode* node, std::string_view,
                                              PropertyType type) const {
    const PSAbstractNodeList* values = propertyValues(node);
    // An empty list, or a node that is no property, fails before the switch, so even the
    // accept-anything codes need at least one value.
    if (!values || values->empty()) return false;
    const std::size_t n = values->size();
    // The first value matters only to the single-value codes; the vector codes walk the whole list
    // instead.
    const PSAbstractNode* single = values->front().get();
    switch (type) {
        case PropertyType::Float: {
            float scratch = 0.0f;
            return n == 1 && getFloat(single, scratch);
        }
        case PropertyType::UInt: {
            unsigned scratch = 0;
            return n == 1 && getUInt(single, scratch);
        }
        case PropertyType::Int: {
            int scratch = 0;
            return n == 1 && getInt(single, scratch);
        }
        case PropertyType::Bool:
            // Any atom passes, whatever its text, because getBoolean itself accepts every atom.
            return n == 1 && single->type == PSAbstractNodeType::Atom;
        case PropertyType::String:
            // A single value of any node kind passes here, while getString later accepts only an
            // atom.
            return n == 1;
        case PropertyType::Vector2: {
            Vec2 scratch;
            // The size cap together with a count equal to the component count makes this need
            // exactly two float values. One value fails in readFloats, and three fail the cap. The
            // scratch result is thrown away; only the parsing matters.
            return n <= 2 && getVector2(values->begin(), values->end(), scratch, 2);
        }
        case PropertyType::Vector3: {
            Vec3 scratch;
            return n <= 3 && getVector3(values->begin(), values->end(), scratch, 3);
        }
        case PropertyType::Vector4: {
            Vec4 scratch;
            return n <= 4 && getVector4(values->begin(), values->end(), scratch, 4);
        }
        case PropertyType::Quaternion: {
            Quaternion scratch;
            return n <= 4 && getQuaternion(values->begin(), values->end(), scratch, 4);
        }
        case PropertyType::ThreeOrFour:
            return n == 3 || n == 4;
        default:
            // Reached only by codes outside the named values, which therefore accept any non-empty
            // list.
            return true;
    }
}

bool PSScriptTranslator::checkHasValues(PSScriptCompiler*, PSAbstractNode* node, std::string_view) const {
    const PSAbstractNodeList* values = propertyValues(node);
    return values && !values->empty();
}

bool PSScriptTranslator::checkMaxValues(PSScriptCompiler*, PSAbstractNode* node, std::string_view,
                                        std::size_t max) const {
    const PSAbstractNodeList* values = propertyValues(node);
    return values && values->size() <= max;
}

bool PSScriptTranslator::checkValueCountRange(PSScriptCompiler*, PSAbstractNode* node, std::string_view,
                                              std::size_t min, std::size_t max) const {
    const PSAbstractNodeList* values = propertyValues(node);
    return values && values->size() >= min && values->size() <= max;
}

void PSScriptTranslator::processNode(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Object) return;
    // An object marked abstract is skipped together with its children, so nothing is built from it
    // here.
    if (static_cast<PSObjectAbstractNode*>(node)->abstract) return;
    // Objects the manager does not classify get a null translator and are dropped without notice.
    if (PSScriptTranslator* translator = PSTranslateManager::getInstance()->getTranslator(node))
        translator->translate(compiler, node);
}

void PSScriptTranslator::reportUnknownProperty(PSScriptCompiler*, PSAbstractNode*) {}
void PSScriptTranslator::reportUnexpectedNode(PSScriptCompiler*, PSAbstractNode*) {}

}  // namespace tessel
