// Pools grow as particles are emitted, so the particle a technique takes
// next is often the one that just expired. Small scripts run frame by frame
// with a fixed step; after every frame each row checks that nothing of a
// particle's earlier life shows in its new one.
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ps_test_support.h"
#include "script_test_support.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_script_loading.h"

namespace tessel::test {
namespace {

constexpr float kStep = 0.05f;

std::vector<PSParticleSystem3D*> techniquesOf(PSParticleSystem3D* system) {
    std::vector<PSParticleSystem3D*> found;
    for (Node* child : system->getChildren()) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) found.push_back(technique);
    }
    return found;
}

PSParticleSystem3D* techniqueNamed(PSParticleSystem3D* system, const std::string& name) {
    for (PSParticleSystem3D* technique : techniquesOf(system)) {
        if (technique->getName() == name) return technique;
    }
    return nullptr;
}

std::vector<PSParticle3D*> liveIn(const ParticlePool& pool) {
    std::vector<PSParticle3D*> found;
    for (Particle3D* particle : pool.getActiveDataList()) found.push_back(static_cast<PSParticle3D*>(particle));
    return found;
}

// The visual particles of a technique and of every technique copy it carries, at any depth.
void visualParticlesUnder(PSParticleSystem3D* technique, std::vector<PSParticle3D*>& out) {
    for (PSParticle3D* particle : liveIn(technique->getParticlePool())) out.push_back(particle);
    for (auto& entry : technique->getEmittedTechniquePool()) {
        for (PSParticle3D* carrier : liveIn(entry.second)) {
            if (carrier->entity) visualParticlesUnder(static_cast<PSParticleSystem3D*>(carrier->entity), out);
        }
    }
}

std::string emitterName(const PSParticle3D* particle) {
    return particle->parentEmitter ? particle->parentEmitter->getName() : std::string();
}

float age(const PSParticle3D* particle) { return particle->totalTimeToLive - particle->timeToLive; }

// What a deterministic script makes of a particle at a given age: every
// particle the same emitter emits should pass through the same states.
std::string stateText(const PSParticle3D* p) {
    std::ostringstream text;
    text.precision(4);
    text << std::fixed << "pos " << p->position.x << " " << p->position.y << " " << p->position.z << " dir "
         << p->direction.x << " " << p->direction.y << " " << p->direction.z << " colour " << p->color.x << " "
         << p->color.y << " " << p->color.z << " " << p->color.w << " size " << p->width << " " << p->height << " "
         << p->depth << " own " << p->ownDimensions << " cell " << p->textureCoordsCurrent << " cellTime "
         << p->textureAnimationTimeStepCount << " up " << p->textureAnimationDirectionUp << " zRotation "
         << p->zRotation << " frozen " << p->frozen << " flags " << p->eventFlags;
    return text.str();
}

struct Frame {
    PSParticleSystem3D* system;
    int index;
    // Per row, across frames.
    std::map<std::string, std::string>& memory;
};

using Check = std::function<std::string(Frame&)>;

// Every live particle of the technique looks like the first one seen at the
// same age (in frames) from the same emitter.
Check sameStateAtSameAge(const std::string& techniqueName) {
    return [techniqueName](Frame& frame) -> std::string {
        PSParticleSystem3D* technique = techniqueNamed(frame.system, techniqueName);
        if (!technique) return "no technique " + techniqueName;
        for (PSParticle3D* particle : liveIn(technique->getParticlePool())) {
            const long frames = std::lround(age(particle) / kStep);
            const std::string key = emitterName(particle) + "@" + std::to_string(frames);
            const std::string state = stateText(particle);
            auto seen = frame.memory.emplace(key, state);
            if (seen.first->second != state) {
                return "at age " + std::to_string(frames) + " frames: " + state + "; first seen: " + seen.first->second;
            }
        }
        return "";
    };
}

struct ReuseCase {
    const char* name;
    std::string script;
    int frames;
    int restartAt;  // -1: never
    Check check;
};

class PoolReuseTest : public ScriptTest {
protected:
    void SetUp() override {
        getRandomEngine().seed(7);
        srand(7);
    }
    void TearDown() override {
        resetLoadedMaterialFolders();
        Director::getInstance()->purgeDirector();
        ScriptTest::TearDown();
    }

    // The first complaint of the row, or "".
    std::string runCase(const ReuseCase& row) {
        std::string text = row.script;
        for (char& c : text) {
            if (c == ';') c = '\n';
        }
        const std::string path = dir.write("scripts/" + std::string(row.name) + ".pu", text);
        PSParticleSystem3D* system = PSParticleSystem3D::create(path);
        if (!system) return "the script did not load";
        system->startParticleSystem();
        std::map<std::string, std::string> memory;
        for (int i = 0; i < row.frames; ++i) {
            if (i == row.restartAt) {
                system->startParticleSystem();
                memory.clear();
            }
            system->update(kStep);
            for (PSParticleSystem3D* technique : techniquesOf(system)) technique->update(kStep);
            Frame frame{system, i, memory};
            std::string complaint = row.check(frame);
            if (!complaint.empty()) return "frame " + std::to_string(i) + ": " + complaint;
        }
        return "";
    }
};

