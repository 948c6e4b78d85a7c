/*
 * Tests Bundle3D reading binary .c3b files, built byte by byte with test::Bytes and
 * test::bundle(major, minor, references). Each reference is an id, a type code and a section.
 * Cases cover the header and reference table, meshes and vertex layout limits, materials, nodes,
 * skins and animations across format versions 0.1 to 0.7. Each case writes its bytes into a
 * scratch directory and loads them through a BundleHandle. Truncated data, counts beyond the file,
 * empty ids, deep nesting and loops between bones must fail or be bounded while the rest reads
 * normally. A timing test checks that skin bone lookups grow linearly with the number of links.
 */
#include <gtest/gtest.h>


#include "model_files.h"
#include "support/cpu_growth.h"
#include "support/log_lines.h"
#include "support/scratch_dir.h"
#include "tessel/3d/bundle3d.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/core/autorelease_pool.h"

namespace tessel {
namespace {

using test::Bytes;
using test::BundleHandle;
using test::Section;

// Reference type codes given to test::bundle, one per section kind, used as given.
constexpr uint32_t kNodes = 2, kAnimations = 3, kMaterials = 16, kMeshes = 34, kSkin = 36;

class BundleBinaryTest : public ::testing::Test {
protected:
    // Writes the bytes as a ".c3b" file and loads them into a fresh bundle.
    bool load(const std::string& bytes, const std::string& name = "m.c3b") {
        // Reloads the same fixture bundle with a newly written file. A bundle keeps a file it has
        // loaded, so each load needs a name of its own.
        return _bundle->load(_dir.write(name, bytes));
    }
    Bundle3D* bundle() { return _bundle.bundle; }

    testing::ScratchDir _dir;
    BundleHandle _bundle;
};

// Identity with x, y, z in m[12..14], the translation slots the node transforms are compared
// against.
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// The header is a four-byte magic "C3B\0", a two-byte version and a four-byte reference count.
// Eight bytes hold the magic and version but only half the count. A count of 0xFFFFFFF0 cannot fit
// in the file. Any empty reference id fails the whole load. The minor version prints in decimal,
// so minor 12 reads "0.12".
TEST_F(BundleBinaryTest, HeaderTable) {
    const std::string good = test::bundle(0, 5, {});
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"no references", good, true},
        {"T for B", std::string("C3T\0", 4) + good.substr(4), false},
        {"fourth magic byte set", std::string("C3B\1", 4) + good.substr(4), false},
        {"cut magic", "C3", false},
        {"cut version", std::string("C3B\0\0", 5), false},
        {"cut count", good.substr(0, 8), false},
        {"empty reference id", test::bundle(0, 6, {{"", kMeshes, Bytes()}}), false},
        {"one empty id among good ones",
         test::bundle(0, 6, {{"mesh", kMeshes, Bytes()}, {"", kSkin, Bytes()}}), false},
        {"count beyond the file", good.substr(0, 6) + Bytes().u32(0xFFFFFFF0u).data, false},
    };
    for (const auto& c : cases) {
        // A fresh handle per case keeps a failed load from affecting the next case.
        BundleHandle fresh;
        EXPECT_EQ(fresh->load(_dir.write("h.c3b", c.bytes)), c.loads) << c.name;
    }
    ASSERT_TRUE(load(good));
    EXPECT_EQ(bundle()->getVersion(), "0.5");
    ASSERT_TRUE(load(test::bundle(0, 12, {}), "v.c3b"));
    EXPECT_EQ(bundle()->getVersion(), "0.12");
}

struct VersionCase {
    const char* file;
    bool oldForm;       // "0.1" and "0.2": no part ids, nodes from the skin, one animation
    bool allKeyValues;  // every key carries rotation, scale and translation
};

