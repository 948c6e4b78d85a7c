/*
 * Builds a renderer for a technique from a renderer block and installs it on that technique.
 * PSRendererTranslator::translate finds the technique in the parent block's context. It looks up
 * that technique's material to get a texture path. It then creates a billboard, box, sphere, beam
 * or ribbon-trail renderer according to the block's name, or a model renderer for each mesh_name
 * of an Entity block. Each property is wrapped in PropertyReader, which validates the value before
 * parsing it. The property is then passed to the reader for the renderer's kind. The material's
 * depth settings are applied at the end, and the renderer is stored in the block's context.
 */
#include "tessel/particle3d/translators/renderer_translator.h"

#include <string>

#include "tessel/particle3d/runtime/renderers/beam_renderer.h"
#include "tessel/particle3d/runtime/renderers/billboard_renderer.h"
#include "tessel/particle3d/runtime/renderers/box_renderer.h"
#include "tessel/particle3d/runtime/material.h"
#include "tessel/particle3d/runtime/renderers/model_renderer.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/renderers/ribbon_trail_renderer.h"
#include "tessel/particle3d/script/script_keywords.h"
#include "tessel/particle3d/runtime/renderers/sphere_renderer.h"

namespace tessel {

namespace {

using Type = PSScriptTranslator::PropertyType;

// The folder a material's texture is found in: "textures/" beside the
// script's own folder, or plain "textures/".
std::string textureFolder(const std::string& scriptFile) {
    // For example, "a/b/scripts/fire.pts" gives "a/b/textures/". Both "fire.pts" and
    // "scripts/fire.pts" give plain "textures/", because there is no folder above the script's
    // own.
    const std::string folder = "textures/";
    const std::size_t slash = scriptFile.rfind('/');
    if (slash == std::string::npos) return folder;
    const std::string dir = scriptFile.substr(0, slash);
    const std::size_t parentSlash = dir.rfind('/');
    if (parentSlash == std::string::npos) return folder;
    return dir.substr(0, parentSlash + 1) + folder;
}

// The index of the word in the list, or -1.
template <std::size_t N>
int wordIndex(const std::string& word, const char* const (&words)[N]) {
    // The word must match exactly, and the position in the list is the number passed on.
    for (std::size_t i = 0; i < N; ++i) {
        if (word == words[i]) return static_cast<int>(i);
    }
    return -1;
}

// The order of these words fixes the integer passed to setType and setOrigin, so entries must not
// be reordered.
constexpr const char* kBillboardTypes[] = {"point",          "oriented_common",      "oriented_self",
                                           "oriented_shape", "perpendicular_common", "perpendicular_self"};
constexpr const char* kBillboardOrigins[] = {"top_left",    "top_center",    "top_right",
                                             "center_left", "center",        "center_right",
                                             "bottom_left", "bottom_center", "bottom_right"};

class PropertyReader {
public:
    // The node is cast to a property without a check. The caller constructs a reader only for
    // children whose type is Property.
    PropertyReader(const PSScriptTranslator& translator, PSScriptCompiler* compiler, PSAbstractNode* node)
        : _translator(translator), _compiler(compiler), _node(node),
          _property(static_cast<PSPropertyAbstractNode*>(node)) {}

    bool is(PSKeyword keyword) const { return psKeywordIs(_property->name, keyword); }
    bool is(PSKeyword first, PSKeyword second) const { return is(first) || is(second); }

    bool readString(std::string& out) const {
        return check(Type::String) && PSScriptTranslator::getString(first(), out);
    }
    bool readFloat(float& out) const { return check(Type::Float) && PSScriptTranslator::getFloat(first(), out); }
    bool readUInt(unsigned& out) const { return check(Type::UInt) && PSScriptTranslator::getUInt(first(), out); }
    bool readBool(bool& out) const { return check(Type::Bool) && PSScriptTranslator::getBoolean(first(), out); }
    bool readVec3(Vec3& out) const {
        Vec3 value;
        // Exactly three values are required, beyond what the type validation accepts.
        if (!check(Type::Vector3) || _property->values.size() != 3 ||
            !PSScriptTranslator::getVector3(_property->values.begin(), _property->values.end(), value, 3)) {
            return false;
        }
        out = value;
        return true;
    }
    // Three or four values pass; only four numbers are read.
    bool readColour(Vec4& out) const {
        Vec4 value;
        if (!check(Type::ThreeOrFour) || _property->values.size() != 4 ||
            !PSScriptTranslator::getVector4(_property->values.begin(), _property->values.end(), value, 4)) {
            return false;
        }
        out = value;
        return true;
    }

private:
    // Validation runs on the original node with the property's name before any value is touched.
    // Because of this, first() is called only after it has passed.
    bool check(Type type) const { return _translator.passValidateProperty(_compiler, _node, _property->name, type); }
    const PSAbstractNode* first() const { return _property->values.front().get(); }

