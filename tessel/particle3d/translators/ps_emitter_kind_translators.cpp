/*
 * Reads the properties specific to each emitter kind. Each translateChildProperty finds the
 * emitter in the property's parent context through emitterOf and matches the name, often under
 * both a short and a kind-prefixed spelling. It then calls one setter. It returns true only when a
 * value was read and applied; a different emitter kind, an unknown name or an unreadable value
 * gives false. PSEmitterTranslator tries its common properties first and calls these only for
 * names it does not handle.
 */
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/translators/ps_emitter_translators.h"
#include "tessel/particle3d/translators/ps_translator_support.h"

namespace tessel {

namespace {

// True when the name matches either keyword; used for the paired short and prefixed spellings.
bool isAnyOf(const std::string& name, PSKeyword a, PSKeyword b) { return psKeywordIs(name, a) || psKeywordIs(name, b); }

// The emitter of the property's block, when it is of the kind.
template <class Kind>
Kind* emitterOf(PSAbstractNode* node, PSPropertyAbstractNode*& property) {
    // A node that is not a property, or a parent context that is not this kind, gives null.
    property = asProperty(node);
    return property ? parentContextAs<Kind>(property) : nullptr;
}

// Reads one float and hands it to the setter; true when it ran.
template <class Kind>
bool setFloat(PSScriptTranslator& t, PSScriptCompiler* c, PSPropertyAbstractNode* p, Kind* emitter,
              void (Kind::*setter)(float)) {
    float value = 0.0f;
    if (!readFloat(t, c, p, value)) return false;
    (emitter->*setter)(value);
    return true;
}

// Maps the distribution word to the number passed to setDistribution, in the order shown. For
// example, 'vertex' gives 3. The value -1 marks an unknown word, which the caller turns into
// false.
int meshDistributionWord(const std::string& word) {
    if (psKeywordIs(word, PSKW_homogeneous)) return 0;
    if (psKeywordIs(word, PSKW_heterogeneous_1)) return 1;
    if (psKeywordIs(word, PSKW_heterogeneous_2)) return 2;
    if (psKeywordIs(word, PSKW_vertex)) return 3;
    if (psKeywordIs(word, PSKW_edge)) return 4;
    return -1;
}

}  // namespace

// Width, height and depth are each set independently, one property line at a time.
bool PSBoxEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSBoxEmitter>(node, p);
    if (!emitter) return false;
    if (isAnyOf(p->name, PSKW_box_width, PSKW_box_em_width))
        return setFloat(*this, compiler, p, emitter, &PSBoxEmitter::setWidth);
    if (isAnyOf(p->name, PSKW_box_height, PSKW_box_em_height))
        return setFloat(*this, compiler, p, emitter, &PSBoxEmitter::setHeight);
    if (isAnyOf(p->name, PSKW_box_depth, PSKW_box_em_depth))
        return setFloat(*this, compiler, p, emitter, &PSBoxEmitter::setDepth);
    return false;
}

bool PSCircleEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSCircleEmitter>(node, p);
    if (!emitter) return false;
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_radius, PSKW_circle_em_radius))
        return setFloat(*this, compiler, p, emitter, &PSCircleEmitter::setRadius);
    if (isAnyOf(name, PSKW_step, PSKW_circle_em_step))
        return setFloat(*this, compiler, p, emitter, &PSCircleEmitter::setStep);
    // The angle has only the prefixed spelling, unlike radius and step.
    if (psKeywordIs(name, PSKW_circle_em_angle))
        return setFloat(*this, compiler, p, emitter, &PSCircleEmitter::setCircleAngle);
    if (isAnyOf(name, PSKW_emit_random, PSKW_circle_em_random)) {
        bool random = false;
        // An unreadable flag returns false and leaves the random setting unchanged.
        if (!readBool(*this, compiler, p, random)) return false;
        emitter->setRandom(random);
        return true;
    }
    if (isAnyOf(name, PSKW_normal, PSKW_circle_em_normal)) {
        // Read without the value check: three floats, a longer list uses its first three.
        Vec3 normal;
        if (!getVector3(p->values.begin(), p->values.end(), normal)) return false;
        emitter->setNormal(normal);
        return true;
    }
    return false;
}

