/*
 * Tests how Bundle3D reads text (.c3t) model bundles. Each case writes a JSON document to a
 * scratch directory, loads it through a BundleHandle, then calls one or more of the readers
 * loadMeshDatas, loadMaterials, loadNodes, loadSkinData and loadAnimationData and checks what they
 * return. A load must succeed before any reader is called, and the cases that reload the same
 * handle expect the readers to see the newest document. The cases cover the sample strip model in
 * two format versions, duplicate and unknown animation ids, part boxes and node filtering, count
 * and layout limits that refuse a mesh with a "refused" log line, documents too large to load,
 * members of the wrong type, and very deep or repeating hierarchies.
 */
#include <gtest/gtest.h>

#include "model_files.h"
#include "support/log_lines.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"

namespace tessel {
namespace {

using test::BundleHandle;

// Fixture with one scratch directory and one bundle that the load helper keeps reloading.
class BundleJsonTest : public ::testing::Test {
protected:
    // Each text gets its own file: the same path is not read twice.
    bool load(const std::string& text) {
        return _bundle->load(_dir.write("m" + std::to_string(_files++) + ".c3t", text));
    }
    Bundle3D* bundle() { return _bundle.bundle; }

    testing::ScratchDir _dir;
    BundleHandle _bundle;
    // Counter behind the file names, so successive calls write m0.c3t, m1.c3t, m2.c3t and so on.
    int _files = 0;
};

// The current sample strip and its 1.2 form must yield the same mesh, skeleton, skin and
// animations; they differ only in the reported version and in the material id, which is empty in
// the old form.
TEST_F(BundleJsonTest, SampleStrip) {
    for (const char* file : {"strip.c3t", "strip_1_2.c3t"}) {
        SCOPED_TRACE(file);
        const bool old = std::string(file) == "strip_1_2.c3t";
        BundleHandle b;
        // A fresh handle for each file, so the second pass does not share state with the first.
        ASSERT_TRUE(b->load(test::modelPath(file)));
        EXPECT_EQ(b->getVersion(), old ? "1.2" : "0.6");

        MeshDatas meshes;
        ASSERT_TRUE(b->loadMeshDatas(meshes));
        ASSERT_EQ(meshes.meshes.size(), 1u);
        EXPECT_EQ(meshes.meshes[0]->vertices.size(), 104u);
        EXPECT_EQ(meshes.meshes[0]->vertexFloatCount, 104);
        EXPECT_EQ(meshes.meshes[0]->partIndices.at(0).size(), 18u);
        EXPECT_EQ(meshes.meshes[0]->partBoxes.at(0).max, Vec3(0.5f, 3, 0));

        MaterialDatas materials;
        ASSERT_TRUE(b->loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        EXPECT_EQ(materials.materials[0].id, old ? "" : "strip_mat");
        // The texture name comes back as a full path beside the model, which is why the expected
        // value goes through modelPath.
        EXPECT_EQ(materials.materials[0].textures.at(0).filename, test::modelPath("strip.png"));

        NodeDatas nodes;
        ASSERT_TRUE(b->loadNodes(nodes));
        ASSERT_EQ(nodes.skeleton.size(), 1u);
        EXPECT_EQ(nodes.skeleton[0]->id, "root");
        EXPECT_EQ(nodes.skeleton[0]->children.at(0)->children.at(0)->id, "bone1");
        ASSERT_EQ(nodes.nodes.size(), 1u);
        EXPECT_EQ(nodes.nodes[0]->modelDatas.at(0)->bones.size(), 3u);

        SkinData skin;
        ASSERT_TRUE(b->loadSkinData("", &skin));
        EXPECT_EQ(skin.rootBoneIndex, 3);
        EXPECT_EQ(skin.boneChildren.at(1), std::vector<int>{2});

        Animation3DData data;
        ASSERT_TRUE(b->loadAnimationData("stretch", &data));
        EXPECT_EQ(data.totalTime, 2.0f);
        EXPECT_EQ(data.scaleKeys["bone2"].at(1).key, Vec3(2, 2, 2));
        // The same data object is filled again: an empty id still finds an animation, here the one
        // whose length is 1.
        ASSERT_TRUE(b->loadAnimationData("", &data));
        EXPECT_EQ(data.totalTime, 1.0f);
    }
}

TEST_F(BundleJsonTest, AnimationLookup) {
    // Two animations share the id "a"; the second has a bone with no keyframes and a scale of only
    // two numbers.
    ASSERT_TRUE(load(R"({"version":"0.6","animations":[
        {"id":"a","length":1,"bones":[{"boneId":"b","keyframes":[{"keytime":0,"translation":[1,2,3]}]}]},
        {"id":"a","length":2,"bones":[{"boneId":"b","keyframes":[{"keytime":0,"rotation":[0,0,1,0],"scale":[2,2]}]},
                                      {"boneId":"c"}]},
        {"id":"z","length":3}]})"));
    Animation3DData data;
    ASSERT_TRUE(bundle()->loadAnimationData("a", &data));
    EXPECT_EQ(data.totalTime, 2.0f);  // the later of the two
    // The first "a" carried the only translation key, and none of it remains once the later "a" is
    // taken.
    EXPECT_TRUE(data.translationKeys.empty());
    EXPECT_EQ(data.rotationKeys["b"].at(0).key.z, 1.0f);
    EXPECT_TRUE(data.scaleKeys.empty());  // two numbers are not a scale
    // An id that no animation has makes the call fail.
    EXPECT_FALSE(bundle()->loadAnimationData("y", &data));
    ASSERT_TRUE(load(R"({"version":"0.6","animations":[]})"));
    // With an empty animations array, even the empty id finds nothing.
    EXPECT_FALSE(bundle()->loadAnimationData("", &data));
}

TEST_F(BundleJsonTest, PartsBoxesAndNodes) {
    // Part "five" has a five-number aabb, "six" a full one, and "strings" has an index above 16
    // bits plus a string inside its box.
    ASSERT_TRUE(load(R"({"version":"0.7",
        "meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
                   "vertices":[0,0,0, 2,3,4],
                   "parts":[{"id":"five","indices":[0,1],"aabb":[9,9,9,9,9]},
                            {"id":"six","indices":[0],"aabb":[1,1,1,2,2,2]},
                            {"id":"strings","indices":[65537],"aabb":[1,1,1,2,2,"x"]}]}],
        "nodes":[{"id":"keep","transform":[1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1],"skeleton":1,
                  "parts":[{"meshpartid":"five","materialid":"m"}]},
                 {"id":"drop","parts":[{"meshpartid":"five","materialid":""}],
                  "children":[{"id":"lost","parts":[{"meshpartid":"five","materialid":"m"}]}]},
                 {"id":"bone","skeleton":true,"children":[{"id":"child","skeleton":false}]}]})"));
    MeshDatas meshes;
    ASSERT_TRUE(bundle()->loadMeshDatas(meshes));
    const MeshData& mesh = *meshes.meshes.at(0);
    EXPECT_EQ(mesh.partIds, (std::vector<std::string>{"five", "six", "strings"}));
    EXPECT_EQ(mesh.partBoxes[0].min, Vec3(0, 0, 0));  // 5 numbers: computed
    EXPECT_EQ(mesh.partBoxes[0].max, Vec3(2, 3, 4));
    EXPECT_EQ(mesh.partBoxes[1].max, Vec3(2, 2, 2));
    EXPECT_EQ(mesh.partIndices[2], std::vector<uint16_t>{1});  // low 16 bits
    // The box holding a string is computed as well: index 65537 keeps its low bits, giving 1, and
    // vertex 1 is (2,3,4), so the maximum is (2,3,4).
    EXPECT_EQ(mesh.partBoxes[2].max, Vec3(2, 3, 4));