// One strip model saved in every version must read to the same mesh, material, skeleton, skin and
// animations. The old forms differ only as VersionCase states, plus the material id and wrapS
// checked below.
TEST_F(BundleBinaryTest, SampleStripInEveryVersion) {
    const VersionCase cases[] = {
        {"strip_0_1.c3b", true, true},   {"strip_0_2.c3b", true, true},   {"strip_0_3.c3b", false, true},
        {"strip_0_4.c3b", false, false}, {"strip_0_5.c3b", false, false}, {"strip_0_6.c3b", false, false},
        {"strip_0_7.c3b", false, false},
    };
    const std::string dir = test::modelPath("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        BundleHandle b;
        ASSERT_TRUE(b->load(test::modelPath(c.file)));

        MeshDatas meshes;
        ASSERT_TRUE(b->loadMeshDatas(meshes));
        ASSERT_EQ(meshes.meshes.size(), 1u);
        const MeshData& mesh = *meshes.meshes[0];
        EXPECT_EQ(mesh.vertices.size(), 8u * 13u);
        ASSERT_EQ(mesh.attributes.size(), 4u);
        const int expectedAttributes[] = {0, 2, 7, 8};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(mesh.attributes[i].attribute, expectedAttributes[i]);
            EXPECT_EQ(mesh.attributes[i].type, 0x1406u);
            EXPECT_EQ(mesh.attributes[i].byteSize, mesh.attributes[i].size * 4);
        }
        ASSERT_EQ(mesh.partIndices.size(), 1u);
        EXPECT_EQ(mesh.partIndices[0].size(), 18u);
        EXPECT_EQ(mesh.partCount, 1);
        EXPECT_EQ(mesh.partIds, c.oldForm ? std::vector<std::string>{} : std::vector<std::string>{"strip_part"});
        // Stored ("0.6" on) or computed, the box is the strip's.
        EXPECT_EQ(mesh.partBoxes[0].min, Vec3(-0.5f, 0, 0));
        EXPECT_EQ(mesh.partBoxes[0].max, Vec3(0.5f, 3, 0));

        MaterialDatas materials;
        ASSERT_TRUE(b->loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        const MaterialData& material = materials.materials[0];
        EXPECT_EQ(material.id, c.oldForm ? "" : "strip_mat");
        const TextureData* texture = material.getTextureData(TextureUsage::DIFFUSE);
        ASSERT_NE(texture, nullptr);
        // Texture paths come back resolved against the model's own directory.
        EXPECT_EQ(texture->filename, dir + "strip.png");
        EXPECT_EQ(texture->wrapS, c.oldForm ? 33071u : 10497u);
        EXPECT_EQ(texture->wrapT, 33071u);

        NodeDatas nodes;
        ASSERT_TRUE(b->loadNodes(nodes));
        ASSERT_EQ(nodes.skeleton.size(), 1u);
        ASSERT_EQ(nodes.nodes.size(), 1u);
        // The skeleton is one chain, root, bone0, bone1, bone2, each with a single child. bone1
        // sits at (0, 1, 0) relative to bone0.
        const NodeData* bone = nodes.skeleton[0].get();
        EXPECT_EQ(bone->id, "root");
        for (const char* name : {"bone0", "bone1", "bone2"}) {
            ASSERT_EQ(bone->children.size(), 1u);
            bone = bone->children[0].get();
            EXPECT_EQ(bone->id, name);
        }
        EXPECT_TRUE(bone->children.empty());
        EXPECT_EQ(nodes.skeleton[0]->children[0]->children[0]->transform, translation(0, 1, 0));
        const NodeData& drawn = *nodes.nodes[0];
        EXPECT_EQ(drawn.id, c.oldForm ? "" : "strip");
        EXPECT_EQ(drawn.transform, Mat4());
        ASSERT_EQ(drawn.modelDatas.size(), 1u);
        EXPECT_EQ(drawn.modelDatas[0]->bones, (std::vector<std::string>{"bone0", "bone1", "bone2"}));
        EXPECT_EQ(drawn.modelDatas[0]->invBindPoses.at(2), translation(0, -2, 0));

        SkinData skin;
        // An empty id takes the file's skin. The node bone "root" is indexed after the three skin
        // bones, hence index 3. boneChildren maps root (3) to bone0 (0), and bone0 to bone1 (1).
        ASSERT_TRUE(b->loadSkinData("", &skin));
        EXPECT_EQ(skin.skinBoneNames.size(), 3u);
        EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"root"});
        EXPECT_EQ(skin.rootBoneIndex, 3);
        EXPECT_EQ(skin.boneChildren.at(3), std::vector<int>{0});
        EXPECT_EQ(skin.boneChildren.at(0), std::vector<int>{1});

        Animation3DData wave;
        ASSERT_TRUE(b->loadAnimationData("wave", &wave));
        EXPECT_EQ(wave.totalTime, 1.0f);
        ASSERT_EQ(wave.rotationKeys["bone1"].size(), 3u);
        EXPECT_EQ(wave.rotationKeys["bone1"][1].time, 0.5f);
        EXPECT_NEAR(wave.rotationKeys["bone1"][1].key.z, 0.258819f, 1e-6);
        EXPECT_EQ(wave.translationKeys["bone1"].size(), c.allKeyValues ? 3u : 0u);

        Animation3DData stretch;
        // Old forms hold one animation, so asking for "stretch" fails and leaves its data empty.
        EXPECT_EQ(b->loadAnimationData("stretch", &stretch), !c.oldForm);
        if (!c.oldForm) {
            EXPECT_EQ(stretch.totalTime, 2.0f);
            ASSERT_EQ(stretch.translationKeys["bone0"].size(), 2u);
            EXPECT_EQ(stretch.translationKeys["bone0"][1].key, Vec3(1, 0, 0));
            EXPECT_EQ(stretch.scaleKeys["bone2"][1].key, Vec3(2, 2, 2));
            EXPECT_EQ(stretch.rotationKeys["bone0"].size(), c.allKeyValues ? 2u : 0u);
        } else {
            EXPECT_TRUE(stretch.rotationKeys.empty());
        }
        Animation3DData first;
        // An empty id loads the first animation. The later failed lookup of "missing" leaves first
        // without the rotation keys it had just read.
        ASSERT_TRUE(b->loadAnimationData("", &first));
        EXPECT_EQ(first.totalTime, 1.0f);
        EXPECT_FALSE(b->loadAnimationData("missing", &first));
        EXPECT_TRUE(first.rotationKeys.empty());
    }
}