bool PSLineEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSLineEmitter>(node, p);
    if (!emitter) return false;
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_end, PSKW_line_em_end)) {
        Vec3 end;
        // Unlike the circle's normal, the end point goes through the checked vector reader.
        if (!readVector3(*this, compiler, p, end)) return false;
        emitter->setEnd(end);
        return true;
    }
    if (isAnyOf(name, PSKW_max_increment, PSKW_line_em_max_increment))
        return setFloat(*this, compiler, p, emitter, &PSLineEmitter::setMaxIncrement);
    if (isAnyOf(name, PSKW_min_increment, PSKW_line_em_min_increment))
        return setFloat(*this, compiler, p, emitter, &PSLineEmitter::setMinIncrement);
    if (isAnyOf(name, PSKW_max_deviation, PSKW_line_em_max_deviation))
        return setFloat(*this, compiler, p, emitter, &PSLineEmitter::setMaxDeviation);
    return false;
}

bool PSMeshSurfaceEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSMeshSurfaceEmitter>(node, p);
    if (!emitter) return false;
    const std::string& name = p->name;
    if (isAnyOf(name, PSKW_mesh_name, PSKW_mesh_surface_mesh_name)) {
        std::string meshName;
        if (!readString(*this, compiler, p, meshName)) return false;
        emitter->setMeshName(meshName, true);
        return true;
    }
    if (psKeywordIs(name, PSKW_mesh_surface_distribution)) {
        std::string word;
        if (!readString(*this, compiler, p, word)) return false;
        const int distribution = meshDistributionWord(word);
        // An unknown word leaves the distribution unchanged and returns false.
        if (distribution < 0) return false;
        emitter->setDistribution(distribution);
        return true;
    }
    if (psKeywordIs(name, PSKW_mesh_surface_scale)) {
        Vec3 scale;
        // The scale is read as a checked three-float vector; a failed read leaves the old scale.
        if (!readVector3(*this, compiler, p, scale)) return false;
        emitter->setScale(scale);
        return true;
    }
    return false;
}

bool PSPositionEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSPositionEmitter>(node, p);
    if (!emitter) return false;
    if (psKeywordIs(p->name, PSKW_add_position)) {
        Vec3 position;
        if (!readVector3(*this, compiler, p, position)) return false;
        // Called once for each add_position line, so a block may list several positions.
        emitter->addPosition(position);
        return true;
    }
    if (psKeywordIs(p->name, PSKW_random_position)) {
        bool randomized = false;
        if (!readBool(*this, compiler, p, randomized)) return false;
        emitter->setRandomized(randomized);
        return true;
    }
    return false;
}

bool PSSlaveEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSSlaveEmitter>(node, p);
    if (!emitter) return false;
    // One buffer serves both names, since only one branch runs per call.
    std::string name;
    if (psKeywordIs(p->name, PSKW_master_technique_name)) {
        if (!readString(*this, compiler, p, name)) return false;
        emitter->setMasterTechniqueName(name);
        return true;
    }
    if (psKeywordIs(p->name, PSKW_master_emitter_name)) {
        if (!readString(*this, compiler, p, name)) return false;
        emitter->setMasterEmitterName(name);
        return true;
    }
    return false;
}

bool PSSphereSurfaceEmitterTranslator::translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) {
    PSPropertyAbstractNode* p = nullptr;
    auto* emitter = emitterOf<PSSphereSurfaceEmitter>(node, p);
    if (!emitter) return false;
    // Radius is the only setting of this kind.
    if (isAnyOf(p->name, PSKW_radius, PSKW_sphere_surface_em_radius))
        return setFloat(*this, compiler, p, emitter, &PSSphereSurfaceEmitter::setRadius);
    return false;
}

}  // namespace tessel