    NodeDatas nodes;
    ASSERT_TRUE(bundle()->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);  // "skeleton": 1 is not true; "drop" goes with its child
    EXPECT_EQ(nodes.nodes[0]->id, "keep");
    EXPECT_EQ(nodes.nodes[0]->transform.m[12], 5.0f);  // "0.7" keeps the matrix
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    // true makes "bone" a skeleton root, and its child stays even though that child says skeleton
    // false.
    EXPECT_EQ(nodes.skeleton[0]->children.at(0)->id, "child");
}

// Old meshes state their counts apart from their arrays: values the arrays
// lack are zero, up to a reach past them beyond which the mesh is refused.
TEST_F(BundleJsonTest, OldMeshCountsZeroFillWithinReach) {
    // Builds an old-form mesh with six vertex values and two indices, varying only the stated
    // vertexsize and indexnum; both are spliced in raw, so they can be strings or negative.
    const auto text = [](const std::string& vertexSize, const std::string& indexNum) {
        return R"({"version":[1,2],"mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT",
            "attribute":"VERTEX_ATTRIB_POSITION"}],"body":[{"vertexsize":)" +
               vertexSize + R"(,"vertices":[1,2,3,4,5,6],"indexnum":)" + indexNum + R"(,"indices":[1,1]}]}]})";
    };
    // Counts may go this far past the array lengths and still load: 6 + reach vertex values pass,
    // 7 + reach are refused.
    const int reach = 65536;
    // Each case gives the stated counts, whether the mesh loads, and the sizes expected; a count
    // written as a string yields zero vertices but still loads.
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        size_t vertices, indices;
    } const cases[] = {
        {"all of them", text("6", "2"), true, 6, 2},
        {"fewer than there are", text("3", "1"), true, 3, 1},
        {"beyond the arrays: zero-filled", text("9", "4"), true, 9, 4},
        {"as far as the reach", text(std::to_string(6 + reach), std::to_string(2 + reach)), true, 6 + reach,
         2 + reach},
        {"one vertex value past the reach", text(std::to_string(7 + reach), "2"), false, 0, 0},
        {"one index past the reach", text("6", std::to_string(3 + reach)), false, 0, 0},
        {"two billion", text("2000000000", "2"), false, 0, 0},
        {"negative", text("-5", "2"), false, 0, 0},
        {"not a number", text("\"6\"", "2"), true, 0, 2},
    };
    // The fixture bundle is reloaded for every case, each time from a new file.
    for (const auto& c : cases) {
        ASSERT_TRUE(load(c.text)) << c.name;
        test::LogLines log;
        MeshDatas meshes;
        EXPECT_EQ(bundle()->loadMeshDatas(meshes), c.loads) << c.name;
        EXPECT_EQ(log.count("refused"), c.loads ? 0u : 1u) << c.name;
        if (!c.loads) continue;
        const MeshData& mesh = *meshes.meshes.at(0);
        ASSERT_EQ(mesh.vertices.size(), c.vertices) << c.name;
        ASSERT_EQ(mesh.partIndices.at(0).size(), c.indices) << c.name;
        // vertexFloatCount follows the stated count rather than the array, so "9" gives 9.
        EXPECT_EQ(mesh.vertexFloatCount, static_cast<int32_t>(c.vertices)) << c.name;
        for (size_t i = 0; i < c.vertices; ++i) {
            // The first six values come from the array as 1 to 6 and the rest are zero; for "9",
            // values 6, 7 and 8 are 0.
            ASSERT_EQ(mesh.vertices[i], i < 6 ? float(i + 1) : 0.0f) << c.name << " value " << i;
        }
        for (size_t i = 0; i < c.indices; ++i) ASSERT_EQ(mesh.partIndices[0][i], i < 2 ? 1 : 0) << c.name;
    }
}