// A mesh section of one mesh: one float attribute per usage code given.
Bytes oldMesh(std::initializer_list<uint32_t> usages) {
    Bytes b;
    b.u32(static_cast<uint32_t>(usages.size()));
    for (uint32_t u : usages) b.u32(u).u32(1);
    b.u32(3).floats({1, 2, 3}).u32(1).u16(0);
    return b;
}

TEST_F(BundleBinaryTest, OldUsageCodes) {
    ASSERT_TRUE(load(test::bundle(0, 2, {{"m", kMeshes, oldMesh({0, 1, 2, 3, 4, 5, 6, 9})}})));
    MeshDatas meshes;
    ASSERT_TRUE(bundle()->loadMeshDatas(meshes));
    std::vector<int> attributes;
    for (const auto& a : meshes.meshes.at(0)->attributes) attributes.push_back(a.attribute);
    // Usage codes 3 and 6 both map to attribute 6; the other codes keep their order.
    // vertexFloatCount comes from the stored float count, 3.
    EXPECT_EQ(attributes, (std::vector<int>{0, 1, 2, 6, 7, 8, 6, 9}));
    EXPECT_EQ(meshes.meshes[0]->vertexFloatCount, 3);
}

TEST_F(BundleBinaryTest, MeshSectionEdges) {
    // One mesh of one 3-float attribute, one vertex, one part of one index.
    const auto mesh = [](uint32_t floatCount, uint32_t indexCount, bool box) {
        Bytes b;
        b.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
        b.u32(floatCount).floats({1, 2, 3}).u32(1).str("p").u32(indexCount).u16(0);
        if (box) b.floats({0, 0, 0, 1, 1, 1});
        return b;
    };
    struct Case {
        const char* name;
        uint8_t minor;
        Bytes section;
        bool loads;
        size_t meshCount;
    } const cases[] = {
        {"no meshes", 6, Bytes().u32(0), true, 0},
        {"computed box", 5, mesh(3, 1, false), true, 1},
        {"stored box", 6, mesh(3, 1, true), true, 1},
        {"stored box missing", 6, mesh(3, 1, false), false, 0},
        {"box cut by the end", 6, Bytes{mesh(3, 1, true).data.substr(0, mesh(3, 1, true).data.size() - 1)}, false, 0},
        {"index cut by the end", 5, Bytes{mesh(3, 1, false).data.substr(0, mesh(3, 1, false).data.size() - 1)}, false, 0},
        {"vertex count beyond the file", 5, mesh(0xFFFFFFF0u, 1, false), false, 0},
        {"index count beyond the file", 5, mesh(3, 0x7FFFFFFFu, false), false, 0},
        {"second mesh broken", 5, Bytes{Bytes().u32(2).data + mesh(3, 1, false).data.substr(4)}, false, 0},
    };
    for (const auto& c : cases) {
        BundleHandle b;
        ASSERT_TRUE(b->load(_dir.write("e.c3b", test::bundle(0, c.minor, {{"m", kMeshes, c.section}})))) << c.name;
        MeshDatas meshes;
        EXPECT_EQ(b->loadMeshDatas(meshes), c.loads) << c.name;
        EXPECT_EQ(meshes.meshes.size(), c.meshCount) << c.name;
    }
}

