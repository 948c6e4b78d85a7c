// An armature showing every kind of display (a sprite skin, a nested
// armature, a particle system that borrows the armature as its parent) torn
// down in each way a game lets one go; the frames after must not touch
// anything the teardown freed.
#include <gtest/gtest.h>

#include <string>

#include "armature_runtime_fixture.h"
#include "support/scratch_dir.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;

enum class Teardown {
    RemovedFromTheRunningScene,  // its last reference goes with the removal
    ReleasedAfterItLeftTheScene,
    WithTheSceneReplaced,
    WithTheDirectorEnded,
};

class ArmatureTeardown : public ArmatureRuntimeTest, public ::testing::WithParamInterface<Teardown> {};

TEST_P(ArmatureTeardown, DisplaysGoWithTheArmature) {
    tessel::testing::ScratchDir dir;
    dir.write("fire.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>maxParticles</key><real>10</real><key>duration</key><real>-1</real>
        <key>particleLifespan</key><real>1</real><key>emitterType</key><real>0</real>
        <key>textureFileName</key><string>none.png</string></dict></plist>)");
    registerJson(armatureJson("inner", R"({"name": "core", "display_data": [{"name": "head.png"}]})",
                              R"({"name": "m"})"),
                 dir.path("inner.json"));
    registerJson(armatureJson("hero",
                              R"({"name": "arm", "display_data": [{"name": "arm.png"}]},
                                 {"name": "holder", "display_data": [{"displayType": 1, "name": "inner"}]},
                                 {"name": "fx", "display_data": [{"displayType": 2, "plist": "fire.plist"}]})",
                              R"({"name": "m"})"),
                 dir.path("hero.json"));

    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    stepFrame();
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    for (const char* bone : {"arm", "holder", "fx"}) armature->getBone(bone)->changeDisplayWithIndex(0, false);
    ASSERT_NE(armature->getBone("holder")->getChildArmature(), nullptr);
    auto* particles = dynamic_cast<ParticleSystemQuad*>(armature->getBone("fx")->getDisplayRenderNode());
    ASSERT_NE(particles, nullptr);
    scene->addChild(armature);
    stepFrame();
    stepFrame();
    ASSERT_TRUE(armature->isRunning());

    // The particle display outlives the armature here, to check its borrowed
    // parent link goes first.
    particles->retain();
    switch (GetParam()) {
        case Teardown::RemovedFromTheRunningScene:
            armature->removeFromParent();
            break;
        case Teardown::ReleasedAfterItLeftTheScene:
            armature->retain();
            armature->removeFromParent();
            stepFrame();
            armature->release();
            break;
        case Teardown::WithTheSceneReplaced:
            director()->replaceScene(Scene::create());
            break;
        case Teardown::WithTheDirectorEnded:
            endDirector();
            break;
    }
    if (GetParam() != Teardown::WithTheDirectorEnded) {
        stepFrame();
        stepFrame();
    }
    EXPECT_EQ(particles->getParent(), nullptr);
    particles->release();
}

INSTANTIATE_TEST_SUITE_P(EachWay, ArmatureTeardown,
                         ::testing::Values(Teardown::RemovedFromTheRunningScene,
                                           Teardown::ReleasedAfterItLeftTheScene, Teardown::WithTheSceneReplaced,
                                           Teardown::WithTheDirectorEnded));

}  // namespace
}  // namespace test
}  // namespace tessel