    const PSScriptTranslator& _translator;
    PSScriptCompiler* _compiler;
    PSAbstractNode* _node;
    PSPropertyAbstractNode* _property;
};

void readBillboard(const PropertyReader& p, PSParticle3DQuadRender* render) {
    std::string word;
    unsigned count = 0;
    Vec3 vector;
    if (p.is(PSKW_billboard_type)) {
        // Unknown billboard type words leave the current type as it is.
        if (p.readString(word) && wordIndex(word, kBillboardTypes) >= 0) render->setType(wordIndex(word, kBillboardTypes));
    } else if (p.is(PSKW_billboard_origin)) {
        if (p.readString(word) && wordIndex(word, kBillboardOrigins) >= 0) {
            render->setOrigin(wordIndex(word, kBillboardOrigins));
        }
    } else if (p.is(PSKW_billboard_rotation_type)) {
        if (p.readString(word)) {
            // Only the exact words "vertex" and "texcoord" change the rotation type; any other
            // word is ignored.
            if (word == "vertex") render->setRotationType(PSBRT_VERTEX);
            if (word == "texcoord") render->setRotationType(PSBRT_TEXCOORD);
        }
    } else if (p.is(PSKW_common_direction)) {
        if (p.readVec3(vector)) render->setCommonDirection(vector);
    } else if (p.is(PSKW_common_up_vector)) {
        if (p.readVec3(vector)) render->setCommonUpVector(vector);
    } else if (p.is(PSKW_texture_coords_rows)) {
        // The count is narrowed to 16 bits, so a value above 65535 wraps. For example, 70000
        // becomes 4464.
        if (p.readUInt(count)) render->setTextureCoordsRows(static_cast<uint16_t>(count));
    } else if (p.is(PSKW_texture_coords_columns)) {
        if (p.readUInt(count)) render->setTextureCoordsColumns(static_cast<uint16_t>(count));
    }
}

void readBeam(const PropertyReader& p, PSBeamRender* render) {
    float number = 0.0f;
    unsigned count = 0;
    bool flag = false;
    std::string word;
    if (p.is(PSKW_update_interval, PSKW_beam_update_interval)) {
        if (p.readFloat(number)) render->setUpdateInterval(number);
    } else if (p.is(PSKW_beam_deviation)) {
        if (p.readFloat(number)) render->setDeviation(number);
    } else if (p.is(PSKW_number_of_segments, PSKW_beam_number_segments)) {
        if (p.readUInt(count)) render->setNumberOfSegments(count);
    } else if (p.is(PSKW_beam_jump_segments)) {
        if (p.readBool(flag)) render->setJump(flag);
    } else if (p.is(PSKW_beam_texcoord_direction)) {
        if (p.readString(word)) {
            // Words other than "tcd_u" and "tcd_v" leave the texture coordinate direction
            // unchanged.
            if (word == "tcd_u") render->setTexCoordDirection(PSBillboardChain::TCD_U);
            if (word == "tcd_v") render->setTexCoordDirection(PSBillboardChain::TCD_V);
        }
    } else if (p.is(PSKW_use_vertex_colours, PSKW_beam_vertex_colours)) {
        if (p.readBool(flag)) render->setUseVertexColours(flag);
    } else if (p.is(PSKW_max_elements, PSKW_beam_max_elements)) {
        if (p.readUInt(count)) render->setMaxChainElements(count);
    }
}

void readRibbonTrail(const PropertyReader& p, PSRibbonTrailRender* render) {
    float number = 0.0f;
    unsigned count = 0;
    bool flag = false;
    Vec4 colour;
    if (p.is(PSKW_use_vertex_colours, PSKW_ribbontrail_vertex_colours)) {
        if (p.readBool(flag)) render->setUseVertexColors(flag);
    } else if (p.is(PSKW_max_elements, PSKW_ribbontrail_max_elements)) {
        if (p.readUInt(count)) render->setMaxChainElements(count);
    } else if (p.is(PSKW_ribbontrail_length)) {
        if (p.readFloat(number)) render->setTrailLength(number);
    } else if (p.is(PSKW_ribbontrail_width)) {
        if (p.readFloat(number)) render->setTrailWidth(number);
    } else if (p.is(PSKW_random_initial_colour, PSKW_ribbontrail_random_initial_colour)) {
        if (p.readBool(flag)) render->setRandomInitialColor(flag);
    } else if (p.is(PSKW_initial_colour, PSKW_ribbontrail_initial_colour)) {
        if (p.readColour(colour)) render->setInitialColor(colour);
    } else if (p.is(PSKW_colour_change, PSKW_ribbontrail_colour_change)) {
        if (p.readColour(colour)) render->setColorChange(colour);
    }
}

// The model file for a mesh name: its extension becomes "c3b"; a name
// without one gets ".c3b" appended, so the value still names the file.
std::string modelFileFor(const std::string& meshName) {
    // The last dot is used, so "ship.mesh" gives "ship.c3b", and "ship" gives "ship.c3b" as well.
    const std::size_t dot = meshName.rfind('.');
    if (dot == std::string::npos) return meshName + ".c3b";
    return meshName.substr(0, dot + 1) + "c3b";
}

}  // namespace

void PSRendererTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    // target is cleared first, so a block that builds nothing leaves a null renderer rather than a
    // previous one.
    target = nullptr;
    if (!node || node->type != PSAbstractNodeType::Object) return;
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string& type = object->name;
    // The technique comes from the parent block's context, as set by the technique translator.
    auto* technique = object->parent ? static_cast<PSParticleSystem3D*>(object->parent->context) : nullptr;
    if (!technique) {
        // With no technique, the block's context is cleared so nothing below finds a renderer from
        // an earlier translation.
        object->context = nullptr;
        return;
    }
    // The lookup uses the technique's current material name, so a material property placed after
    // this block in the technique is not seen.
    PSMaterial* material = PSMaterialCache::getInstance()->getMaterial(technique->getMaterialName());
    // Without a cached material the texture path is empty.
    const std::string textureFile = material ? textureFolder(object->file) + material->textureFile : std::string();

