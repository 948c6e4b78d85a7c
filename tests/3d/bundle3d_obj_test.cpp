#include <gtest/gtest.h>

#include "model_files.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"

namespace tessel {
namespace {

struct ObjModel {
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    bool load(const std::string& path, const char* mtlDirectory = nullptr) {
        return Bundle3D::loadObj(meshes, materials, nodes, path, mtlDirectory);
    }
};

TEST(BundleObjTest, TwoShapes) {
    ObjModel obj;
    ASSERT_TRUE(obj.load(test::modelPath("two_shapes.obj")));
    ASSERT_EQ(obj.meshes.meshes.size(), 1u);
    const MeshData& mesh = *obj.meshes.meshes[0];
    std::vector<int> attributes;
    for (const auto& a : mesh.attributes) attributes.push_back(a.attribute);
    EXPECT_EQ(attributes, (std::vector<int>{0, 6, 2}));
    EXPECT_EQ(mesh.getPerVertexSize(), 32);
    EXPECT_EQ(mesh.partIds, (std::vector<std::string>{"0", "1"}));
    // The quad (split along its 2-4 diagonal) and the triangle after the
    // material change stay in one part; repeated corners share a vertex
    // (numbered by first use: obj corners 1, 2, 4, 3).
    EXPECT_EQ(mesh.partIndices.at(0), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 0, 3, 2}));
    EXPECT_EQ(mesh.partIndices.at(1), (std::vector<uint16_t>{4, 5, 6}));
    ASSERT_EQ(mesh.vertices.size(), 7u * 8u);
    const float secondVertex[8] = {1, 0, 0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh.vertices[8 + i], secondVertex[i]) << i;
    const float triangleCorner[8] = {2, 0, 1, 0, 0, 1, 0, 0};  // no uv: zeros
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh.vertices[5 * 8 + i], triangleCorner[i]) << i;
    EXPECT_EQ(mesh.partBoxes.at(1).min, Vec3(0, 0, 1));
    EXPECT_EQ(mesh.partBoxes.at(1).max, Vec3(2, 2, 1));

    ASSERT_EQ(obj.materials.materials.size(), 2u);
    EXPECT_EQ(obj.materials.materials[0].id, "0");
    EXPECT_EQ(obj.materials.materials[1].id, "1");
    const TextureData& red = obj.materials.materials[0].textures.at(0);
    EXPECT_EQ(red.filename, test::modelPath("red.png"));
    EXPECT_EQ(red.usage, TextureUsage::DIFFUSE);
    EXPECT_EQ(red.wrapS, 33071u);
    EXPECT_EQ(obj.materials.materials[1].textures.at(0).filename, test::modelPath("blue.png"));

    ASSERT_EQ(obj.nodes.nodes.size(), 2u);
    EXPECT_EQ(obj.nodes.nodes[0]->id, "quad");
    EXPECT_EQ(obj.nodes.nodes[1]->id, "tri");
    EXPECT_EQ(obj.nodes.nodes[1]->modelDatas.at(0)->subMeshId, "1");
    EXPECT_EQ(obj.nodes.nodes[1]->modelDatas.at(0)->materialId, "1");
}

TEST(BundleObjTest, ContentTable) {
    testing::ScratchDir dir;
    std::string tooMany;
    for (int i = 0; i < 65538; ++i) tooMany += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 1; i <= 65536; i += 3) {
        tooMany += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    }
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::vector<int> attributes;
    } const cases[] = {
        {"positions only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, {0}},
        {"uvs without normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n", true, {0, 2}},
        {"face beyond the positions", "v 0 0 0\nv 1 0 0\nf 1 2 9\n", false, {}},
        {"normal beyond the normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", false, {}},
        {"more vertices than 16 bits name", tooMany, false, {}},
        {"no file", "", false, {}},
    };
    for (const auto& c : cases) {
        const std::string path = c.text.empty() ? dir.path("missing.obj") : dir.write("c.obj", c.text);
        ObjModel obj;
        EXPECT_EQ(obj.load(path), c.loads) << c.name;
        if (!c.loads) continue;
        std::vector<int> attributes;
        for (const auto& a : obj.meshes.meshes.at(0)->attributes) attributes.push_back(a.attribute);
        EXPECT_EQ(attributes, c.attributes) << c.name;
    }
}

}  // namespace
}  // namespace tessel
