/*
 * Builds observers from observer blocks and fills in their settings.
 * PSObserverTranslator::translate asks the observer manager for a translator and an instance of
 * the named kind. It attaches the observer to the technique above the block and stores it in the
 * block's context. It then walks the children. Properties go first through the settings every
 * observer shares, then to the kind's translator, and only then are they reported as unknown. Each
 * kind translator finds its observer again through the parent context. The comparison settings
 * share one reader, which takes an operator word and a threshold.
 */
#include "tessel/particle3d/translators/ps_observer_translators.h"

#include <type_traits>

#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/observers/ps_observer_kinds.h"
#include "tessel/particle3d/runtime/observers/ps_observer_manager.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

// True when the property is one every observer has (applied or skipped).
bool translateCommonProperty(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                             PSObserver& observer) {
    // The keyword decides the branch. Once a keyword matches, the function returns true even when
    // the value fails to read, so a malformed common setting is never passed on to the kind
    // translator.
    const std::string& name = p->name;
    bool flag = false;
    if (psKeywordIs(name, PSKW_enabled)) {
        if (readBool(t, c, p, flag)) observer.setEnabled(flag);
    } else if (psKeywordIs(name, PSKW_observe_particle_type)) {
        std::string word;
        if (!readString(t, c, p, word)) return true;
        const int type = particleTypeWord(word);
        // An unrecognised particle-type word leaves the observed type unchanged. A valid word maps
        // to 0 through 4.
        if (type >= 0) observer.setParticleTypeToObserve(static_cast<uint32_t>(type));
    } else if (psKeywordIs(name, PSKW_observe_interval)) {
        float interval = 0.0f;
        if (readFloat(t, c, p, interval)) observer.setObserveInterval(interval);
    } else if (psKeywordIs(name, PSKW_observe_until_event)) {
        if (readBool(t, c, p, flag)) observer.setObserveUntilEvent(flag);
    } else {
        // Only this branch lets the caller try the kind's own properties.
        return false;
    }
    return true;
}

// The observer of the property's block, when it is of the kind.
template <class Kind>
Kind* observerOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    // The observer is looked up in the context of the property's block, so this depends on
    // translate having stored it there first.
    property = asProperty(node);
    return property ? parentContextAs<Kind>(property) : nullptr;
}

// An operator word and an optional threshold. The operator is set as soon as
// its word is read; true only when a threshold was read and handed over.
template <class Threshold, class SetOperator, class SetThreshold>
bool translateComparison(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p,
                         SetOperator setOperator, SetThreshold setThreshold) {
    // At most two values are allowed, and at least one is needed.
    if (!t.checkMaxValues(c, p, p->name, 2) || p->values.empty()) return false;
    std::string word;
    if (!PSScriptTranslator::getString(p->values[0].get(), word)) return false;
    const int op = comparisonOperator(word);
    // The operator is applied before the threshold is even looked at. For example, "less_than 3.5"
    // sets operator 0 and then threshold 3.5, while a lone "less_than" still sets operator 0 and
    // returns false.
    if (op >= 0) setOperator(op);
    // A missing threshold yields false even though the operator may already have changed.
    if (p->values.size() < 2) return false;
    Threshold threshold{};
    bool read = false;
    // The threshold type picks the parser at compile time. The count observer reads an unsigned
    // value, and the others read a float.
    if constexpr (std::is_same_v<Threshold, unsigned>) {
        read = PSScriptTranslator::getUInt(p->values[1].get(), threshold);
    } else {
        read = PSScriptTranslator::getFloat(p->values[1].get(), threshold);
    }
    if (!read) return false;
    setThreshold(threshold);
    return true;
}

}  // namespace

void PSObserverTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSObjectAbstractNode* object = asObject(node);
    // The object's name is the observer kind. An unnamed block makes nothing.
    if (!object || object->name.empty()) return;
    const std::string type = object->name;
    PSObserverManager* manager = PSObserverManager::getInstance();
    PSScriptTranslator* kindTranslator = manager->getTranslator(type);
    // The kind translator is looked up before the observer is created, so a kind with no
    // translator never gets an instance.
    if (!kindTranslator) return;
    PSObserver* observer = manager->createObserver(type);
    if (!observer) return;
    // target is overwritten for each block, so it names only the most recent observer.
    target = observer;
    observer->setObserverType(type);
    // Without a technique context above the block, the observer is still configured but is
    // attached to nothing.
    if (auto* technique = parentContextAs<PSParticleSystem3D>(object)) technique->addObserver(observer);
    if (!object->values.empty()) {
        std::string name;
        // The optional first value after the kind is the observer's own name.
        getString(object->values.front().get(), name);
        observer->setName(name);
    }
    // This must happen before the child loop: the kind translators and the handler blocks locate
    // this observer through it.
    setNodeContext(object, observer);

    for (const auto& childNode : object->children) {
        PSAbstractNode* child = childNode.get();
        if (child->type == PSAbstractNodeType::Object) {
            // Child objects go first to the kind translator. Anything it declines falls back to
            // the general node dispatch.
            if (!kindTranslator->translateChildObject(compiler, child)) processNode(compiler, child);
        } else if (PSPropertyAbstractNode* property = asProperty(child)) {
            // The shared settings are tried first, so a kind translator can never claim a common
            // keyword such as enabled.
            if (!translateCommonProperty(*this, compiler, property, *observer) &&
                !kindTranslator->translateChildProperty(compiler, property))
                reportUnknownProperty(compiler, property);
        } else {
            reportUnexpectedNode(compiler, child);
        }
    }
}

bool PSOnCountObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnCountObserver>(node, p);
    // This kind accepts one keyword. Its threshold is an unsigned count compared with the chosen
    // operator.
    if (!observer || !psKeywordIs(p->name, PSKW_count_threshold)) return false;
    return translateComparison<unsigned>(
        *this, compiler, p, [&](int op) { observer->setCompare(op); },
        [&](unsigned threshold) { observer->setThreshold(threshold); });
}

bool PSOnEventFlagObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnEventFlagObserver>(node, p);
    if (!observer || !psKeywordIs(p->name, PSKW_event_flag)) return false;
    unsigned mask = 0;
    // The value is stored as an unsigned mask without further interpretation.
    if (!readUInt(*this, compiler, p, mask)) return false;
    observer->setEventFlag(mask);
    return true;
}

bool PSOnPositionObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnPositionObserver>(node, p);
    if (!observer) return false;
    // Each axis has its own operator and threshold, so the three keywords may use different
    // comparisons.
    if (psKeywordIs(p->name, PSKW_position_x))
        return translateComparison<float>(
            *this, compiler, p, [&](int op) { observer->setComparePositionX(op); },
            [&](float threshold) { observer->setPositionXThreshold(threshold); });
    if (psKeywordIs(p->name, PSKW_position_y))
        return translateComparison<float>(
            *this, compiler, p, [&](int op) { observer->setComparePositionY(op); },
            [&](float threshold) { observer->setPositionYThreshold(threshold); });
    if (psKeywordIs(p->name, PSKW_position_z))
        return translateComparison<float>(
            *this, compiler, p, [&](int op) { observer->setComparePositionZ(op); },
            [&](float threshold) { observer->setPositionZThreshold(threshold); });
    return false;
}

bool PSOnRandomObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnRandomObserver>(node, p);
    if (!observer || !psKeywordIs(p->name, PSKW_random_threshold)) return false;
    float threshold = 0.0f;
    if (!readFloat(*this, compiler, p, threshold)) return false;
    observer->setThreshold(threshold);
    return true;
}

bool PSOnTimeObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnTimeObserver>(node, p);
    if (!observer) return false;
    if (psKeywordIs(p->name, PSKW_on_time))
        return translateComparison<float>(
            *this, compiler, p, [&](int op) { observer->setCompare(op); },
            [&](float threshold) { observer->setThreshold(threshold); });
    // since_start_system is a plain boolean. It does not use the comparison reader.
    if (psKeywordIs(p->name, PSKW_since_start_system)) {
        bool sinceStart = false;
        if (!readBool(*this, compiler, p, sinceStart)) return false;
        observer->setSinceStartSystem(sinceStart);
        return true;
    }
    return false;
}

bool PSOnVelocityObserverTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* observer = observerOf<PSOnVelocityObserver>(node, p);
    if (!observer || !psKeywordIs(p->name, PSKW_velocity_threshold)) return false;
    return translateComparison<float>(
        *this, compiler, p, [&](int op) { observer->setCompare(op); },
        [&](float threshold) { observer->setThreshold(threshold); });
}

}  // namespace tessel