// A particle placed where another expires inherits from that particle as it
// was when it expired, also when the placement takes the very same object
// from the pool.
Check placedAtTheExpiredParticle() {
    return [](Frame& frame) -> std::string {
        int placed = 0;
        for (PSParticle3D* particle : liveIn(techniqueNamed(frame.system, "t")->getParticlePool())) {
            if (emitterName(particle) != "placer") continue;
            ++placed;
            // The main particles are red and expire about 0.6 up; the placer's own colour is blue.
            if (particle->color != Vec4(1, 0, 0, 1) || particle->position.y < 0.4f) {
                return "placed particle at y " + std::to_string(particle->position.y) + " with blue " +
                       std::to_string(particle->color.z);
            }
        }
        return frame.index == 40 && placed == 0 ? "nothing placed" : "";
    };
}

// A slave follows its master's life only: afterwards it moves on its own,
// so every slave is where its own age puts it (it starts one step ahead of
// its master from its second frame on, as it moves after taking the
// master's place).
Check slavesWhereTheirAgePutsThem() {
    return [](Frame& frame) -> std::string {
        std::vector<PSParticle3D*> slaves = liveIn(techniqueNamed(frame.system, "sl")->getParticlePool());
        if (frame.index == 30 && slaves.empty()) return "no slave";
        for (PSParticle3D* slave : slaves) {
            const float expected = age(slave) > 1.5f * kStep ? 3.0f * age(slave) : 0.0f;
            if (std::fabs(slave->position.y - expected) > 1e-3f) {
                return "slave of age " + std::to_string(age(slave)) + " at y " + std::to_string(slave->position.y);
            }
        }
        return "";
    };
}

// Each carried Burst emitter emits for its duration in every life.
Check burstsKeepSparking(int quietFrames) {
    return [quietFrames](Frame& frame) -> std::string {
        PSParticleSystem3D* technique = techniqueNamed(frame.system, "t");
        const std::size_t sparks = technique->getParticlePool().activeCount();
        frame.memory["quiet"] = sparks == 0 ? std::to_string(std::stoi("0" + frame.memory["quiet"]) + 1) : "0";
        if (std::stoi(frame.memory["quiet"]) > quietFrames) return "no spark for " + frame.memory["quiet"] + " frames";
        return "";
    };
}

// Each copy of b emits for its emitter's duration in every life.
Check emittedTechniquesKeepEmitting() {
    return [](Frame& frame) -> std::string {
        std::vector<PSParticle3D*> particles;
        visualParticlesUnder(techniqueNamed(frame.system, "a"), particles);
        frame.memory["quiet"] = particles.empty() ? std::to_string(std::stoi("0" + frame.memory["quiet"]) + 1) : "0";
        if (std::stoi(frame.memory["quiet"]) > 6) return "no particle of b for " + frame.memory["quiet"] + " frames";
        return "";
    };
}

// G is emitted only through C's copies: marked before the first frame, it
// never runs on its own, and what the copies emit ages and expires.
Check onlyEmittedThroughTheChain() {
    return [](Frame& frame) -> std::string {
        PSParticleSystem3D* g = techniqueNamed(frame.system, "G");
        if (!g->isMarkedForEmission()) return "G is not marked";
        if (!g->getParticlePool().empty()) return "G emits on its own";
        std::vector<PSParticle3D*> particles;
        visualParticlesUnder(techniqueNamed(frame.system, "P"), particles);
        for (PSParticle3D* particle : particles) {
            if (age(particle) > particle->totalTimeToLive + 1e-4f) return "a particle outlives its time to live";
        }
        if (frame.index == 30 && particles.empty()) return "nothing emitted through the chain";
        return "";
    };
}

// A Scale affector grows the height by 50 a second from the size the
// emitter gives: width 2 and the untouched height 1.
Check heightGrowsFromTheStart(const std::string& emitter) {
    return [emitter](Frame& frame) -> std::string {
        for (PSParticle3D* particle : liveIn(techniqueNamed(frame.system, "t")->getParticlePool())) {
            if (emitterName(particle) != emitter) continue;
            const float expected = 1.0f + 50.0f * age(particle);
            if (particle->width != 2.0f || std::fabs(particle->height - expected) > 1e-3f) {
                return "size " + std::to_string(particle->width) + " x " + std::to_string(particle->height) +
                       " at age " + std::to_string(age(particle)) + ", height should be " + std::to_string(expected);
            }
        }
        return "";
    };
}