// A vertex layout's attribute count and their components must stay within
// limits far above real models, so that its stride fits an int.
TEST_F(BundleBinaryTest, VertexLayoutLimits) {
    // One mesh of the given attribute sizes, one vertex, one part of one index.
    const auto layout = [](bool oldForm, const std::vector<uint32_t>& sizes) {
        // The old form (0.2) has no mesh count and gives (usage, size) per attribute. The new form
        // has a mesh count and gives (size, type word, usage word). The vertex and index data are
        // the same.
        Bytes b;
        if (!oldForm) b.u32(1);
        b.u32(static_cast<uint32_t>(sizes.size()));
        for (uint32_t size : sizes) {
            if (oldForm) {
                b.u32(0).u32(size);
            } else {
                b.u32(size).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
            }
        }
        b.u32(3).floats({1, 2, 3});
        if (!oldForm) b.u32(1).str("p");
        b.u32(1).u16(0);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        int32_t stride;  // 0: refused
    } const cases[] = {
        {"64 attributes", std::vector<uint32_t>(64, 1), 256},
        {"65 attributes", std::vector<uint32_t>(65, 1), 0},
        {"8,193 attributes of 65,536 components", std::vector<uint32_t>(8193, 65536), 0},
        {"65,536 components in all", {65535, 1}, 65536 * 4},
        {"65,537 components in all", {40000, 25537}, 0},
        {"one attribute of 65,537 components", {65537}, 0},
    };
    for (const bool oldForm : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oldForm ? ", old form" : ""));
            const Bytes section = layout(oldForm, c.sizes);
            BundleHandle b;
            ASSERT_TRUE(b->load(_dir.write("l.c3b", test::bundle(0, oldForm ? 2 : 5, {{"m", kMeshes, section}}))));
            test::LogLines log;
            MeshDatas meshes;
            EXPECT_EQ(b->loadMeshDatas(meshes), c.stride > 0);
            EXPECT_EQ(log.count("refused"), c.stride > 0 ? 0u : 1u);
            if (c.stride > 0) EXPECT_EQ(meshes.meshes.at(0)->getPerVertexSize(), c.stride);
        }
    }
    // A layout made by hand beyond the limits has no stride.
    MeshData made;
    // Even a layout built without the reader gives a stride of 0 rather than a product too large
    // for an int.
    made.attributes.assign(8193, {65536, 0x1406, 0, 65536 * 4});
    EXPECT_EQ(made.getPerVertexSize(), 0);
}

// One bone track of one key with the given flags, in a version's animation.
Bytes oneKeyAnimation(bool counted, bool flagged, uint8_t flags, uint32_t keyCount = 1) {
    Bytes b;
    if (counted) b.u32(1);
    b.str("run").f32(2).u32(1).str("bone").u32(keyCount).f32(0.5f);
    if (flagged) b.u8(flags);
    if (!flagged || (flags & 1)) b.floats({0, 0, 0, 1});
    if (!flagged || (flags & 2)) b.floats({1, 1, 1});
    if (!flagged || (flags & 4)) b.floats({4, 5, 6});
    return b;
}