    PSParticle3DQuadRender* billboard = nullptr;
    PSBeamRender* beam = nullptr;
    PSRibbonTrailRender* trail = nullptr;
    // The renderer kind follows the block's name exactly. Only billboard, beam and ribbon trail
    // keep a typed pointer, because only they take further properties.
    if (type == "Billboard") {
        target = billboard = PSParticle3DQuadRender::create(textureFile);
    } else if (type == "Box") {
        target = PSParticle3DBoxRender::create(textureFile);
    } else if (type == "Sphere") {
        target = PSSphereRender::create(textureFile);
    } else if (type == "Beam") {
        target = beam = PSBeamRender::create(textureFile);
    } else if (type == "RibbonTrail") {
        target = trail = PSRibbonTrailRender::create(textureFile);
    }

    for (const auto& child : object->children) {
        // Only properties are read. Nested objects in a renderer block are skipped without a
        // report.
        if (child->type != PSAbstractNodeType::Property) continue;
        const PropertyReader property(*this, compiler, child.get());
        // An Entity block builds nothing until a mesh_name is read. Unmatched properties in any
        // kind are ignored without a report.
        if (type == "Entity") {
            // Each mesh name builds a renderer; the last one is installed.
            std::string meshName;
            if (property.is(PSKW_mesh_name) && property.readString(meshName)) {
                target = PSParticle3DModelRender::create(modelFileFor(meshName), textureFile);
            }
        } else if (billboard) {
            readBillboard(property, billboard);
        } else if (beam) {
            readBeam(property, beam);
        } else if (trail) {
            readRibbonTrail(property, trail);
        }
    }

    if (target) {
        // Depth settings and the render type are applied only when a material was found. Without
        // one, the renderer keeps its own defaults.
        if (material) {
            target->setDepthTest(material->depthTest);
            target->setDepthWrite(material->depthWrite);
            target->setRenderType(type);
        }
        // The technique receives the renderer only when one was built. Unknown block names change
        // nothing on the technique.
        technique->setRender(target);
    }
    // The context may be null here, for an unknown kind or an Entity block with no mesh name.
    object->context = target;
}

}  // namespace tessel
