/*
 * Builds a dynamic attribute from a block and stores the result in the block's context. The
 * block's name picks the subclass, and each property child is then applied by the reader that
 * matches that subclass. Nested object children go to general processNode dispatch. translateBlock
 * wraps this for holders: it returns the attribute and clears the context, so the node does not
 * keep it.
 */
#include "tessel/particle3d/translators/ps_dynamic_attribute_translator.h"

#include <new>

#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

// Any name that is none of the four known kinds falls back to a fixed attribute, so an
// unrecognised kind is not an error. The linear and spline kinds share one class and differ only
// in the interpolation type set here. With nothrow, a failed allocation yields null, which
// translate stops on.
PSDynamicAttribute* newAttributeNamed(const std::string& name) {
    if (psKeywordIs(name, PSKW_dyn_random)) return new (std::nothrow) PSDynamicAttributeRandom();
    if (psKeywordIs(name, PSKW_dyn_curved_linear)) return new (std::nothrow) PSDynamicAttributeCurved();
    if (psKeywordIs(name, PSKW_dyn_curved_spline)) {
        auto* curved = new (std::nothrow) PSDynamicAttributeCurved();
        if (curved) curved->setInterpolationType(PSDynamicAttributeCurved::IT_SPLINE);
        return curved;
    }
    if (psKeywordIs(name, PSKW_dyn_oscillate)) return new (std::nothrow) PSDynamicAttributeOscillate();
    return new (std::nothrow) PSDynamicAttributeFixed();
}

// Only min and max are read; other names are ignored without a report, and a failed read leaves
// the previous bound in place.
void applyRandom(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, PSDynamicAttributeRandom& a) {
    float value = 0.0f;
    if (psKeywordIs(p->name, PSKW_min)) {
        if (readFloat(t, c, p, value)) a.setMin(value);
    } else if (psKeywordIs(p->name, PSKW_max)) {
        if (readFloat(t, c, p, value)) a.setMax(value);
    }
}

// Each control_point line adds one (x, y) point; the points are processed only after the whole
// block has been read.
void applyCurved(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, PSDynamicAttributeCurved& a) {
    if (!psKeywordIs(p->name, PSKW_control_point)) return;
    Vec2 point;
    if (t.passValidateProperty(c, p, p->name, PSType::Vector2) &&
        PSScriptTranslator::getVector2(p->values.begin(), p->values.end(), point))
        a.addControlPoint(point.x, point.y);
}

void applyOscillate(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                    PSDynamicAttributeOscillate& a) {
    const std::string& name = p->name;
    float value = 0.0f;
    // Both checks run, so a word that is neither sine nor square leaves the oscillation type as it
    // was.
    if (psKeywordIs(name, PSKW_oscillate_type)) {
        std::string word;
        if (!readString(t, c, p, word)) return;
        if (psKeywordIs(word, PSKW_sine)) a.setOscillationType(PSDynamicAttributeOscillate::OSCT_SINE);
        if (psKeywordIs(word, PSKW_square)) a.setOscillationType(PSDynamicAttributeOscillate::OSCT_SQUARE);
    } else if (psKeywordIs(name, PSKW_oscillate_frequency)) {
        if (readFloat(t, c, p, value)) a.setFrequency(value);
    } else if (psKeywordIs(name, PSKW_oscillate_phase)) {
        if (readFloat(t, c, p, value)) a.setPhase(value);
    } else if (psKeywordIs(name, PSKW_oscillate_base)) {
        if (readFloat(t, c, p, value)) a.setBase(value);
    } else if (psKeywordIs(name, PSKW_oscillate_amplitude)) {
        if (readFloat(t, c, p, value)) a.setAmplitude(value);
    }
}

}  // namespace

void PSDynamicAttributeTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    if (!object) return;
    _attribute = newAttributeNamed(object->name);
    if (!_attribute) return;

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            processNode(compiler, child);
            continue;
        }
        PSPropertyAbstractNode* property = asProperty(child);
        if (!property) continue;
        // The switch uses the runtime type rather than the block name, so linear and spline blocks
        // both go through applyCurved.
        switch (_attribute->getType()) {
            case PSDynamicAttribute::DAT_RANDOM:
                applyRandom(*this, compiler, property, static_cast<PSDynamicAttributeRandom&>(*_attribute));
                break;
            case PSDynamicAttribute::DAT_CURVED:
                applyCurved(*this, compiler, property, static_cast<PSDynamicAttributeCurved&>(*_attribute));
                break;
            case PSDynamicAttribute::DAT_OSCILLATE:
                applyOscillate(*this, compiler, property, static_cast<PSDynamicAttributeOscillate&>(*_attribute));
                break;
            default:
                break;  // a fixed attribute takes no property
        }
    }
    // Points are processed once, after every control_point line has been added, rather than line
    // by line.
    if (_attribute->getType() == PSDynamicAttribute::DAT_CURVED)
        static_cast<PSDynamicAttributeCurved*>(_attribute)->processControlPoints();
    // Stored last; translateBlock reads the attribute back from here.
    setNodeContext(object, _attribute);
}

PSDynamicAttribute* PSDynamicAttributeTranslator::translateBlock(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (!asObject(node)) return nullptr;
    // Cleared first, so if translate stops before storing an attribute (for example when
    // allocation fails) the result is null rather than an older context.
    node->context = nullptr;
    PSDynamicAttributeTranslator translator;
    translator.translate(compiler, node);
    auto* attribute = nodeContextAs<PSDynamicAttribute>(node);
    // Cleared again so the caller becomes the attribute's only holder.
    node->context = nullptr;
    return attribute;
}

}  // namespace tessel