TEST_F(BundleBinaryTest, AnimationKeysAndLookup) {
    struct Case {
        const char* name;
        uint8_t minor;
        std::string referenceId;
        Bytes section;
        std::string askedId;
        bool loads;
        size_t rotations, scales, translations;
    } const cases[] = {
        {"0.3 key has all values", 3, "a", oneKeyAnimation(true, false, 0), "", true, 1, 1, 1},
        {"0.4 key with flags 0 is a time", 4, "a", oneKeyAnimation(true, true, 0), "", true, 0, 0, 0},
        {"0.4 translation only", 4, "a", oneKeyAnimation(true, true, 4), "run", true, 0, 0, 1},
        {"0.4 takes the first reference", 4, "other", oneKeyAnimation(true, true, 2), "run", true, 0, 1, 0},
        {"0.5 looks for <id>animation", 5, "runanimation", oneKeyAnimation(false, true, 1), "run", true, 1, 0, 0},
        {"0.5 empty id takes any", 5, "whatever", oneKeyAnimation(false, true, 1), "", true, 1, 0, 0},
        {"0.5 other reference id", 5, "walkanimation", oneKeyAnimation(false, true, 1), "run", false, 0, 0, 0},
        {"key count beyond the file", 5, "a", oneKeyAnimation(false, true, 0, 0xFFFFFFF0u), "", false, 0, 0, 0},
        {"key value cut by the end", 5, "a",
         Bytes{oneKeyAnimation(false, true, 4).data.substr(0, oneKeyAnimation(false, true, 4).data.size() - 2)}, "",
         false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        BundleHandle b;
        ASSERT_TRUE(b->load(_dir.write("a.c3b", test::bundle(0, c.minor, {{c.referenceId, kAnimations, c.section}}))))
            << c.name;
        Animation3DData data;
        // A key count the file cannot hold fails before anything is reserved
        // for it: reserving for 0xFFFFFFF0 keys would fail the allocation.
        EXPECT_EQ(b->loadAnimationData(c.askedId, &data), c.loads) << c.name;
        if (!c.loads) continue;
        EXPECT_EQ(data.totalTime, 2.0f) << c.name;
        EXPECT_EQ(data.rotationKeys["bone"].size(), c.rotations) << c.name;
        EXPECT_EQ(data.scaleKeys["bone"].size(), c.scales) << c.name;
        EXPECT_EQ(data.translationKeys["bone"].size(), c.translations) << c.name;
        if (c.translations) EXPECT_EQ(data.translationKeys["bone"][0].key, Vec3(4, 5, 6)) << c.name;
    }
}

// Fourteen zero floats fill the material's fixed fields before the texture count. Lowercase
// "diffuse" is not recognised and gives UNKNOWN. An unknown wrap word such as "MIRROR" gives 0,
// while "REPEAT", "CLAMP" and "GL_FLOAT" give the numbers expected below.
TEST_F(BundleBinaryTest, MaterialWords) {
    Bytes section;
    section.u32(1).str("mat");
    for (int i = 0; i < 14; ++i) section.f32(0);
    section.u32(2);
    section.str("t1").str("a.png").floats({0, 0, 1, 1}).str("diffuse").str("MIRROR").str("REPEAT");
    section.str("t2").str("b.png").floats({0, 0, 1, 1}).str("NORMAL").str("CLAMP").str("GL_FLOAT");
    ASSERT_TRUE(load(test::bundle(0, 6, {{"m", kMaterials, section}})));
    MaterialDatas materials;
    ASSERT_TRUE(bundle()->loadMaterials(materials));
    const MaterialData* m = materials.getMaterialData("mat");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->textures.size(), 2u);
    EXPECT_EQ(m->textures[0].usage, TextureUsage::UNKNOWN);
    EXPECT_EQ(m->textures[0].wrapS, 0u);
    EXPECT_EQ(m->textures[0].wrapT, 10497u);
    EXPECT_EQ(m->textures[0].filename, _dir.path("a.png"));
    EXPECT_EQ(m->textures[1].usage, TextureUsage::NORMAL);
    EXPECT_EQ(m->textures[1].wrapS, 33071u);
    EXPECT_EQ(m->textures[1].wrapT, 5126u);
    EXPECT_EQ(m->getTextureData(TextureUsage::NORMAL), &m->textures[1]);

    // An empty texture id fails the section.
    Bytes broken;
    broken.u32(1).str("mat");
    for (int i = 0; i < 14; ++i) broken.f32(0);
    // The texture id is empty, so loadMaterials fails even though the header loaded.
    broken.u32(1).str("").str("a.png");
    ASSERT_TRUE(load(test::bundle(0, 6, {{"m", kMaterials, broken}}), "b.c3b"));
    EXPECT_FALSE(bundle()->loadMaterials(materials));
    // Old "0.2" list: an empty path ends it.
    ASSERT_TRUE(load(test::bundle(0, 2, {{"m", kMaterials, Bytes().u32(3).str("a.png").str("").str("c.png")}}),
                     "c.c3b"));
    ASSERT_TRUE(bundle()->loadMaterials(materials));
    EXPECT_EQ(materials.materials.size(), 1u);
}