TEST_F(BundleJsonTest, VertexLayoutLimits) {
    // Builds count identical position attributes of the given size, in either the old body form or
    // the 0.6 parts form, around a three-value mesh.
    const auto text = [](bool oldForm, size_t count, int size) {
        std::string attributes;
        for (size_t i = 0; i < count; ++i) {
            attributes += std::string(i ? "," : "") + R"({"size":)" + std::to_string(size) +
                          R"(,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"})";
        }
        if (oldForm) {
            return R"({"version":[1,2],"mesh":[{"attributes":[)" + attributes +
                   R"(],"body":[{"vertexsize":3,"vertices":[1,2,3],"indexnum":1,"indices":[0]}]}]})";
        }
        return R"({"version":"0.6","meshes":[{"attributes":[)" + attributes +
               R"(],"vertices":[1,2,3],"parts":[{"id":"p","indices":[0]}]}]})";
    };
    // 64 attributes load and 65 do not; two attributes are well within that count, so their
    // refusal comes from having 40,000 components each.
    struct Case {
        const char* name;
        size_t count;
        int size;
        bool loads;
    } const cases[] = {
        {"64 attributes", 64, 1, true},
        {"65 attributes", 65, 1, false},
        {"8,193 attributes of 65,536 components", 8193, 65536, false},
        {"two attributes of 40,000 components", 2, 40000, false},
    };
    // Both forms must enforce the same limits and log one refusal each.
    for (const bool oldForm : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oldForm ? ", old form" : ""));
            ASSERT_TRUE(load(text(oldForm, c.count, c.size)));
            test::LogLines log;
            MeshDatas meshes;
            EXPECT_EQ(bundle()->loadMeshDatas(meshes), c.loads);
            EXPECT_EQ(log.count("refused"), c.loads ? 0u : 1u);
        }
    }
}

