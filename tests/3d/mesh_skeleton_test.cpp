/*
 * Checks how mesh data becomes vertex and index data with boxes, how a mesh's material id follows
 * blend changes, and how a skeleton orders and poses bones, a skin builds its matrix palette and a
 * bone blends animation states. lineMesh and boneTree give points and translations whose expected
 * boxes and matrices can be traced by hand. Each test runs under HeadlessDirectorTest, whose
 * director supplies the texture cache.
 */
#include <gtest/gtest.h>

#include "support/headless_director.h"
#include "support/log_lines.h"
#include "tessel/3d/attach_node.h"
#include "tessel/3d/mesh.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/mesh_vertex_data.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/renderer/vertex_buffer.h"

namespace tessel {
namespace {

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Four position-only vertices on the x axis at 0, 1, 2 and 3.
MeshData lineMesh(std::vector<std::vector<uint16_t>> parts, std::vector<AABB> boxes) {
    MeshData mesh;
    // One attribute of three floats, 12 bytes, so vertex i starts at float 3i.
    mesh.attributes.push_back({3, GL_FLOAT, kModelAttribPosition, 12});
    mesh.attributeCount = 1;
    for (int i = 0; i < 4; ++i) mesh.vertices.insert(mesh.vertices.end(), {float(i), 0, 0});
    mesh.partIndices = std::move(parts);
    mesh.partBoxes = std::move(boxes);
    // Always three ids, whatever the number of parts.
    mesh.partIds = {"a", "b", "c"};
    return mesh;
}

using MeshTest = test::HeadlessDirectorTest;

TEST_F(MeshTest, IndexDataBoxesStoredOrComputed) {
    const AABB stored(Vec3(-1, -1, -1), Vec3(9, 9, 9));
    struct Case {
        const char* name;
        std::vector<AABB> boxes;
        Vec3 maxOfFirst;
    } const cases[] = {
        {"three boxes kept", {stored, stored, stored}, Vec3(9, 9, 9)},
        {"one box: all computed", {stored}, Vec3(1, 0, 0)},
    };
    for (const auto& c : cases) {
        // Stored boxes are kept only with one per part; one box for three parts makes every box
        // computed, so part {0, 1} gets max (1, 0, 0) from vertex 1.
        const MeshData data = lineMesh({{0, 1}, {2, 3}, {}}, c.boxes);
        MeshVertexData* vertexData = MeshVertexData::create(data);
        ASSERT_NE(vertexData, nullptr) << c.name;
        ASSERT_EQ(vertexData->getMeshIndexDataCount(), 3u) << c.name;
        EXPECT_EQ(vertexData->getMeshIndexDataByIndex(0)->getAABB().max, c.maxOfFirst) << c.name;
        EXPECT_EQ(vertexData->getMeshIndexDataById("b")->getId(), "b") << c.name;
        EXPECT_EQ(vertexData->getSizePerVertex(), 12) << c.name;
        EXPECT_TRUE(vertexData->hasVertexAttrib(kModelAttribPosition)) << c.name;
        EXPECT_FALSE(vertexData->hasVertexAttrib(kModelAttribNormal)) << c.name;
    }
    // An empty index list keeps its place with the empty box.
    MeshVertexData* computed = MeshVertexData::create(lineMesh({{0, 1}, {2, 3}, {}}, {}));
    EXPECT_EQ(computed->getMeshIndexDataByIndex(2)->getAABB().min, Vec3(99999, 99999, 99999));
    // Part {2, 3} spans x from 2 to 3.
    EXPECT_EQ(computed->getMeshIndexDataByIndex(1)->getAABB().min, Vec3(2, 0, 0));
    // A part naming a vertex past the four is left empty.
    MeshVertexData* beyond = MeshVertexData::create(lineMesh({{0, 1}, {2, 4}}, {}));
    EXPECT_EQ(beyond->getMeshIndexDataByIndex(0)->getIndexBuffer()->getIndexNumber(), 2);
    EXPECT_EQ(beyond->getMeshIndexDataByIndex(1)->getIndexBuffer(), nullptr);
    // A mesh on a part with no index buffer reports zero indices.
    EXPECT_EQ(Mesh::create("m", beyond->getMeshIndexDataByIndex(1))->getIndexCount(), 0);
    // A mesh without vertices makes no vertex data.
    MeshData empty;
    empty.attributes.push_back({3, GL_FLOAT, kModelAttribPosition, 12});
    // An attribute alone is not enough: with no vertices create returns null.
    EXPECT_EQ(MeshVertexData::create(empty), nullptr);
}

TEST_F(MeshTest, MaterialIdFollowsBlendChangesOnly) {
    MeshVertexData* data = MeshVertexData::create(lineMesh({{0, 1, 2}}, {}));
    Mesh* mesh = Mesh::create("m", data->getMeshIndexDataByIndex(0));
    // Part indices are 16-bit, so the mesh draws with unsigned shorts.
    EXPECT_EQ(mesh->getIndexFormat(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(mesh->getIndexCount(), 3);
    EXPECT_EQ(mesh->getAABB().max, Vec3(2, 0, 0));
    mesh->setGLProgramState(GLProgramState::getForProgramKey(SHADER_3D_POSITION));
    Image* image = new Image();
    const unsigned char pixel[4] = {255, 255, 255, 255};
    // One white pixel of four bytes.
    ASSERT_TRUE(image->initFromRawPixels(pixel, 4, 1, 1, 8));
    mesh->setTexture(director()->getTextureCache()->addImage(image, "white"));
    image->release();
    const uint32_t id = mesh->getMeshCommand().getMaterialId();
    EXPECT_NE(id, 0u);
    // Setting the blend it already has keeps the id; only a different blend function makes a new
    // one.
    mesh->setBlendFunc(mesh->getBlendFunc());
    EXPECT_EQ(mesh->getMeshCommand().getMaterialId(), id);
    mesh->setBlendFunc(BlendFunc::ADDITIVE_ALPHA);
    EXPECT_NE(mesh->getMeshCommand().getMaterialId(), id);
}

// root(T(1,0,0)) -> a(T(0,2,0)) -> b(T(0,0,3)), and a second child c of root.
std::unique_ptr<NodeData> boneTree() {
    auto node = [](const char* id, const Mat4& m) {
        auto n = std::make_unique<NodeData>();
        n->id = id;
        n->transform = m;
        return n;
    };
    auto root = node("root", translation(1, 0, 0));
    auto a = node("a", translation(0, 2, 0));
    a->children.push_back(node("b", translation(0, 0, 3)));
    root->children.push_back(std::move(a));
    // Root's second child is also named "a", at T(5,5,5), so name lookups meet two bones of that
    // name.
    root->children.push_back(node("a", translation(5, 5, 5)));
    return root;
}

TEST_F(MeshTest, SkeletonOrderPosesAndLookup) {
    std::vector<std::unique_ptr<NodeData>> roots;
    roots.push_back(boneTree());
    Skeleton3D* skeleton = Skeleton3D::create(roots);
    std::vector<std::string> order;
    for (Bone3D* bone : skeleton->getBones()) order.push_back(bone->getName());
    // Each bone comes after its children: b before the a that holds it, and both a's before root.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "a", "root"}));
    // The first "a" in that order: the deeper one's parent.
    Bone3D* a = skeleton->getBoneByName("a");
    EXPECT_EQ(a, skeleton->getBoneByIndex(1));
    EXPECT_EQ(skeleton->getBoneByName("missing"), nullptr);
    skeleton->updateBoneMatrix();
    // b's world is root × a × b = T(1,0,0) T(0,2,0) T(0,0,3) = T(1,2,3).
    EXPECT_EQ(skeleton->getBoneByName("b")->getWorldMat(), translation(1, 2, 3));

    // A skin of two bones and a name the skeleton lacks: nine palette rows,
    // the first three rows of world x inverse bind pose.
    MeshSkin* skin = MeshSkin::create(skeleton, {"root", "b", "nowhere"},
                                      {translation(-1, 0, 0), translation(0, 0, -1), Mat4()});
    ASSERT_EQ(skin->getBoneCount(), 3u);
    // Three bones of three Vec4 rows each; nowhere still takes its rows.
    EXPECT_EQ(skin->getMatrixPaletteSize(), 9);
    const Vec4* palette = skin->getMatrixPalette();
    // root: T(1,0,0) × T(-1,0,0) is the identity, so its first row is (1, 0, 0, 0).
    EXPECT_EQ(palette[0], Vec4(1, 0, 0, 0));
    EXPECT_EQ(palette[3], Vec4(1, 0, 0, 1));  // b: T(1,2,3) x T(0,0,-1) = T(1,2,2)
    EXPECT_EQ(palette[4], Vec4(0, 1, 0, 2));
    EXPECT_EQ(palette[5], Vec4(0, 0, 1, 2));
    // a is not in the skin, so its inverse bind pose comes back as the identity.
    EXPECT_EQ(skin->getInvBindPose(a), Mat4());
    EXPECT_EQ(skin->getInvBindPose(skeleton->getBoneByName("b")), translation(0, 0, -1));

    // An attach node at the origin sits on its bone.
    AttachNode* attach = AttachNode::create(skeleton->getBoneByName("b"));
    // At the origin the attach node takes the bone's world T(1,2,3); moving it by (1, 0, 0) adds
    // one to x.
    EXPECT_EQ(attach->getNodeToParentTransform(), translation(1, 2, 3));
    attach->setPosition3D(Vec3(1, 0, 0));
    EXPECT_EQ(attach->getNodeToParentTransform(), translation(2, 2, 3));
}

// Vertices name palette slots by position in the skin's bone list: a bone
// the skeleton lacks keeps its slot, so the bones after it stay paired with
// their poses and their vertices.
TEST_F(MeshTest, SkinBoneMissingFromTheSkeletonKeepsItsSlot) {
    // Skeleton a(T(1,0,0)) -> c(T(0,2,0)); the skin names a, b, c.
    auto a = std::make_unique<NodeData>();
    a->id = "a";
    a->transform = translation(1, 0, 0);
    auto c = std::make_unique<NodeData>();
    c->id = "c";
    c->transform = translation(0, 2, 0);
    a->children.push_back(std::move(c));
    std::vector<std::unique_ptr<NodeData>> roots;
    roots.push_back(std::move(a));
    Skeleton3D* skeleton = Skeleton3D::create(roots);
    // World matrices are made before the skin reads them.
    skeleton->updateBoneMatrix();

    test::LogLines log;
    MeshSkin* skin = MeshSkin::create(skeleton, {"a", "b", "c"},
                                      {translation(0, 0, 5), translation(0, 0, 6), translation(0, 0, 7)});
    EXPECT_EQ(log.count("not in the skeleton"), 1u);
    ASSERT_EQ(skin->getBoneCount(), 3u);
    // Slot 1 stays empty rather than closing up, so c keeps index 2 and its own pose.
    EXPECT_EQ(skin->getBoneByIndex(1), nullptr);
    EXPECT_EQ(skin->getBoneByIndex(2), skeleton->getBoneByName("c"));
    EXPECT_EQ(skin->getBoneIndex(skeleton->getBoneByName("c")), 2);
    EXPECT_EQ(skin->getInvBindPose(skeleton->getBoneByName("c")), translation(0, 0, 7));
    ASSERT_EQ(skin->getMatrixPaletteSize(), 9);
    const Vec4* palette = skin->getMatrixPalette();
    // a: T(1,0,0) x T(0,0,5).
    EXPECT_EQ(palette[0], Vec4(1, 0, 0, 1));
    EXPECT_EQ(palette[2], Vec4(0, 0, 1, 5));
    // b: the identity, its vertices stay where the model put them.
    EXPECT_EQ(palette[3], Vec4(1, 0, 0, 0));
    EXPECT_EQ(palette[4], Vec4(0, 1, 0, 0));
    EXPECT_EQ(palette[5], Vec4(0, 0, 1, 0));
    // c: T(1,2,0) x T(0,0,7).
    EXPECT_EQ(palette[6], Vec4(1, 0, 0, 1));
    EXPECT_EQ(palette[7], Vec4(0, 1, 0, 2));
    EXPECT_EQ(palette[8], Vec4(0, 0, 1, 7));
    EXPECT_EQ(log.count("not in the skeleton"), 1u) << "logged once, not per palette";

    // A skin whose first name is missing boxes its mesh from the first bone
    // there is; one with no bone at all keeps the part's box.
    MeshVertexData* data = MeshVertexData::create(lineMesh({{0, 1}}, {}));
    // The name "gone" is passed over, and c's matrix moves the part's max (1, 0, 0).
    Mesh* moved = Mesh::create("m", data->getMeshIndexDataByIndex(0),
                               MeshSkin::create(skeleton, {"gone", "c"}, {Mat4(), translation(0, 0, 1)}));
    EXPECT_EQ(moved->getAABB().max, Vec3(2, 2, 1));  // c's world T(1,2,0) x T(0,0,1)
    Mesh* still = Mesh::create("m", data->getMeshIndexDataByIndex(0), MeshSkin::create(skeleton, {"gone"}, {Mat4()}));
    // With no bone found, the part's own box is kept.
    EXPECT_EQ(still->getAABB().max, Vec3(1, 0, 0));
}

TEST_F(MeshTest, BlendStates) {
    const float t1[3] = {2, 4, 6};
    const float s1[3] = {2, 2, 2};
    // 0.6 squared plus 0.8 squared is 1, so q is a unit quaternion, and minusQ is the same
    // rotation with every sign flipped.
    const float q[4] = {0, 0.6f, 0, 0.8f};
    const float minusQ[4] = {0, -0.6f, 0, -0.8f};
    // The tags only tell states apart: each address is one state.
    int tagA = 0;
    int tagB = 0;
    struct Case {
        const char* name;
        std::function<void(Bone3D*)> apply;
        Vec3 translation;
        Vec3 scale;
        Quaternion rotation;
    } const cases[] = {
        {"one state of weight 0.3 applies unweighted",
         [&](Bone3D* b) { b->setAnimationValue(t1, q, s1, &tagA, 0.3f); }, Vec3(2, 4, 6), Vec3(2, 2, 2),
         Quaternion(0, 0.6f, 0, 0.8f)},
        {"q and -q blend to q",
         [&](Bone3D* b) {
             b->setAnimationValue(nullptr, q, nullptr, &tagA, 1);
             // Both name the same rotation, and the blend keeps q's sign instead of cancelling
             // them to zero.
             b->setAnimationValue(nullptr, minusQ, nullptr, &tagB, 1);
         },
         Vec3(0, 0, 0), Vec3(1, 1, 1), Quaternion(0, 0.6f, 0, 0.8f)},
        {"weights summing to 0 collapse",
         [&](Bone3D* b) {
             b->setAnimationValue(t1, q, s1, &tagA, 1);
             b->setAnimationValue(t1, q, s1, &tagB, -1);
         },
         Vec3(0, 0, 0), Vec3(0, 0, 0), Quaternion()},
        {"halves average",
         [&](Bone3D* b) {
             // A part a state lacks counts as its neutral value in the average: translation
             // (2,4,6) and zero give (1,2,3), scale 1 and 2 give 1.5.
             b->setAnimationValue(t1, nullptr, nullptr, &tagA, 1);
             b->setAnimationValue(nullptr, nullptr, s1, &tagB, 1);
         },
         Vec3(1, 2, 3), Vec3(1.5f, 1.5f, 1.5f), Quaternion()},
    };
    for (const auto& c : cases) {
        Bone3D* bone = Bone3D::create("b");
        c.apply(bone);
        // Marks the world matrix stale so getWorldMat folds the blend states into it.
        bone->setWorldMatDirty(true);
        Mat4 expected;
        // Translation, then rotation, then scale, each multiplied on the right.
        Mat4::createTranslation(c.translation, &expected);
        expected.rotate(c.rotation);
        expected.scale(c.scale);
        const Mat4& world = bone->getWorldMat();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], expected.m[i], 1e-5) << c.name << " " << i;
        // Making the world matrix uses up the blend states, so each bone ends with none.
        EXPECT_TRUE(bone->getBlendStates().empty()) << c.name;
    }
}

}  // namespace
}  // namespace tessel