// A node of one part and `childCount` children. A broken node ends at its
// empty material id, where reading it fails, so what follows in the section
// would read as whole nodes if the reader went on after the failure.
void writeNode(Bytes& b, const std::string& id, bool broken, int childCount) {
    // Node layout: id, one zero byte, transform, part count 1, part id, material id. A whole node
    // then has two zero words and its child count.
    b.str(id).u8(0).matrix(translation(1, 2, 3).m).u32(1);
    b.str("part").str(broken ? "" : "mat");
    if (broken) return;
    b.u32(0).u32(0);
    b.u32(static_cast<uint32_t>(childCount));
}

TEST_F(BundleBinaryTest, NodeSectionFailures) {
    struct Case {
        const char* name;
        Bytes section;
        std::vector<std::string> roots;
    };
    // a fails, and b must not be read from a's leftover bytes. No root is kept, yet loadNodes
    // still returns true.
    Bytes brokenFirst;
    brokenFirst.u32(2);
    writeNode(brokenFirst, "a", true, 0);
    writeNode(brokenFirst, "b", false, 0);
    Bytes brokenChild;  // a(child x broken, child y), z
    // Child x fails, which ends a's child list and the root list alike. a is kept with no
    // children, and neither y nor z becomes a root.
    brokenChild.u32(2);
    writeNode(brokenChild, "a", false, 2);
    writeNode(brokenChild, "x", true, 0);
    writeNode(brokenChild, "y", false, 0);
    writeNode(brokenChild, "z", false, 0);
    Bytes manyFailing;
    // The huge count comes with no node bytes, so the first read fails and ends the list at once.
    manyFailing.u32(0xFFFFFFF0u);
    const Case cases[] = {
        {"a failed node ends its siblings", brokenFirst, {}},
        {"a failed child ends every enclosing list", brokenChild, {"a"}},
        // After the cases above, which fail at once if the reader goes on
        // after a failed node, instead of after 4 billion attempts here.
        {"a huge count of failing nodes", manyFailing, {}},
    };
    for (const auto& c : cases) {
        BundleHandle b;
        ASSERT_TRUE(b->load(_dir.write("n.c3b", test::bundle(0, 7, {{"n", kNodes, c.section}})))) << c.name;
        NodeDatas nodes;
        EXPECT_TRUE(b->loadNodes(nodes)) << c.name;
        std::vector<std::string> roots;
        for (const auto& n : nodes.nodes) roots.push_back(n->id);
        ASSERT_EQ(roots, c.roots) << c.name;
        if (!nodes.nodes.empty()) EXPECT_TRUE(nodes.nodes[0]->children.empty()) << c.name;
    }
}

TEST_F(BundleBinaryTest, NodeTransformsByVersionAndMode) {
    struct Case {
        uint8_t minor;
        int nodeCount;
        bool identity;
    } const cases[] = {{6, 1, true}, {6, 2, false}, {7, 1, false}, {3, 1, true}};
    for (const auto& c : cases) {
        Bytes section;
        section.u32(static_cast<uint32_t>(c.nodeCount));
        for (int i = 0; i < c.nodeCount; ++i) writeNode(section, "n", false, 0);
        BundleHandle b;
        ASSERT_TRUE(b->load(_dir.write("t.c3b", test::bundle(0, c.minor, {{"n", kNodes, section}}))));
        NodeDatas nodes;
        ASSERT_TRUE(b->loadNodes(nodes));
        ASSERT_EQ(nodes.nodes.size(), static_cast<size_t>(c.nodeCount));
        EXPECT_EQ(nodes.nodes[0]->transform, c.identity ? Mat4() : translation(1, 2, 3))
            << int(c.minor) << " " << c.nodeCount;
    }
}