const std::string kPlacement =
    "system s { technique t { visual_particle_quota 10;"
    " emitter Point main { emission_rate 10; time_to_live 0.2; velocity 3; angle 0; colour 1 0 0 1 }"
    " emitter Point placer { enabled false; time_to_live 0.3; velocity 0; angle 0; colour 0 0 1 1 }"
    " observer OnExpire { handler DoPlacementParticle { force_emitter placer; inherit_position true;"
    " inherit_colour true } } } }";
const std::string kSlave =
    "system s { technique m { visual_particle_quota 10;"
    " emitter Point { emission_rate 10; time_to_live 0.2; velocity 3; angle 0 } }"
    " technique sl { visual_particle_quota 50; behaviour Slave { };"
    " emitter Slave { master_technique_name m; time_to_live 2 } } }";
const std::string kBurst =
    "system s { technique t { emitted_emitter_quota 10;"
    " emitter Point { emission_rate 4; time_to_live 0.5; velocity 1; angle 0; emits emitter_particle Burst }"
    " emitter Point Burst { emission_rate 20; time_to_live 0.3; velocity 2; angle 0; duration 0.2 } } }";
const std::string kEmittedTechnique =
    "system s { technique a { emitted_technique_quota 4;"
    " emitter Point { emission_rate 4; time_to_live 0.5; velocity 1; angle 0; emits technique_particle b } }"
    " technique b { emitter Point { emission_rate 10; time_to_live 0.3; velocity 2; angle 0; duration 0.2 } } }";
const std::string kChain =
    "system s { technique P { emitted_technique_quota 3;"
    " emitter Point { emission_rate 2; time_to_live 1; velocity 1; angle 0; emits technique_particle C } }"
    " technique C { emitted_technique_quota 3;"
    " emitter Point { emission_rate 2; time_to_live 0.8; velocity 1; angle 0; emits technique_particle G } }"
    " technique G { renderer Billboard { };"
    " emitter Point { emission_rate 10; time_to_live 0.4; velocity 1; angle 0 } } }";
const std::string kScale =
    "system s { technique t { visual_particle_quota 10;"
    " emitter Point e { emission_rate 10; time_to_live 0.2; velocity 1; angle 0; particle_width 2 }"
    " affector Scale { y_scale 50 } } }";
// Eight short-lived particles at the start leave spares in the pool, each of
// a life that had another height.
const std::string kScaleWithSpares =
    "system s { technique t { visual_particle_quota 20;"
    " emitter Point burst { emission_rate 8; force_emission true; time_to_live 0.1; velocity 1; angle 0;"
    " particle_height 7 }"
    " emitter Point e { emission_rate 10; time_to_live 0.2; velocity 1; angle 0; particle_width 2 }"
    " affector Scale { y_scale 50 } } }";
const std::string kTextureAnimation =
    "system s { technique t { visual_particle_quota 10;"
    " emitter Point e { emission_rate 10; time_to_live 0.3; velocity 1; angle 0 }"
    " affector TextureAnimator { texture_coords_start 0; texture_coords_end 3; texture_animation_type up_down;"
    " texture_start_random false } } }";

TEST_F(PoolReuseTest, ParticlesTakenAgainStartAfresh) {
    const ReuseCase cases[] = {
        {"placement_on_expiry", kPlacement, 60, -1, placedAtTheExpiredParticle()},
        {"placement_after_restart", kPlacement, 60, 23, placedAtTheExpiredParticle()},
        {"slave_of_an_expired_master", kSlave, 40, -1, slavesWhereTheirAgePutsThem()},
        {"slave_after_restart", kSlave, 40, 17, slavesWhereTheirAgePutsThem()},
        {"carried_emitter_with_duration", kBurst, 80, -1, burstsKeepSparking(4)},
        {"carried_emitter_after_restart", kBurst, 80, 30, burstsKeepSparking(4)},
        {"carried_technique_with_duration", kEmittedTechnique, 80, -1, emittedTechniquesKeepEmitting()},
        {"technique_emitted_through_a_chain", kChain, 40, -1, onlyEmittedThroughTheChain()},
        {"size_in_a_grown_pool", kScale, 40, -1, heightGrowsFromTheStart("e")},
        {"size_from_spares", kScaleWithSpares, 40, -1, heightGrowsFromTheStart("e")},
        {"size_after_restart", kScale, 40, 13, heightGrowsFromTheStart("e")},
        {"every_life_alike_size", kScale, 40, -1, sameStateAtSameAge("t")},
        {"every_life_alike_texture_animation", kTextureAnimation, 40, -1, sameStateAtSameAge("t")},
    };
    for (const ReuseCase& row : cases) {
        getRandomEngine().seed(7);
        srand(7);
        EXPECT_EQ(runCase(row), "") << row.name;
    }
}

}  // namespace
}  // namespace tessel::test
