#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "scene_fixture.h"
#include "support/headless_director.h"
#include "tessel/math/aabb.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/shaders.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/protected_node.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using ::testing::ElementsAre;

// Notes, per draw, the node and the depth of the camera drawing it.
class CameraProbe : public Node {
public:
    static CameraProbe* create(const std::string& name, unsigned short mask = 1) {
        auto* node = new (std::nothrow) CameraProbe();
        node->init();
        node->setName(name);
        node->setCameraMask(mask);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override {
        const Camera* camera = Camera::getVisitingCamera();
        note(getName() + "@" + (camera ? std::to_string(camera->getDepth()) : "none"));
    }
};

class SceneCameraTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        g_events = &events;
    }
    void TearDown() override {
        HeadlessDirectorTest::TearDown();
        g_events = nullptr;
    }
    Scene* runScene() {
        Scene* scene = Scene::create();
        director()->runWithScene(scene);
        return scene;
    }

    std::vector<std::string> events;
};

TEST_F(SceneCameraTest, AFreshSceneHasOneDefaultCameraDrawingEveryNodeOnce) {
    Scene* scene = runScene();
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
    ASSERT_EQ(scene->getCameras().size(), 0u);  // registers when it enters
    scene->addChild(CameraProbe::create("n"));
    stepFrame();

    ASSERT_EQ(scene->getCameras().size(), 1u);
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(scene->getCameras()[0], camera);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getCameraFlag(), 1);
    EXPECT_EQ(camera->getParent(), scene);
    Vec3 position = camera->getPosition3D();
    EXPECT_FLOAT_EQ(position.x, kWidth / 2.0f);
    EXPECT_FLOAT_EQ(position.y, kHeight / 2.0f);
    EXPECT_FLOAT_EQ(position.z, director()->getZEye());
    EXPECT_NEAR(camera->getRotation3D().x, 0.0f, 1e-4f);
    EXPECT_EQ(scene->getContentSize().width, kWidth);
    EXPECT_THAT(events, ElementsAre("n@0"));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(SceneCameraTest, CamerasDrawInDepthOrderThenInOrderOfEntering) {
    Scene* scene = runScene();
    scene->addChild(CameraProbe::create("n", 1 | 2 | 4));
    stepFrame();

    Camera* perspective = Camera::createPerspective(60, 4.0f / 3, 1, 1000);
    perspective->setCameraFlag(2);
    scene->addChild(perspective);
    Camera* late = Camera::create();  // depth 0, like the default
    late->setCameraFlag(4);
    scene->addChild(late);
    events.clear();
    stepFrame();
    EXPECT_EQ(perspective->getDepth(), -1);
    EXPECT_THAT(events, ElementsAre("n@-1", "n@0", "n@0"));
    EXPECT_EQ(scene->getCameras()[1], scene->getDefaultCamera());

    // A depth change re-sorts at the next render.
    perspective->setDepth(5);
    events.clear();
    stepFrame();
    EXPECT_THAT(events, ElementsAre("n@0", "n@0", "n@5"));

    // Leaving the tree unregisters.
    late->removeFromParent();
    EXPECT_EQ(scene->getCameras().size(), 2u);
}

TEST_F(SceneCameraTest, CameraMasksChooseWhoDrawsWhat) {
    Scene* scene = runScene();
    Camera* second = Camera::createPerspective(60, 4.0f / 3, 1, 1000);
    second->setCameraFlag(2);
    scene->addChild(second);

    // A plain node the camera does not see still lets its children be drawn;
    // a protected node hides its whole subtree.
    CameraProbe* plain = CameraProbe::create("plain", 2);
    plain->addChild(CameraProbe::create("under-plain", 1));
    scene->addChild(plain);
    ProtectedNode* widget = ProtectedNode::create();
    widget->setCameraMask(2, false);
    widget->addChild(CameraProbe::create("under-widget", 1));
    scene->addChild(widget);
    stepFrame();
    // under-plain is drawn by the camera that skips its parent; under-widget
    // by neither (the widget's camera does not see it, the other skips the
    // widget with its subtree).
    EXPECT_THAT(events, ElementsAre("plain@-1", "under-plain@0"));
}

TEST_F(SceneCameraTest, RemoveAllChildrenKeepsTheDefaultCamera) {
    Scene* scene = runScene();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    stepFrame();
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_EQ(scene->getCameras().size(), 1u);

    scene->addChild(CameraProbe::create("n"));
    stepFrame();
    EXPECT_THAT(events, ElementsAre("n@0"));
}

TEST_F(SceneCameraTest, AnInvisibleDefaultCameraDrawsNothing) {
    Scene* scene = runScene();
    scene->addChild(CameraProbe::create("n"));
    scene->getDefaultCamera()->setVisible(false);
    stepFrame();
    EXPECT_TRUE(events.empty());
}