TEST_F(BundleBinaryTest, DeepNodesReturnCleanly) {
    // 200,001 nested nodes. The reader keeps kMaxNodeDepth levels below the root, still returns
    // true, and returns without deep recursion. The depth is counted in parent-child links.
    constexpr int kDepth = 200000;
    Bytes section;
    section.u32(1);
    for (int i = 0; i < kDepth; ++i) writeNode(section, "d", false, 1);
    writeNode(section, "leaf", false, 0);
    ASSERT_TRUE(load(test::bundle(0, 7, {{"n", kNodes, section}})));
    NodeDatas nodes;
    EXPECT_TRUE(bundle()->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    int depth = 0;
    for (const NodeData* n = nodes.nodes[0].get(); !n->children.empty(); n = n->children[0].get()) ++depth;
    EXPECT_EQ(depth, Bundle3D::kMaxNodeDepth);
}

// Skin of the named skin bones with a root and links (bone, parent).
Bytes skinSection(const std::vector<std::string>& bones, const std::string& root,
                  const std::vector<std::pair<std::string, std::string>>& links, bool withLinkCount = true) {
    Bytes b;
    // Skin layout: an empty string and a matrix, then the bone count and each bone's name with a
    // matrix. Next comes the root name with translation (0, 7, 0), then the link count and each
    // link (bone, parent) with translation (0, 1, 0).
    b.str("").matrix().u32(static_cast<uint32_t>(bones.size()));
    for (const auto& n : bones) b.str(n).matrix();
    b.str(root).matrix(translation(0, 7, 0).m);
    if (!withLinkCount) return b;
    b.u32(static_cast<uint32_t>(links.size()));
    for (const auto& l : links) b.str(l.first).str(l.second).matrix(translation(0, 1, 0).m);
    return b;
}

// Each node and its depth, walking the trees.
void collect(const NodeData* n, int depth, std::vector<std::pair<std::string, int>>& out) {
    out.emplace_back(n->id, depth);
    for (const auto& c : n->children) collect(c.get(), depth + 1, out);
}

TEST_F(BundleBinaryTest, NodesFromTheSkin) {
    using Tree = std::vector<std::pair<std::string, int>>;
    struct Case {
        const char* name;
        Bytes section;
        Tree skeleton;
    } const cases[] = {
        {"chain with a node bone parent", skinSection({"a", "b"}, "r", {{"a", "r"}, {"b", "a"}}),
         {{"r", 0}, {"a", 1}, {"b", 2}}},
        {"no link count", skinSection({"a"}, "a", {}, false), {{"a", 0}}},
        {"loop between two bones", skinSection({"a", "b"}, "a", {{"b", "a"}, {"a", "b"}}), {{"a", 0}, {"b", 1}}},
        {"a bone its own parent", skinSection({"a", "b"}, "a", {{"a", "a"}, {"b", "a"}}), {{"a", 0}, {"b", 1}}},
        {"loop away from the root", skinSection({"r", "x", "y"}, "r", {{"x", "y"}, {"y", "x"}}), {{"r", 0}}},
        {"two parents", skinSection({"r", "a", "b"}, "r", {{"b", "r"}, {"b", "a"}, {"a", "r"}}),
         {{"r", 0}, {"b", 1}, {"a", 1}}},
    };
    for (const auto& c : cases) {
        BundleHandle b;
        ASSERT_TRUE(b->load(_dir.write("s.c3b", test::bundle(0, 2, {{"s", kSkin, c.section}})))) << c.name;
        NodeDatas nodes;
        ASSERT_TRUE(b->loadNodes(nodes)) << c.name;
        ASSERT_EQ(nodes.skeleton.size(), 1u) << c.name;
        Tree tree;
        collect(nodes.skeleton[0].get(), 0, tree);
        EXPECT_EQ(tree, c.skeleton) << c.name;
        ASSERT_EQ(nodes.nodes.size(), 1u) << c.name;
        // A skeleton taken from the skin comes with one drawn node whose id is empty.
        EXPECT_TRUE(nodes.nodes[0]->id.empty());
    }

    // "r" is named only as a parent: its node has no matrix of its own.
    BundleHandle b;
    ASSERT_TRUE(b->load(_dir.write("p.c3b", test::bundle(0, 1, {{"s", kSkin, skinSection({"a", "b"}, "a",
                                                                                         {{"b", "a"}, {"a", "r"}})}}))));
    SkinData skin;
    ASSERT_TRUE(b->loadSkinData("", &skin));
    EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"r"});
    EXPECT_TRUE(skin.nodeBoneOriginMatrices.empty());
    NodeDatas nodes;
    ASSERT_TRUE(b->loadNodes(nodes));
    EXPECT_EQ(nodes.skeleton.at(0)->id, "a");  // the root keeps its place
    EXPECT_EQ(nodes.skeleton[0]->transform, translation(0, 1, 0));

    // Without a skin: one empty node with one empty part.
    ASSERT_TRUE(b->load(_dir.write("none.c3b", test::bundle(0, 1, {}))));
    NodeDatas plain;
    ASSERT_TRUE(b->loadNodes(plain));
    EXPECT_TRUE(plain.skeleton.empty());
    ASSERT_EQ(plain.nodes.size(), 1u);
    ASSERT_EQ(plain.nodes[0]->modelDatas.size(), 1u);
    EXPECT_TRUE(plain.nodes[0]->modelDatas[0]->subMeshId.empty());
}

