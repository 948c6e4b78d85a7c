#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/math/blend_func.h"
#include "tessel/math/vec4.h"

namespace tessel {

// The look of a particle technique, read from a material script. The
// particle system uses the name, blend function, depth flags and texture;
// lighting, colours, shininess and wrap mode are kept for callers.
class PSMaterial : public Ref {
public:
    // A material with the defaults below; autoreleased, null when out of memory.
    static PSMaterial* create();

    std::string fileName;  // the script it was read from
    std::string name;      // the lookup key
    bool lightingEnabled = true;
    Vec4 ambientColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 diffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specularColor{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 emissiveColor{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    BlendFunc blendFunc = BlendFunc::NO_BLEND;
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;  // as written in the script, without a folder
    GLenum wrapMode = GL_CLAMP_TO_EDGE;

protected:
    PSMaterial() = default;
};

// The process's materials by name, filled from the material scripts of a
// folder. The first material of a name wins.
class PSMaterialCache {
public:
    // Created on first use; destroyInstance releases every material.
    static PSMaterialCache* getInstance();
    static void destroyInstance();

    // The first material added under that name (exact, case-sensitive), or null.
    PSMaterial* getMaterial(const std::string& name) const;
    // Retains and appends the material unless one of its name is cached.
    void addMaterial(PSMaterial* material);
    // The two loaders below are defined with the translators
    // (material_loading.cpp): the runtime itself reads no scripts.
    // Compiles the script and, when this call compiled it, translates its
    // materials into the cache. False when the file yields no nodes.
    bool loadMaterials(const std::string& filePath);
    // Loads every regular file under the folder whose path ends in
    // ".material" (case-sensitive), walking each directory in sorted name
    // order and not following directory links, so which of two equal names
    // wins does not depend on the file system. Always false.
    bool loadMaterialsFromSearchPath(const std::string& folder);

private:
    PSMaterialCache() = default;

    Vector<PSMaterial*> _materials;  // retained, in insertion order
    // The same materials by the name they were added under, so that loading
    // many materials stays linear.
    std::unordered_map<std::string, PSMaterial*> _byName;
};

}  // namespace tessel
