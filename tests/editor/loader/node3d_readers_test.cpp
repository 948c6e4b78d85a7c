// 3D nodes written as editor XML, compiled and loaded back.
#include <gtest/gtest.h>

#include <string>

#include "scene_file_test.h"
#include "tessel/3d/animate3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/loader/node3d_readers.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/scene/camera.h"

namespace tessel {
namespace {

// Stages a model and its texture in the scratch area, and clears Animate3D state after each test.
class Node3DReadersTest : public test::SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        const std::string models = sourceDir() + "/tests/data/3d/";
        // The model and texture are copied under their own names so that "strip_0_6.c3b" in the
        // XML resolves.
        for (const char* name : {"strip_0_6.c3b", "strip.png"}) {
            _scratch.write(name, testing::ScratchDir::read(models + name));
        }
        // A three-character file that exists but holds no model data.
        _scratch.write("broken.c3b", "C3B");
    }
    void TearDown() override {
        // Animate3D's transitions are cleared before the base tear-down, so nothing kept there
        // carries into the next test.
        Animate3D::clearTransitions();
        SceneFileTest::TearDown();
    }
    // The class options of the root's first child in the compiled scene.
    template <typename Table>
    const Table* firstChildOptions(const std::vector<uint8_t>& bytes) {
        // The bytes are read as a CsbRoot. The caller must name the table type that matches the
        // first child's class, because reinterpret_cast checks nothing.
        const studio::CsbRoot* root = studio::GetCsbRoot(bytes.data());
        return reinterpret_cast<const Table*>(root->nodeTree()->children()->Get(0)->options()->data());
    }
};