TEST_F(BundleBinaryTest, DeepSkinChainIsCut) {
    // A chain of 1,000 skin bones, each linked to the one before, is cut at kMaxNodeDepth like
    // nested nodes.
    constexpr int kBones = 1000;
    std::vector<std::string> bones;
    std::vector<std::pair<std::string, std::string>> links;
    for (int i = 0; i < kBones; ++i) {
        bones.push_back("b" + std::to_string(i));
        if (i > 0) links.emplace_back(bones[i], bones[i - 1]);
    }
    ASSERT_TRUE(load(test::bundle(0, 1, {{"s", kSkin, skinSection(bones, "b0", links)}})));
    NodeDatas nodes;
    ASSERT_TRUE(bundle()->loadNodes(nodes));
    int depth = 0;
    for (const NodeData* n = nodes.skeleton.at(0).get(); !n->children.empty(); n = n->children[0].get()) ++depth;
    EXPECT_EQ(depth, Bundle3D::kMaxNodeDepth);
}

// Skins of many links: every bone name is looked up several times, so the
// lookups must not grow with the number of bones. `pairs` skin bones hang on
// as many node bones under one root: twice as many links, built into a
// skeleton and a skin as a sprite would. The cost of 2,000 pairs against
// 16,000 grows about eightfold; lookups that scan the names make it grow
// about 64-fold (bench_model_limits measures the time itself).
TEST_F(BundleBinaryTest, ManySkinLinksCostLinearlyInTheirCount) {
    auto measure = [this](int pairs) {
        std::vector<std::string> skinBones;
        std::vector<std::pair<std::string, std::string>> links;
        // Each pair adds node bone n<i> under root and skin bone s<i> under n<i>. nodeBoneNames is
        // then the pairs plus root. Skin bones are indexed first, root comes at index pairs, and
        // n7 at pairs + 8.
        for (int i = 0; i < pairs; ++i) {
            skinBones.push_back("s" + std::to_string(i));
            links.emplace_back("n" + std::to_string(i), "root");
            links.emplace_back(skinBones.back(), links.back().first);
        }
        // A file of its own for each size: the bundle keeps a file it has loaded.
        EXPECT_TRUE(load(test::bundle(0, 2, {{"s", kSkin, skinSection(skinBones, "root", links)}}),
                         "links" + std::to_string(pairs) + ".c3b"));

        // Only the CPU time spent reading the skin and nodes and building the skeleton and
        // MeshSkin is measured, not writing the file.
        const double start = testing::threadCpuSeconds();
        SkinData skin;
        EXPECT_TRUE(bundle()->loadSkinData("", &skin));
        NodeDatas nodes;
        EXPECT_TRUE(bundle()->loadNodes(nodes));
        Skeleton3D* skeleton = Skeleton3D::create(nodes.skeleton);
        const ModelData& model = *nodes.nodes.at(0)->modelDatas.at(0);
        MeshSkin* meshSkin = MeshSkin::create(skeleton, model.bones, model.invBindPoses);
        const double seconds = testing::threadCpuSeconds() - start;

        EXPECT_EQ(skin.nodeBoneNames.size(), pairs + 1u);
        EXPECT_EQ(skin.getBoneNameIndex("n7"), pairs + 8);  // after "root"
        EXPECT_EQ(skeleton->getBoneCount(), 2u * pairs + 1);
        EXPECT_EQ(skeleton->getBoneByName("s7")->getParentBone(), skeleton->getBoneByName("n7"));
        EXPECT_EQ(meshSkin->getBoneCount(), static_cast<size_t>(pairs));
        const std::string last = "s" + std::to_string(pairs - 1);
        EXPECT_EQ(meshSkin->getBoneIndex(skeleton->getBoneByName(last)), pairs - 1);
        // Clearing the pool frees this size's skeleton and skin before the next size is measured.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        return seconds;
    };
    constexpr double kLimit = 32;  // half of quadratic, twice what linear work shows
    const double growth = testing::growthToEightTimes(2000, kLimit, measure);
    EXPECT_LT(growth, kLimit);
}

}  // namespace
}  // namespace tessel
