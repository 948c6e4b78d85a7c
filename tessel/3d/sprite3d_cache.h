#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "tessel/3d/bundle3d_data.h"
#include "tessel/3d/mesh_vertex_data.h"
#include "tessel/core/map.h"
#include "tessel/core/vector.h"
#include "tessel/renderer/gl_program_state.h"

namespace tessel {

// What sprites of one model file share: vertex data, program states and the
// loaded node and material records.
struct Sprite3DData {
    Vector<MeshVertexData*> meshVertexDatas;
    // The state of each mesh of the first sprite, by the index data the mesh
    // draws; a mesh that had none has no entry.
    Map<const MeshIndexData*, GLProgramState*> glProgramStates;
    std::unique_ptr<NodeDatas> nodeDatas;
    std::unique_ptr<MaterialDatas> materialDatas;
};

// Model data by the path exactly as sprites were given it.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
    static void destroyInstance();

    // False, and nothing changes, when the key is taken.
    bool addSprite3DData(const std::string& key, std::unique_ptr<Sprite3DData> data);
    Sprite3DData* getSpriteData(const std::string& key) const;

private:
    std::unordered_map<std::string, std::unique_ptr<Sprite3DData>> _spriteDatas;
};

}  // namespace tessel