TEST_F(Node3DReadersTest, Node3DTransformMaskAndFixedCommonValues) {
    Node* root = load(scene(R"(
      <Node Class="Node" Name="root"><Children>
        <Node Class="Node3D" Name="moved" CameraFlagMode="4" Alpha="128">
          <Position3D ValueX="1" ValueY="2" ValueZ="3"/><Rotation3D ValueY="90"/>
          <AnchorPoint ScaleX="0.5" ScaleY="0.5"/><Size X="10" Y="10"/>
          <Children><Node Class="Node" Name="inner"/></Children>
        </Node>
        <Node Class="Node3D" Name="scaled"><Scale3D ValueX="2" ValueY="3" ValueZ="4"/>
          <Children><Node Class="Node" Name="plain"/></Children></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    Node* moved = root->getChildByName("moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getPosition3D(), Vec3(1, 2, 3));
    // Rotation3D gives only ValueY, which is 90.
    EXPECT_FLOAT_EQ(moved->getRotation3D().y, 90);
    // No "Scale3D": scale (0, 0, 0); the common scale (1, 1) is not applied again.
    EXPECT_EQ(moved->getScaleX(), 0.0f);
    EXPECT_EQ(moved->getScaleZ(), 0.0f);
    // The XML's AnchorPoint 0.5 and Size 10 × 10 are not kept, so both stay (0, 0).
    EXPECT_EQ(moved->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(moved->getContentSize(), Size(0, 0));
    // Alpha still applies: 128.
    EXPECT_EQ(moved->getOpacity(), 128);
    // CameraFlagMode 4 becomes the camera mask.
    EXPECT_EQ(moved->getCameraMask(), 4);

    Node* scaled = root->getChildByName("scaled");
    // Scale3D sets each of the three axes: here 2, 3 and 4.
    EXPECT_EQ(scaled->getScaleY(), 3.0f);
    EXPECT_EQ(scaled->getScaleZ(), 4.0f);
    // Without CameraFlagMode the mask is 0.
    EXPECT_EQ(scaled->getCameraMask(), 0);

    // The mask reaches the children the node has when the options apply.
    const std::vector<uint8_t> bytes = compile(scene(R"(<Node Class="Node" Name="root"><Children>
        <Node Class="Node3D" Name="n" CameraFlagMode="8"/></Children></Node>)"));
    Node* node = Node::create();
    Node* child = Node::create();
    node->addChild(child);
    // The compiled table is applied straight to a fresh node, outside any loader.
    studio::Node3DReader::getInstance()->applyOptions(
        node, studio::untyped(firstChildOptions<studio::CsbNode3DOptions>(bytes)));
    EXPECT_EQ(child->getCameraMask(), 8);
}

TEST_F(Node3DReadersTest, Sprite3DModelsAnimationAndMissingFiles) {
    const std::string xml = scene(R"(
      <Node Class="Node" Name="root"><Children>
        <Node Class="Sprite3D" Name="strip" RunAction3D="True">
          <FileData Type="Normal" Path="strip_0_6.c3b"/><CColor A="100" R="255" G="0" B="255"/>
        </Node>
        <Node Class="Sprite3D" Name="missing"><FileData Type="Default" Path="nowhere.c3b"/></Node>
        <Node Class="Sprite3D" Name="broken" RunAction3D="True"><FileData Type="Normal" Path="broken.c3b"/></Node>
      </Children></Node>)");
    const std::vector<uint8_t> bytes = compile(xml);
    const auto* options = firstChildOptions<studio::CsbSprite3DOptions>(bytes);
    // Type "Normal" compiles to resource type 1.
    EXPECT_EQ(options->fileData()->resourceType(), 1);
    // RunAction3D="True" is kept as the runAction flag.
    EXPECT_TRUE(options->runAction());

    Node* root = load(xml);
    ASSERT_NE(root, nullptr);
    auto* strip = dynamic_cast<Sprite3D*>(root->getChildByName("strip"));
    ASSERT_NE(strip, nullptr);
    // The strip model loads with one mesh.
    EXPECT_EQ(strip->getMeshCount(), 1u);
    EXPECT_TRUE(strip->isForceDepthWrite());  // it runs its animation
    // CColor's A of 100 becomes the opacity, and its RGB becomes the colour.
    EXPECT_EQ(strip->getOpacity(), 100);
    EXPECT_EQ(strip->getColor(), ColorRGB(255, 0, 255));
    // A path that does not exist and a file that is not a model both still give a Sprite3D. It has
    // no meshes and no forced depth write.
    for (const char* name : {"missing", "broken"}) {
        auto* empty = dynamic_cast<Sprite3D*>(root->getChildByName(name));
        ASSERT_NE(empty, nullptr) << name;
        EXPECT_EQ(empty->getMeshCount(), 0u) << name;
        EXPECT_FALSE(empty->isForceDepthWrite()) << name;
    }
}

TEST_F(Node3DReadersTest, UserCamera) {
    Node* root = load(scene(R"(
      <Node Class="Node" Name="root"><Children>
        <Node Class="UserCamera" Name="eye" Fov="45" UserCameraFlagMode="USER2"><ClipPlane ValueX="2" ValueY="500"/></Node>
        <Node Class="UserCamera" Name="plain"/>
        <Node Class="UserCamera" Name="bare" UserCameraFlagMode="OTHER"><ClipPlane/></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    // The aspect ratio is checked against the window size from the director.
    const Size& window = director()->getWinSize();
    struct Case {
        const char* name;
        float fov, nearClip, farClip;
        unsigned short flag;
    } const cases[] = {{"eye", 45, 2, 500, 4}, {"plain", 60, 1, 1000, 0}, {"bare", 60, 0, 0, 0}};
    for (const auto& c : cases) {
        auto* camera = dynamic_cast<Camera*>(root->getChildByName(c.name));
        ASSERT_NE(camera, nullptr) << c.name;
        EXPECT_EQ(camera->getFieldOfView(), c.fov) << c.name;
        EXPECT_EQ(camera->getNearPlane(), c.nearClip) << c.name;
        EXPECT_EQ(camera->getFarPlane(), c.farClip) << c.name;
        EXPECT_EQ(camera->getCameraFlag(), c.flag) << c.name;
        EXPECT_FLOAT_EQ(camera->getAspectRatio(), window.width / window.height) << c.name;
    }
}

}  // namespace
}  // namespace tessel
