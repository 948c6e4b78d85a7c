// A ribbon trail drawn beside billboards of the same particles: in every
// placement of the system (moved, turned, scaled, inside a placed parent),
// in a technique of its own or an emitted one, the trail's head lies on its
// particle's billboard and the trail runs back along the particle's path.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "particle_renderer_test_support.h"
#include "support/frame_capture.h"
#include "support/scratch_dir.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"
#include "tessel/scene/node.h"

namespace tessel::test {
namespace {

constexpr double kStep = 1.0 / 60;
constexpr int kFrames = 48;

// One particle a second, moving up the technique's own y axis: red
// billboards in technique b, green trails 2 wide in technique t.
std::string emitterBody(const char* colour) {
    return std::string("emitter Point\n{\n emission_rate 1\n force_emission true\n time_to_live 100\n angle 0\n"
                       " all_particle_dimensions 6\n direction 0 1 0\n velocity 15\n colour ") +
           colour + "\n}\n";
}
const std::string kBillboards = "visual_particle_quota 2\nrenderer Billboard\n{\n}\n" + emitterBody("1 0 0 1");
const std::string kTrails =
    "visual_particle_quota 2\nrenderer RibbonTrail\n{\n random_initial_colour false\n initial_colour 0 1 0 1\n"
    " colour_change 0 0 0 0\n ribbontrail_width 2\n ribbontrail_length 40\n}\n" +
    emitterBody("0 1 0 1");

// Both techniques at (32, 8) in the system.
std::string ownScript() {
    return "system s\n{\ntechnique b\n{\nposition 32 8 0\n" + kBillboards + "}\ntechnique t\n{\nposition 32 8 0\n" +
           kTrails + "}\n}\n";
}

// Technique a at (32, 8) in the system emits one standing copy of each.
std::string emittedScript() {
    const std::string carrierEmitter =
        "emitter Point\n{\n emission_rate 1\n force_emission true\n time_to_live 100\n angle 0\n velocity 0\n"
        " emits technique_particle ";
    return "system s\n{\ntechnique a\n{\nposition 32 8 0\nemitted_technique_quota 2\n" + carrierEmitter + "b\n}\n" +
           carrierEmitter + "t\n}\n}\ntechnique b\n{\n" + kBillboards + "}\ntechnique t\n{\n" + kTrails + "}\n}\n";
}

// A node's placement: position, clockwise turn in degrees, uniform scale.
struct Placement {
    Vec3 position;
    float rotation = 0.0f;
    float scale = 1.0f;
    void apply(Node* node) const {
        node->setPosition3D(position);
        node->setRotation(rotation);
        node->setScale(scale);
    }
};

struct PlacementCase {
    const char* name;
    Placement system;
    // The system's parent between it and the scene, when there is one.
    std::optional<Placement> parent;
    // Where the system is moved so that its techniques' (32, 8) lands
    // here, keeping the particles in view; none: left where placed.
    std::optional<Vec3> emissionAt;
};

// Pixels of one colour, as (x, y) from the bottom left.
struct Pixels {
    std::vector<Vec2> red;
    std::vector<Vec2> green;
};

class RibbonTrailPlacementTest : public ParticleRendererTest {
protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        resetLoadedMaterialFolders();
    }
    void TearDown() override {
        resetLoadedMaterialFolders();
        ParticleRendererTest::TearDown();
    }

    // The first live particle of technique `name`, on its own or as the
    // copy carried by technique a.
    static PSParticle3D* liveParticle(PSParticleSystem3D* system, const char* name, bool emitted) {
        PSParticleSystem3D* technique = nullptr;
        if (emitted) {
            auto* carrier = dynamic_cast<PSParticleSystem3D*>(system->getChildByName("a"));
            if (!carrier) return nullptr;
            auto pool = carrier->getEmittedTechniquePool().find(name);
            if (pool == carrier->getEmittedTechniquePool().end() || pool->second.getActiveDataList().empty()) {
                return nullptr;
            }
            technique = static_cast<PSParticleSystem3D*>(
                static_cast<PSParticle3D*>(pool->second.getActiveDataList().front())->entity);
        } else {
            technique = dynamic_cast<PSParticleSystem3D*>(system->getChildByName(name));
        }
        if (!technique || technique->getParticlePool().getActiveDataList().empty()) return nullptr;
        return static_cast<PSParticle3D*>(technique->getParticlePool().getActiveDataList().front());
    }

    // The red and green pixels of the frame drawn.
    static Pixels readFrame() {
        std::vector<uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        Pixels pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * kWidth + x)];
                // The centre of the pixel, where the rasteriser samples.
                const Vec2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                if (p[0] > 128 && p[1] < 100) pixels.red.push_back(at);
                if (p[1] > 128 && p[0] < 100) pixels.green.push_back(at);
            }
        }
        return pixels;
    }

    testing::ScratchDir dir;
};