// A parsed document costs many times its text: a text bundle is refused
// beyond a size and a number of values, which bound its memory
// (bench_model_limits measures it).
TEST_F(BundleJsonTest, HugeDocumentsAreRefused) {
    struct Case {
        const char* name;
        std::string text;
    } const cases[] = {
        {"ten million vertex values",
         R"({"version":"0.6","meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT",)"
         R"("attribute":"VERTEX_ATTRIB_POSITION"}],"vertices":[)" +
             [] {
                 std::string values;
                 // The string reaches 19,999,999 characters: "0" followed by 9,999,999 copies of
                 // ",0", so reserving first avoids repeated regrowth.
                 values.reserve(20'000'000);
                 for (int i = 0; i < 10'000'000; ++i) values += i ? ",0" : "0";
                 return values;
             }() +
             "]}]}"},
        {"33 MiB of blanks", "{" + std::string(33u << 20, ' ') + "}"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file name and uses a fresh handle; the refusal must come
        // from load itself, before any reader runs.
        const std::string path = _dir.write("huge.c3t", c.text);
        test::LogLines log;
        BundleHandle b;
        EXPECT_FALSE(b->load(path)) << c.name;
        EXPECT_EQ(log.count("refused"), 1u) << c.name;
    }
}

TEST_F(BundleJsonTest, MembersOfTheWrongTypeCountAsMissing) {
    // Documents whose members have the wrong JSON type: a top-level array, scalars or objects
    // where arrays are expected, and the 0.2 form with textures given once as a number and once as
    // a string.
    const char* documents[] = {
        R"([1,2,3])",
        R"({"version":3,"meshes":{"a":1},"materials":"x","nodes":{},"skin":7,"animations":{}})",
        R"({"version":"0.6","meshes":[1,{"attributes":[3,{"size":"x"}],"vertices":"v","parts":[1,{"indices":{}}]}],
            "materials":[1,{"id":3,"textures":[2,{"filename":4,"type":[]}]}],
            "nodes":[1,{"id":[],"transform":{},"parts":[3]},{"parts":[{"meshpartid":"a","materialid":"b",
            "bones":[{"node":3}]}]},{"children":7,"transform":["a",2]}],
            "skin":[{"bones":[1,{"node":2,"bindshape":"m"}]},{"id":5,"tansform":3,"children":[4,{"id":"c"}]}],
            "animations":[1,{"id":"x","length":"l","bones":[1,{"boneId":2,"keyframes":[1,{"keytime":"t",
            "rotation":[1,"a",3,4],"translation":{}}]}]}]})",
        R"({"version":[1],"mesh":[3],"material":[{"base":3}],"animation":[2],"skin":[{"bones":{}}]})",
        R"({"version":"0.2","mesh":[{"body":[]}],"material":[{"textures":5},{"textures":"t.png"}]})",
    };
    for (const char* doc : documents) {
        SCOPED_TRACE(doc);
        // Each document is only passed to readEverything; no result is checked here.
        test::readEverything(_dir.write("w.c3t", doc));
    }
    // Of the last document's two materials, only one comes back, with the string textures taken as
    // one filename beside the model file.
    ASSERT_TRUE(load(documents[4]));
    MaterialDatas materials;
    ASSERT_TRUE(bundle()->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);
    ASSERT_EQ(materials.materials[0].textures.size(), 1u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, _dir.path("t.png"));
}

