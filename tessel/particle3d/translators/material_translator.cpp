/*
 * Turns the object nodes of a compiled material script into PSMaterial records. The material
 * translator makes one material per top-level object, adds it to a cache and stores it as the
 * object's context. It then hands each technique child to a technique translator, which hands each
 * pass to a pass translator, which reads the pass properties and hands texture units on. Each
 * level takes the material from its parent node's context, so a block translated without its
 * enclosing block finds no material and does nothing. One PSMaterialBlockCounts travels down so
 * the block caps hold per material.
 */
#include "tessel/particle3d/translators/material_translator.h"

#include <array>
#include <string_view>

#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/material.h"

namespace tessel {

namespace {

// The words of material scripts, apart from the particle script keywords.
enum MaterialKeyword {
    MK_technique,
    MK_pass,
    MK_lighting,
    MK_ambient,
    MK_diffuse,
    MK_specular,
    MK_emissive,
    MK_scene_blend,
    MK_depth_check,
    MK_depth_write,
    MK_texture_unit,
    MK_texture,
    MK_tex_address_mode,
    MK_on,
    MK_off,
    MK_add,
    MK_alpha_blend,
    MK_colour_blend,
    MK_modulate,
    MK_replace,
    MK_src_colour,
    MK_one,
    MK_zero,
    MK_dest_colour,
    MK_repeat,
    MK_clamp,
    MK_mirror,
    MK_count
};

// Indexed by MaterialKeyword, so the strings must stay in the same order as the enum entries.
constexpr std::array<std::string_view, MK_count> kMaterialKeywords = {
    "technique", "pass",        "lighting",     "ambient",   "diffuse", "specular",   "emissive",
    "scene_blend", "depth_check", "depth_write", "texture_unit", "texture", "tex_address_mode", "on",
    "off",       "add",         "alpha_blend",  "colour_blend", "modulate", "replace", "src_colour",
    "one",       "zero",        "dest_colour",  "repeat",    "clamp",   "mirror"};

// Exact, case-sensitive comparison with the keyword's text.
bool is(const std::string& word, MaterialKeyword keyword) { return std::string_view(word) == kMaterialKeywords[keyword]; }

// Tests the object's class name, the word that opens the block, not the name written after it.
bool isObjectOf(const PSAbstractNode* node, MaterialKeyword keyword) {
    return node->type == PSAbstractNodeType::Object &&
           is(static_cast<const PSObjectAbstractNode*>(node)->className, keyword);
}

// The material of the enclosing block.
PSMaterial* parentMaterial(const PSAbstractNode* node) {
    // The parent's context is cast unchecked; a texture unit's parent is a pass, whose context the
    // pass translator sets to the material.
    return node->parent ? static_cast<PSMaterial*>(node->parent->context) : nullptr;
}

// "on" or "off" of a single-valued property into the flag; other words
// leave it.
void readSwitch(const PSScriptTranslator& translator, PSScriptCompiler* compiler, PSAbstractNode* property,
                bool& flag) {
    std::string word;
    // The word is read only after passValidateProperty accepts the property as a string; the first
    // value is the one used.
    if (!translator.passValidateProperty(compiler, property, "", PSScriptTranslator::PropertyType::String) ||
        !PSScriptTranslator::getString(static_cast<PSPropertyAbstractNode*>(property)->values.front().get(), word))
        return;
    if (is(word, MK_on)) flag = true;
    if (is(word, MK_off)) flag = false;
}

// Four numbers into the colour; a list that is longer, shorter or not all
// numbers leaves it.
void readColour(const PSScriptTranslator& translator, PSScriptCompiler* compiler, PSAbstractNode* property,
                Vec4& colour) {
    // checkMaxValues turns away lists of more than four values; getVector4 then needs all four to
    // read.
    if (!translator.checkMaxValues(compiler, property, "", 4)) return;
    const PSAbstractNodeList& values = static_cast<PSPropertyAbstractNode*>(property)->values;
    Vec4 read;
    if (PSScriptTranslator::getVector4(values.begin(), values.end(), read, 4)) colour = read;
}

// Up to four numbers of colour (missing or unreadable ones 0) and a fifth,
// the shininess.
void readSpecular(const PSAbstractNodeList& values, PSMaterial& material) {
    // Unlike readColour this does no validation and always writes both fields: "specular 1 0.5 0 1
    // 20" gives colour (1, 0.5, 0, 1) and shininess 20, "specular 1 1 1" gives (1, 1, 1, 0) and
    // shininess 0, and a sixth value is ignored.
    float numbers[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < values.size() && i < 5; ++i) {
        float value = 0.0f;
        if (PSScriptTranslator::getFloat(values[i].get(), value)) numbers[i] = value;
    }
    material.specularColor = Vec4(numbers[0], numbers[1], numbers[2], numbers[3]);
    material.shininess = numbers[4];
}

// The caller has checked that there is at least one value, which front needs. A preset word sets
// both factors; src_colour or dest_colour as the first word sets only the source.
void readSceneBlend(const PSAbstractNodeList& values, BlendFunc& blend) {
    std::string first;
    if (PSScriptTranslator::getString(values.front().get(), first)) {
        if (is(first, MK_add)) {
            blend = {GL_ONE, GL_ONE};
        } else if (is(first, MK_alpha_blend)) {
            blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        } else if (is(first, MK_colour_blend)) {
            blend = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR};
        } else if (is(first, MK_modulate)) {
            blend = {GL_DST_COLOR, GL_ZERO};
        } else if (is(first, MK_replace)) {
            blend = {GL_ONE, GL_ZERO};
        } else if (is(first, MK_src_colour)) {
            blend.src = GL_SRC_COLOR;
        } else if (is(first, MK_dest_colour)) {
            blend.src = GL_DST_COLOR;
        }
    }
    // Two words name source and destination; with more only the first counts.
    std::string second;
    // "add one" first sets (ONE, ONE) and then sets the destination to ONE again; with three words
    // the preset from the first word still applies, but the second word is skipped.
    if (values.size() != 2 || !PSScriptTranslator::getString(values[1].get(), second)) return;
    if (is(second, MK_one)) {
        blend.dst = GL_ONE;
    } else if (is(second, MK_zero)) {
        blend.dst = GL_ZERO;
    } else if (is(second, MK_src_colour)) {
        blend.dst = GL_SRC_COLOR;
    } else if (is(second, MK_dest_colour)) {
        blend.dst = GL_DST_COLOR;
    }
}

// Counts one more block of a kind; false past the cap, logged once per
// material and kind.
bool takeBlock(std::size_t& taken, std::size_t cap, bool& reported, const char* kind, const PSMaterial& material) {
    // With a cap of 64, calls 1 to 64 return true, call 65 logs and returns false, and later calls
    // return false without logging.
    if (taken < cap) {
        ++taken;
        return true;
    }
    if (!reported) {
        reported = true;
        log("%s: material %s has more than %zu %s; the rest are skipped", material.fileName.c_str(),
            material.name.c_str(), cap, kind);
    }
    return false;
}

}  // namespace

void PSMaterialTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // Only objects name a material; a top-level property or word has no
    // material to fill.
    if (!node || node->type != PSAbstractNodeType::Object) return;
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    PSMaterial* material = PSMaterial::create();
    // If creation fails, nothing is cached and target keeps the previous material.
    if (!material) return;
    material->fileName = object->file;
    material->name = object->name;
    target = material;
    // A material written inside a particle script reaches this translator
    // through processNode, with no cache handed over: it joins the process's.
    PSMaterialCache* cache = _materialCache ? _materialCache : PSMaterialCache::getInstance();
    // The material is added before its blocks are read; the blocks below fill in its fields
    // afterwards.
    if (cache) cache->addMaterial(material);
    // Technique blocks copy this context to find the material.
    object->context = material;
    // One set of counts for all the techniques, passes and texture units of this material, so each
    // cap covers the whole material, not one block.
    PSMaterialBlockCounts counts;
    for (const auto& child : object->children) {
        if (!isObjectOf(child.get(), MK_technique)) continue;
        // Past the cap the loop stops, so none of the remaining children are looked at.
        if (!takeBlock(counts.techniques, kMaxTechniques, counts.reportedTechniques, "techniques", *material)) break;
        PSMaterialTechniqueTranslator(&counts).translate(compiler, child.get());
    }
}

void PSMaterialTechniqueTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Object) return;
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    // The parent's context is passed down so that pass blocks can find the material. Without a
    // parent, or when the parent's context is null, nothing is filled.
    if (object->parent) object->context = object->parent->context;
    auto* material = static_cast<PSMaterial*>(object->context);
    if (!material) return;
    PSMaterialBlockCounts own;
    // A technique translated on its own counts only its own passes.
    PSMaterialBlockCounts& counts = _counts ? *_counts : own;
    for (const auto& child : object->children) {
        if (!isObjectOf(child.get(), MK_pass)) continue;
        if (!takeBlock(counts.passes, PSMaterialTranslator::kMaxPasses, counts.reportedPasses, "passes", *material))
            break;
        PSMaterialPassTranslator(&counts).translate(compiler, child.get());
    }
}

void PSMaterialPassTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Object) return;
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    if (object->parent) object->context = object->parent->context;
    auto* material = static_cast<PSMaterial*>(object->context);
    if (!material) return;
    PSMaterialBlockCounts own;
    PSMaterialBlockCounts& counts = _counts ? *_counts : own;

    for (const auto& child : object->children) {
        // Skipped texture units do not end the loop, so properties written after them are still
        // read.
        if (isObjectOf(child.get(), MK_texture_unit)) {
            if (takeBlock(counts.textureUnits, PSMaterialTranslator::kMaxTextureUnits, counts.reportedTextureUnits,
                          "texture units", *material)) {
                PSMaterialTextureUnitTranslator().translate(compiler, child.get());
            }
            continue;
        }
        // Object children other than texture_unit are ignored.
        if (child->type != PSAbstractNodeType::Property) continue;
        auto* property = static_cast<PSPropertyAbstractNode*>(child.get());
        const std::string& name = property->name;
        // Each property overwrites its field. With two "ambient" lines, the last one that reads
        // wins, across all passes and techniques of the material.
        if (is(name, MK_lighting)) {
            readSwitch(*this, compiler, property, material->lightingEnabled);
        } else if (is(name, MK_ambient)) {
            readColour(*this, compiler, property, material->ambientColor);
        } else if (is(name, MK_diffuse)) {
            readColour(*this, compiler, property, material->diffuseColor);
        } else if (is(name, MK_specular)) {
            readSpecular(property->values, *material);
        } else if (is(name, MK_emissive)) {
            readColour(*this, compiler, property, material->emissiveColor);
        } else if (is(name, MK_scene_blend)) {
            // checkHasValues guards readSceneBlend, which reads the first value unconditionally.
            if (checkHasValues(compiler, property, "")) readSceneBlend(property->values, material->blendFunc);
        } else if (is(name, MK_depth_check)) {
            readSwitch(*this, compiler, property, material->depthTest);
        } else if (is(name, MK_depth_write)) {
            readSwitch(*this, compiler, property, material->depthWrite);
        }
    }
}

void PSMaterialTextureUnitTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (!node || node->type != PSAbstractNodeType::Object) return;
    // A texture unit sets no context of its own; it writes straight into the material of its pass.
    auto* material = parentMaterial(node);
    if (!material) return;
    for (const auto& child : static_cast<PSObjectAbstractNode*>(node)->children) {
        if (child->type != PSAbstractNodeType::Property) continue;
        auto* property = static_cast<PSPropertyAbstractNode*>(child.get());
        if (is(property->name, MK_texture)) {
            // Only the first value is read, with no validation.
            if (!property->values.empty()) getString(property->values.front().get(), material->textureFile);
        } else if (is(property->name, MK_tex_address_mode)) {
            std::string word;
            if (!passValidateProperty(compiler, property, "", PropertyType::String) || !getString(property->values.front().get(), word))
                continue;
            // A word other than these three leaves wrapMode as it was.
            if (is(word, MK_clamp)) material->wrapMode = GL_CLAMP_TO_EDGE;
            if (is(word, MK_repeat)) material->wrapMode = GL_REPEAT;
            if (is(word, MK_mirror)) material->wrapMode = GL_MIRRORED_REPEAT;
        }
    }
}

}  // namespace tessel