TEST_F(RibbonTrailPlacementTest, ATrailsHeadIsOnItsParticlesBillboardInEveryPlacement) {
    const PlacementCase cases[] = {
        {"origin", {}, std::nullopt, std::nullopt},
        {"moved", {}, std::nullopt, Vec3(20, 14, 0)},
        {"turned", {Vec3::ZERO, 90.0f}, std::nullopt, Vec3(44, 24, 0)},
        {"turned_back", {Vec3::ZERO, -90.0f}, std::nullopt, Vec3(20, 24, 0)},
        {"scaled", {Vec3::ZERO, 0.0f, 2.0f}, std::nullopt, Vec3(32, 6, 0)},
        {"shrunk", {Vec3::ZERO, 0.0f, 0.75f}, std::nullopt, Vec3(32, 20, 0)},
        {"turned_and_scaled", {Vec3::ZERO, 135.0f, 1.5f}, std::nullopt, Vec3(40, 28, 0)},
        {"in_a_placed_parent", {Vec3::ZERO, -30.0f, 0.8f}, Placement{Vec3(10, -6, 0), 60.0f, 1.25f},
         Vec3(20, 20, 0)},
    };
    int script = 0;
    for (const bool emitted : {false, true}) {
        for (const PlacementCase& row : cases) {
            const std::string what = std::string(row.name) + (emitted ? ", emitted" : ", on its own");
            // A path is read once: every run gets a script of its own.
            const std::string path = dir.write("scripts/placed" + std::to_string(script++) + ".pu",
                                               emitted ? emittedScript() : ownScript());
            PSParticleSystem3D* system = PSParticleSystem3D::create(path);
            ASSERT_NE(system, nullptr) << what;
            Node* parent = scene;
            if (row.parent) {
                parent = Node::create();
                row.parent->apply(parent);
                scene->addChild(parent);
            }
            row.system.apply(system);
            parent->addChild(system);
            // Where the techniques emit, in the world.
            Vec3 emission;
            system->getNodeToWorldTransform().transformVector(32.0f, 8.0f, 0.0f, 1.0f, &emission);
            if (row.emissionAt) {
                // Shift the system in its parent's space by the world gap.
                Vec3 shift = *row.emissionAt - emission;
                parent->getWorldToNodeTransform().transformVector(shift.x, shift.y, shift.z, 0.0f, &shift);
                system->setPosition3D(system->getPosition3D() + shift);
                emission = *row.emissionAt;
            }
            system->startParticleSystem();

            Vec3 previous;
            for (int frame = 0; frame < kFrames; ++frame) {
                if (PSParticle3D* particle = liveParticle(system, "t", emitted)) previous = particle->position;
                stepFrame(kStep);
            }
            testing::saveFramePng(std::string("ribbon_trail_placed_") + row.name + (emitted ? "_emitted" : "_own") +
                                      ".png",
                                  kWidth, kHeight);
            PSParticle3D* trailed = liveParticle(system, "t", emitted);
            PSParticle3D* billboard = liveParticle(system, "b", emitted);
            ASSERT_NE(trailed, nullptr) << what;
            ASSERT_NE(billboard, nullptr) << what;
            // The two techniques move their particles alike.
            ASSERT_LT(trailed->position.distance(billboard->position), 0.01f) << what;
            const Vec2 head(trailed->position.x, trailed->position.y);
            Vec2 along(trailed->position.x - previous.x, trailed->position.y - previous.y);
            ASSERT_GT(along.length(), 0.05f) << what << ": the particle does not move";
            along.normalize();
            ASSERT_TRUE(head.x > 6 && head.x < kWidth - 6 && head.y > 6 && head.y < kHeight - 6)
                << what << ": the particle at (" << head.x << ", " << head.y << ") is out of view";

            const Pixels pixels = readFrame();
            ASSERT_FALSE(pixels.red.empty()) << what << ": no billboard";
            // The billboard's box is centred on its particle, and reaches this far behind it.
            Vec2 low(1e9f, 1e9f);
            Vec2 high(-1e9f, -1e9f);
            float behind = 1e9f;
            for (const Vec2& p : pixels.red) {
                EXPECT_LT(p.distance(head), 12.0f) << what << ": a billboard pixel far from its particle";
                low = Vec2(std::min(low.x, p.x), std::min(low.y, p.y));
                high = Vec2(std::max(high.x, p.x), std::max(high.y, p.y));
                behind = std::min(behind, (p - head).dot(along));
            }
            EXPECT_NEAR((low.x + high.x) / 2, head.x, 1.0f) << what << ": the billboard is not on its particle";
            EXPECT_NEAR((low.y + high.y) / 2, head.y, 1.0f) << what << ": the billboard is not on its particle";

            const float travelled = head.distance(Vec2(emission.x, emission.y));
            ASSERT_GE(pixels.green.size(), 8u) << what << ": no trail";
            float trailHead = -1e9f;
            int off = 0;
            for (const Vec2& p : pixels.green) {
                const Vec2 d = p - head;
                const float t = d.dot(along);
                trailHead = std::max(trailHead, t);
                // Between the place of emission and the head, within the
                // trail's half width (and a pixel) of the path.
                const float across = std::fabs(d.x * along.y - d.y * along.x);
                if (t > 1.5f || t < -(travelled + 2.0f) || across > 3.0f) ++off;
            }
            EXPECT_EQ(off, 0) << what << ": trail pixels off the particle's path behind it";
            // The head is under the billboard or at its back edge.
            EXPECT_LE(trailHead, 1.5f) << what;
            EXPECT_GE(trailHead, behind - 1.5f) << what << ": the trail's head is not on its billboard";

            system->removeFromParent();
            if (row.parent) parent->removeFromParent();
        }
    }
}

}  // namespace
}  // namespace tessel::test