TEST_F(BundleJsonTest, DeepDocumentsReturnCleanly) {
    // 200,000 levels, far beyond kMaxNodeDepth, nested in both the node form and the 1.2 skin
    // form.
    constexpr int kDepth = 200000;
    std::string nodes = R"({"version":"0.7","nodes":[)";
    std::string skin = R"({"version":"1.2","skin":[{"bones":[{"node":"b0"}]},)";
    for (int i = 0; i < kDepth; ++i) {
        nodes += R"({"id":"n","children":[)";
        // Skin ids cycle from b0 to b299, so b0 appears again 300 levels down.
        skin += R"({"id":"b)" + std::to_string(i % 300) + R"(","children":[)";
    }
    // An empty innermost object closes the nesting before the brackets are unwound.
    nodes += "{}";
    skin += "{}";
    for (int i = 0; i < kDepth; ++i) {
        nodes += "]}";
        skin += "]}";
    }
    nodes += "]}";
    skin += "]}";

    ASSERT_TRUE(load(nodes));
    NodeDatas tree;
    ASSERT_TRUE(bundle()->loadNodes(tree));
    int depth = 0;
    // Follows first children down; the number of links equals kMaxNodeDepth, so every deeper level
    // is cut off.
    for (const NodeData* n = tree.nodes.at(0).get(); !n->children.empty(); n = n->children[0].get()) ++depth;
    EXPECT_EQ(depth, Bundle3D::kMaxNodeDepth);

    // Ids repeat every 300 levels: the links that would close a loop go.
    BundleHandle b;
    // A separate handle and file keep the skin document apart from the fixture bundle.
    ASSERT_TRUE(b->load(_dir.write("s.c3t", skin)));
    NodeDatas bones;
    ASSERT_TRUE(b->loadNodes(bones));
    ASSERT_EQ(bones.skeleton.size(), 1u);
    EXPECT_EQ(bones.skeleton[0]->id, "b0");
}

TEST_F(BundleJsonTest, RepeatedIdInTheHierarchy) {
    // The bones are a and b; a nests b, which nests a and b again, and a also has a second child
    // b.
    ASSERT_TRUE(load(R"({"version":[1,2],"skin":[{"bones":[{"node":"a"},{"node":"b"}]},
        {"id":"a","children":[{"id":"b","children":[{"id":"a"},{"id":"b"}]},{"id":"b"}]}]})"));
    NodeDatas nodes;
    ASSERT_TRUE(bundle()->loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    const NodeData& a = *nodes.skeleton[0];
    EXPECT_EQ(a.id, "a");
    // Of a's two b children only one remains, and the repeated a and b beneath it are gone.
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0]->id, "b");
    EXPECT_TRUE(a.children[0]->children.empty());
}

}  // namespace
}  // namespace tessel