TEST_F(SceneCameraTest, FrustumCullsBoxesOutsideTheView) {
    Scene* scene = runScene();
    stepFrame();
    Camera* camera = scene->getDefaultCamera();
    // The window plane (z = 0) is in view; far off to the side is not.
    EXPECT_TRUE(camera->isVisibleInFrustum(AABB(Vec3(10, 10, -1), Vec3(20, 20, 1))));
    EXPECT_FALSE(camera->isVisibleInFrustum(AABB(Vec3(1000, 10, -1), Vec3(1010, 20, 1))));
    // Behind the camera.
    float zeye = director()->getZEye();
    EXPECT_FALSE(camera->isVisibleInFrustum(AABB(Vec3(30, 20, zeye + 5), Vec3(34, 28, zeye + 10))));

    // Moving the camera moves the frustum.
    camera->setPosition3D(Vec3(1005, kHeight / 2.0f, zeye));
    camera->getViewProjectionMatrix();
    EXPECT_TRUE(camera->isVisibleInFrustum(AABB(Vec3(1000, 10, -1), Vec3(1010, 20, 1))));
}

TEST_F(SceneCameraTest, LookAtAndDepthInView) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(10, 0, 10));
    camera->lookAt(Vec3(0, 0, 0));
    // Looking down (-1, 0, -1): turned 45 degrees about y.
    EXPECT_NEAR(camera->getRotation3D().x, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->getRotation3D().y, 45.0f, 1e-3f);
    Mat4 at;
    at.m[12] = -5.0f;  // the point (-5, 0, -5), 15 * sqrt(2) in front
    at.m[14] = -5.0f;
    EXPECT_NEAR(camera->getDepthInView(at), 15.0f * std::sqrt(2.0f), 1e-3f);

    Camera* straight = Camera::createPerspective(60, 1, 1, 100);
    straight->setPosition3D(Vec3(0, 0, 10));
    straight->lookAt(Vec3(0, 0, 0));
    Vec3 r = straight->getRotation3D();
    EXPECT_NEAR(r.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.y, 0.0f, 1e-4f);
    EXPECT_NEAR(r.z, 0.0f, 1e-4f);
    // The view matrix is the inverse of the camera's placement.
    EXPECT_NEAR(straight->getViewMatrix().m[14], -10.0f, 1e-4f);
}

TEST_F(SceneCameraTest, DefaultCamerasFollowProjectionChanges) {
    Scene* scene = runScene();
    stepFrame();
    director()->setProjection(Director::Projection::_2D);
    Camera* camera = scene->getDefaultCamera();
    Vec3 position = camera->getPosition3D();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    // Orthographic: the window's corners go to the clip-space corners.
    const Mat4& vp = camera->getViewProjectionMatrix();
    Vec4 corner(kWidth, kHeight, 0, 1);
    vp.transformVector(&corner);
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);

    // A custom projection leaves the camera alone.
    camera->setPosition3D(Vec3(1, 2, 3));
    director()->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(camera->getPosition3D().z, 3.0f);
}

// During its draw: whether a 100-point box far right of the window is
// visible, and the depth a 3D command gets.
class CullProbe : public Node {
public:
    static CullProbe* create() {
        auto* node = new (std::nothrow) CullProbe();
        node->init();
        node->setCameraMask(1 | 2);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        Mat4 farRight = transform;
        farRight.m[12] += 1000.0f;
        note(renderer->isBoxVisible(farRight, Size(100, 100)) ? "visible" : "culled");
        CustomCommand command;
        command.init(0, transform, RenderCommand::FLAGS_RENDER_AS_3D);
        note("depth " + std::to_string(static_cast<int>(command.getDepth() + 0.5f)));
    }
};

TEST_F(SceneCameraTest, RenderingAsksTheVisitingCamera) {
    Scene* scene = runScene();
    Camera* other = Camera::create();
    other->setCameraFlag(2);
    other->setDepth(1);
    other->setPosition3D(other->getPosition3D() + Vec3(0, 0, 10));
    scene->addChild(other);
    scene->addChild(CullProbe::create());
    stepFrame();
    // Only the default camera culls against the window; depth is measured
    // from the camera drawing (the node sits on the window plane).
    int zeye = static_cast<int>(director()->getZEye() + 0.5f);
    EXPECT_THAT(events, ElementsAre("culled", "depth " + std::to_string(zeye), "visible",
                                    "depth " + std::to_string(zeye + 10)));
}

TEST_F(SceneCameraTest, NodesTakeTheSharedStateOfAProgram) {
    GLProgram* textured = GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgram* coloured = GLProgramCache::getInstance()->getGLProgram(SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(textured, nullptr);
    Node* a = Node::create();
    Node* b = Node::create();
    EXPECT_EQ(a->getGLProgram(), nullptr);
    a->setGLProgram(textured);
    b->setGLProgram(textured);
    EXPECT_EQ(a->getGLProgram(), textured);
    EXPECT_EQ(a->getGLProgramState(), b->getGLProgramState());
    GLProgramState* shared = a->getGLProgramState();
    a->setGLProgram(textured);  // already in use: kept
    EXPECT_EQ(a->getGLProgramState(), shared);
    a->setGLProgram(coloured);
    EXPECT_EQ(a->getGLProgram(), coloured);
    a->setGLProgramState(nullptr);
    EXPECT_EQ(a->getGLProgram(), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace tessel
