/*
 * Renders 3D sprites in a headless scene and checks pixels, drawn batches and mesh commands, and
 * the structure a model file gives a sprite: meshes, child sprites, skeleton, attach nodes and the
 * program states shared through the sprite cache. Each test adds sprites to the scene made in
 * SetUp and calls stepFrame to draw before reading any pixel. TearDown clears the static Animate3D
 * transitions before the director goes. twoBoxes builds a two-node model by copying box.c3t's
 * first node into a scratch file, and screenshot writes a frame only when an environment variable
 * names a folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <regex>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model_files.h"
#include "support/headless_director.h"
#include "support/png_writer.h"
#include "support/scratch_dir.h"
#include "tessel/3d/animate3d.h"
#include "tessel/3d/attach_node.h"
#include "tessel/3d/mesh_skin.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/3d/sprite3d_cache.h"
#include "tessel/content/action_interval.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/scene/draw_node.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what) {
    // A tolerance of 3 per channel absorbs rounding in blending, such as opacity 128 giving 128
    // rather than 127.5.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 3) << what << " channel " << i;
}

// Sprites in a running scene on the 64 x 48 headless view, seen by the
// default 3D camera: one point of the z = 0 plane is one pixel.
class Sprite3DTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        scene = Scene::create();
        // The scene must be running for sprites added to it to be drawn by stepFrame.
        director()->runWithScene(scene);
    }
    void TearDown() override {
        // Transitions are static state; clearing them before the director is torn down keeps one
        // test's animations from reaching the next.
        Animate3D::clearTransitions();
        HeadlessDirectorTest::TearDown();
    }
    Sprite3D* add(const std::string& model, const Vec2& position, float scale) {
        Sprite3D* sprite = Sprite3D::create(model);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; callers ASSERT on the null this returns.
        EXPECT_NE(sprite, nullptr) << model;
        if (!sprite) return nullptr;
        sprite->setPosition(position);
        sprite->setScale(scale);
        // Z is set on its own as well, so all three axes take the same factor.
        sprite->setScaleZ(scale);
        scene->addChild(sprite);
        return sprite;
    }
    long drawnBatches() const { return director()->getRenderer()->getDrawnBatches(); }
    // With TESSEL_3D_PNG_DIR set, the frame as a PNG to look at.
    void screenshot(const std::string& name) const {
        const char* out = std::getenv("TESSEL_3D_PNG_DIR");
        if (!out) return;
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        // GL returns rows bottom-up; they are reversed into top-down order for the PNG file.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<uint8_t> flipped;
        for (int y = kHeight - 1; y >= 0; --y) {
            flipped.insert(flipped.end(), pixels.begin() + y * kWidth * 4, pixels.begin() + (y + 1) * kWidth * 4);
        }
        testing::writePng(std::string(out) + "/" + name + ".png", kWidth, kHeight, 4, flipped);
    }

    // box.c3t with its node twice: a model of two child sprites.
    std::string twoBoxes() {
        rapidjson::Document doc;
        doc.Parse(testing::ScratchDir::read(test::modelPath("box.c3t")).c_str());
        // Constructing with the allocator deep-copies the node; plain assignment would move it out
        // of the array.
        rapidjson::Value second(doc["nodes"][0], doc.GetAllocator());
        // Only the id is changed, so both nodes name the same mesh parts and materials.
        second["id"].SetString("second");
        doc["nodes"].PushBack(second, doc.GetAllocator());
        rapidjson::StringBuffer twice;
        rapidjson::Writer<rapidjson::StringBuffer> writer(twice);
        doc.Accept(writer);
        // The path returned points into the fixture's scratch folder, which lasts as long as the
        // test.
        return dir.write("two.c3t", twice.GetString());
    }

    Scene* scene = nullptr;
    testing::ScratchDir dir;
};

TEST_F(Sprite3DTest, BoxPixels) {
    struct Case {
        const char* name;
        std::function<void(Sprite3D*)> setUp;
        Rgba top, bottom;
    } const cases[] = {
        {"texture rows keep their place", [](Sprite3D*) {}, {255, 0, 0, 255}, {255, 255, 0, 255}},
        {"unlit colour",
         [](Sprite3D* s) {
             s->setTexture(test::modelPath("strip.png"));
             s->setColor(ColorRGB(0, 0, 255));
         },
         {0, 0, 255, 255}, {0, 0, 255, 255}},
        // Blended over transparent black: colour x 0.5, alpha 0.5 x 0.5.
        {"opacity 128", [](Sprite3D* s) { s->setOpacity(128); }, {128, 0, 0, 64}, {128, 128, 0, 64}},
    };
    // Each case loads a fresh box at the view's centre, scaled 16, so it spans about y 16 to 32
    // around (32, 24), and (2, 2) lies outside it; it is removed at the end so cases do not stack.
    for (const auto& c : cases) {
        Sprite3D* sprite = add(test::modelPath("box.c3b"), Vec2(32, 24), 16);
        ASSERT_NE(sprite, nullptr);
        c.setUp(sprite);
        stepFrame();
        // Spaces become underscores so the case name can be used as a file name.
        screenshot(std::regex_replace(c.name, std::regex(" "), "_"));
        expectPixel(readPixel(32, 32), c.top, std::string(c.name) + ": top row");
        expectPixel(readPixel(32, 16), c.bottom, std::string(c.name) + ": bottom row");
        expectPixel(readPixel(2, 2), {0, 0, 0, 0}, std::string(c.name) + ": beside");
        sprite->removeFromParent();
    }
}

TEST_F(Sprite3DTest, TransparentMeshesDrawAtGlobalZeroAndDepthWritesAreForced) {
    Sprite3D* sprite = add(test::modelPath("box.c3b"), Vec2(32, 24), 16);
    sprite->setGlobalZOrder(5);
    stepFrame();
    const MeshCommand& command = sprite->getMeshByIndex(0)->getMeshCommand();
    // While the box is opaque, its command keeps the sprite's global Z of 5.
    EXPECT_EQ(command.getGlobalOrder(), 5.0f);
    EXPECT_FALSE(command.isTransparent());
    sprite->setOpacity(128);
    stepFrame();
    // Once opacity makes the mesh transparent, its command drops to global order 0 whatever the
    // sprite's global Z, and depth writes go off.
    EXPECT_EQ(command.getGlobalOrder(), 0.0f);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isDepthWriteEnabled());
    EXPECT_FALSE(sprite->isForceDepthWrite());
    // A running action turns depth writes back on for the transparent mesh without setting the
    // sprite's force flag; the 10 s delay keeps the action running through the frame.
    sprite->runAction(DelayTime::create(10));
    stepFrame();
    EXPECT_TRUE(command.isDepthWriteEnabled());
}

TEST_F(Sprite3DTest, MissingTextureDrawsTheTransparentDummy) {
    std::string text = testing::ScratchDir::read(test::modelPath("box.c3t"));
    // The pattern stops at the first ']', so it empties each textures array whose entries hold no
    // brackets of their own.
    text = std::regex_replace(text, std::regex("\"textures\":\\[[^\\]]*\\]"), "\"textures\":[]");
    Sprite3D* sprite = add(dir.write("bare.c3t", text), Vec2(32, 24), 16);
    ASSERT_NE(sprite, nullptr);
    stepFrame();
    EXPECT_GT(drawnBatches(), 0);
    // The dummy texture is 1 pixel wide and transparent, so the box is still queued and drawn but
    // leaves the pixel transparent black.
    expectPixel(readPixel(32, 24), {0, 0, 0, 0}, "dummy");
    ASSERT_NE(sprite->getMeshByIndex(0)->getTexture(), nullptr);
    EXPECT_EQ(sprite->getMeshByIndex(0)->getTexture()->getPixelWidth(), 1);
}

TEST_F(Sprite3DTest, CulledSpriteQueuesNothing) {
    Sprite3D* sprite = add(test::modelPath("box.c3b"), Vec2(32, 24), 16);
    stepFrame();
    EXPECT_GT(drawnBatches(), 0);
    // At (1000, 1000) the box lies far outside the 64 x 48 view, so culling leaves nothing to
    // draw.
    sprite->setPosition(Vec2(1000, 1000));
    stepFrame();
    EXPECT_EQ(drawnBatches(), 0);
}

TEST_F(Sprite3DTest, SkinnedStripFollowsItsBonesWithAnAttachNode) {
    Sprite3D* sprite = add(test::modelPath("strip_0_6.c3b"), Vec2(16, 8), 8);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    ASSERT_NE(sprite->getMeshByIndex(0)->getSkin(), nullptr);
    // A red square beside the top bone, riding on it.
    AttachNode* attach = sprite->getAttachNode("bone2");
    ASSERT_NE(attach, nullptr);
    // Asking again for the same bone returns the same node, and an unknown bone name gives null.
    EXPECT_EQ(sprite->getAttachNode("bone2"), attach);
    EXPECT_EQ(sprite->getAttachNode("nobody"), nullptr);
    DrawNode* mark = DrawNode::create();
    // The square is in the bone's units, to the right of the bone; the sprite's scale of 8 makes
    // it 8 x 6 pixels on screen.
    const Vec2 square[] = {Vec2(0.75f, 0), Vec2(1.75f, 0), Vec2(1.75f, 0.75f), Vec2(0.75f, 0.75f)};
    mark->drawPolygon(square, 4, ColorRGBAFloat(1, 0, 0, 1), 0, ColorRGBAFloat(0, 0, 0, 0));
    attach->addChild(mark);

    stepFrame();
    expectPixel(readPixel(16, 20), {255, 255, 255, 255}, "strip");
    expectPixel(readPixel(26, 27), {255, 0, 0, 255}, "attached square");
    expectPixel(readPixel(32, 20), {0, 0, 0, 0}, "right of the strip");

    // The lowest bone moves two units right: the strip and the square follow.
    const float move[3] = {2, 0, 0};
    // The move is in model units: scaled by 8, two units are 16 pixels, so the strip's pixel at x
    // 16 is expected at 32 and the square's at 26 at 42.
    sprite->getSkeleton()->getBoneByName("bone0")->setAnimationValue(move, nullptr, nullptr, this);
    stepFrame();
    screenshot("moved_strip");
    expectPixel(readPixel(16, 20), {0, 0, 0, 0}, "moved strip: old place");
    expectPixel(readPixel(32, 20), {255, 255, 255, 255}, "moved strip");
    expectPixel(readPixel(42, 27), {255, 0, 0, 255}, "moved square");
}

TEST_F(Sprite3DTest, ModelStructure) {
    // One bone-less node: the sprite's own mesh, with the node's transform.
    Sprite3D* box = Sprite3D::create(test::modelPath("box.c3b"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMeshCount(), 1u);
    EXPECT_EQ(box->getChildrenCount(), 0u);
    EXPECT_EQ(box->getName(), "box");
    // The part's box reaches 0.5 on each axis, so the model is 1 unit wide, which the content-size
    // check below relies on.
    EXPECT_EQ(box->getMeshIndexData("box_part")->getAABB().max, Vec3(0.5f, 0.5f, 0.5f));
    // A box with positions and texture coordinates but no skin takes the unlit textured program.
    EXPECT_EQ(box->getMeshByIndex(0)->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(SHADER_3D_POSITION_TEXTURE));
    EXPECT_FLOAT_EQ(box->getContentSize().width, 1.0f);

    // Two bone-less nodes: two child sprites.
    Sprite3D* two = Sprite3D::create(twoBoxes());
    ASSERT_NE(two, nullptr);
    // With two nodes the meshes go to two child sprites, and the parent has none of its own.
    EXPECT_EQ(two->getMeshCount(), 0u);
    ASSERT_EQ(two->getChildrenCount(), 2u);
    auto* child = dynamic_cast<Sprite3D*>(two->getChildren().at(0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getName(), "box");
    EXPECT_EQ(child->getMeshCount(), 1u);

    // Sprites of one path share program states; another path string loads again.
    Sprite3D* again = Sprite3D::create(test::modelPath("box.c3b"));
    // Sprites made from one path string share the cached program state and mesh index data.
    EXPECT_EQ(again->getMeshByIndex(0)->getGLProgramState(), box->getMeshByIndex(0)->getGLProgramState());
    EXPECT_EQ(again->getMeshIndexData("box_part"), box->getMeshIndexData("box_part"));
    // "./box.c3b" is a different string for the same file, so it is a separate cache entry and
    // loads its own data.
    Sprite3D* other = Sprite3D::create(test::modelPath("./box.c3b"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->getMeshIndexData("box_part"), box->getMeshIndexData("box_part"));
    EXPECT_NE(Sprite3DCache::getInstance()->getSpriteData(test::modelPath("./box.c3b")), nullptr);

    Sprite3D* strip = Sprite3D::create(test::modelPath("strip.c3t"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getMeshByIndex(0)->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(SHADER_3D_SKINPOSITION_TEXTURE));
    // A lit choice by hand is undone by the next draw: no light exists.
    strip->genGLProgramState(true);
    EXPECT_TRUE(strip->isShaderUsingLight());
    scene->addChild(strip);
    stepFrame();
    EXPECT_FALSE(strip->isShaderUsingLight());

    // An OBJ of positions only draws with the position program.
    Sprite3D* obj = Sprite3D::create(dir.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->getMeshByIndex(0)->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(SHADER_3D_POSITION));
    // An empty OBJ loads to a sprite without meshes.
    Sprite3D* empty = Sprite3D::create(dir.write("empty.obj", "# nothing\n"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMeshCount(), 0u);
    // An empty bounding box runs from +99999 to -99999, so its origin is (99999, 99999) and its
    // width -99999 - 99999 = -199998.
    const Rect box0 = Sprite3D::create()->getBoundingBox();
    EXPECT_EQ(box0.origin, Vec2(99999, 99999));
    EXPECT_EQ(box0.size.width, -199998.0f);
    // Three bytes are shorter than a bundle header, so creation fails and returns null.
    EXPECT_EQ(Sprite3D::create(dir.write("missing.c3b", "C3B")), nullptr);
}

// Loading another model replaces everything the first one put on the
// sprite: child sprites, attach nodes, meshes and skeleton. Children added
// by hand stay, and an animation running on the sprite goes on safely.
TEST_F(Sprite3DTest, LoadingAgainShowsOnlyTheNewModel) {
    Sprite3D* alone = add(test::modelPath("box.c3b"), Vec2(32, 24), 8);
    ASSERT_NE(alone, nullptr);
    stepFrame();
    // The batch count of one box alone is the baseline for after the reload.
    const long boxBatches = drawnBatches();
    ASSERT_GT(boxBatches, 0);
    alone->removeFromParent();

    const std::string two = twoBoxes();
    Sprite3D* sprite = add(two, Vec2(32, 24), 8);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getChildrenCount(), 2u);
    Node* oldChild = sprite->getChildren().at(0);
    // Retained so the pointer stays valid after the reload removes the child, letting the test
    // check its parent.
    oldChild->retain();
    Node* mine = Node::create();
    sprite->addChild(mine);

    // Reloading drops the model's two child sprites but keeps the child added by hand.
    ASSERT_TRUE(sprite->initWithFile(test::modelPath("box.c3b")));
    EXPECT_EQ(sprite->getMeshCount(), 1u);
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getChildren().at(0), mine);
    EXPECT_EQ(oldChild->getParent(), nullptr);
    oldChild->release();
    stepFrame();
    // Drawing the same number of batches as a single box shows that no mesh of the first model is
    // left.
    EXPECT_EQ(drawnBatches(), boxBatches) << "the first model's boxes are gone";

    // A skinned model with an attach node and a running animation, then
    // the two boxes, then the skinned model again.
    const std::string strip = test::modelPath("strip_0_6.c3b");
    ASSERT_TRUE(sprite->initWithFile(strip));
    AttachNode* attach = sprite->getAttachNode("bone2");
    ASSERT_NE(attach, nullptr);
    attach->retain();
    // Expected are the child added by hand and the attach node.
    EXPECT_EQ(sprite->getChildrenCount(), 2u);
    // The animation repeats forever, so it is still running across the reloads below.
    sprite->runAction(RepeatForever::create(Animate3D::create(Animation3D::create(strip, "wave"))));
    stepFrame();
    ASSERT_TRUE(sprite->initWithFile(two));
    EXPECT_EQ(sprite->getMeshCount(), 0u);
    // Loading the boxes removes the attach node and adds two box sprites beside the hand-added
    // child.
    EXPECT_EQ(sprite->getChildrenCount(), 3u);  // two boxes and mine
    EXPECT_EQ(attach->getParent(), nullptr);
    attach->release();
    EXPECT_EQ(sprite->getAttachNode("bone2"), nullptr);
    stepFrame();
    ASSERT_TRUE(sprite->initWithFile(strip));
    // Only the hand-added child is left, since no attach node has been asked for on the new
    // skeleton.
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    stepFrame();
    // A 0.2 s step advances the animation still running on the sprite, which must now drive the
    // freshly loaded skeleton.
    stepFrame(0.2);
    Bone3D* bone = sprite->getSkeleton()->getBoneByName("bone1");
    ASSERT_NE(bone, nullptr);
    EXPECT_NE(std::memcmp(bone->getLocalMat().m, bone->getOriPose().m, sizeof(Mat4::m)), 0)
        << "the animation moves the new skeleton";
}

// Later sprites of a file take each mesh's program state from the first
// sprite's mesh that draws the same part, also when a mesh had none.
TEST_F(Sprite3DTest, CachedProgramStatesFollowTheirMeshes) {
    // Two meshes, one with texture coordinates and one with positions only, are drawn by a single
    // node through two parts.
    const std::string path = dir.write("two_layouts.c3t", R"({"version":"0.6","materials":[],
        "meshes":[{"attributes":[{"attribute":"VERTEX_ATTRIB_POSITION","size":3,"type":"GL_FLOAT"},
                                 {"attribute":"VERTEX_ATTRIB_TEX_COORD","size":2,"type":"GL_FLOAT"}],
                   "vertices":[0,0,0,0,0, 1,0,0,1,0, 0,1,0,0,1],"parts":[{"id":"textured","indices":[0,1,2]}]},
                  {"attributes":[{"attribute":"VERTEX_ATTRIB_POSITION","size":3,"type":"GL_FLOAT"}],
                   "vertices":[0,0,0, 1,0,0, 0,1,0],"parts":[{"id":"plain","indices":[0,1,2]}]}],
        "nodes":[{"id":"n","parts":[{"meshpartid":"textured","materialid":"m"},
                                    {"meshpartid":"plain","materialid":"m"}]}]})");
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getMeshCount(), 2u);
    // The mesh without texture coordinates is expected to get the position-only program.
    GLProgram* plainProgram = GLProgramCache::getInstance()->getGLProgram(SHADER_3D_POSITION);
    EXPECT_EQ(first->getMeshByIndex(1)->getGLProgramState()->getGLProgram(), plainProgram);

    // As if the first sprite's first mesh had been left without a state.
    Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(path);
    ASSERT_NE(data, nullptr);
    // Erasing the cached entry for the first mesh's index data leaves later sprites without a
    // state to take for that mesh.
    data->glProgramStates.erase(first->getMeshByIndex(0)->getMeshIndexData());

    Sprite3D* second = Sprite3D::create(path);
    ASSERT_NE(second, nullptr);
    // The second sprite's first mesh finds no state, while its second mesh shares the state of the
    // first sprite's second mesh.
    EXPECT_EQ(second->getMeshByIndex(0)->getGLProgramState(), nullptr);
    ASSERT_NE(second->getMeshByIndex(1)->getGLProgramState(), nullptr);
    EXPECT_EQ(second->getMeshByIndex(1)->getGLProgramState(), first->getMeshByIndex(1)->getGLProgramState());
    scene->addChild(second);
    stepFrame();  // the mesh without a state is passed over
}

}  // namespace
}  // namespace tessel
